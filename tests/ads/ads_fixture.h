/*
 * Installs the simulated services on the harness game in the constructor, so they are in place
 * before loadManager builds the scene with the manager in it. The accessors look each service up
 * through the same game, which lets a test steer a network, reachability or the overlay and then
 * read back the calls, stored values and time scale.
 */
#pragma once
// A headless game with the simulated platform services and a boot-like scene holding the
// ad manager; shared by the ads tests.
#include <functional>
#include <string>

#include "ads/AdsScript.h"
#include "engine/core/scene.h"
#include "engine/simulated/services.h"
#include "engine/store/store.h"
#include "stored_keys/StoredKeys.h"
#include "tests/support/harness.h"

namespace test {

// The ids differ from one another, so a recorded call shows which placement was used.
inline constexpr const char* kProdBanner = "ca-app-pub-1111111111111111/1000000001";
inline constexpr const char* kProdBanner2 = "ca-app-pub-1111111111111111/1000000002";
inline constexpr const char* kProdInterstitial = "ca-app-pub-1111111111111111/1000000003";
inline constexpr const char* kProdRewarded = "ca-app-pub-1111111111111111/1000000004";

class AdsFixture {
 public:
  AdsFixture() {
    eng::LaunchOptions options;
    options.headless = true;
    options.ad_latency = 1.0;
    eng::install_platform_services(h.game(), options);
    reach(eng::Reachability::ViaLocalAreaNetwork);
  }

  // Loads a scene whose "AdManager" object carries the ad manager, then more (extra).
  AdsScript& loadManager(bool testAd = true, const std::function<void(eng::Scene&)>& extra = {}) {
    h.load([&](eng::Scene& s) {
      s.create("AdManager").add_with<AdsScript>([&](AdsScript& a) {
        a.TestAD = testAd;
        a.BannerAD_ID = kProdBanner;
        a.BannerAD_ID2 = kProdBanner2;
        a.Interstitial_ID = kProdInterstitial;
        a.Vantor_AD_ID = "1234567";
      });
      // Runs inside the same scene build, after the manager has been added, so extra objects share
      // its scene.
      if (extra) extra(s);
    });
    // Valid only once the load has made the manager set its static instance.
    return *AdsScript::instance;
  }

  void reach(eng::Reachability r) { eng::application(h.game()).set_reachability_override(r); }
  eng::PrimaryAdNetwork& primary() { return eng::primary_ads(h.game()); }
  eng::SecondaryAdNetwork& secondary() { return eng::secondary_ads(h.game()); }
  eng::AdOverlay& overlay() { return eng::ad_overlay(h.game()); }
  int stored(std::string_view key) { return h.store().get(key); }
  float timeScale() { return h.game().clock().time_scale(); }
  // Matches a whole recorded line, not a part of one.
  bool hasCall(const std::vector<std::string>& calls, const std::string& line) {
    return std::find(calls.begin(), calls.end(), line) != calls.end();
  }

  Harness h;
};

}  // namespace test
