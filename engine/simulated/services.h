#pragma once
// Installs the platform services (application, reachability, the simulated ad networks,
// the full-screen ad overlay and the review service) on a game, configured from its launch
// options. The app calls it once at start; tests call it with the options they want.
//
// Options: offline (reachability reads "not reachable"), ads_fill, ad_latency, no_store
// (no review service), headless (addresses are recorded, not opened; full-screen ads and
// the review service's rating card close after 5 s of real time).
#include "engine/core/game.h"
#include "engine/platform/application.h"
#include "engine/platform/launch_options.h"
#include "engine/simulated/ad_overlay.h"
#include "engine/simulated/primary_ads.h"
#include "engine/simulated/review.h"
#include "engine/simulated/secondary_ads.h"

namespace eng {

// Headless, full-screen ads (unless the launch options say otherwise) and the store's rating
// card close after this many real seconds.
inline constexpr double kHeadlessAdSeconds = 5.0;

void install_platform_services(Game& game, const LaunchOptions& options);

// The services, installed on first use from the game's LaunchOptions (defaults when it has
// none) when install_platform_services was never called (small test games).
Application& application(Game& game);
PrimaryAdNetwork& primary_ads(Game& game);
SecondaryAdNetwork& secondary_ads(Game& game);
AdOverlay& ad_overlay(Game& game);
// Null when the store is absent (--no-review-service).
ReviewService* review_service(Game& game);

}  // namespace eng
