#include "engine/simulated/services.h"

namespace eng {
namespace {

// Records that the services were installed and how, so a missing review service can mean
// "no store" rather than "not installed yet".
struct PlatformInstalled : Service {
  bool store_present = true;
};

void ensure_installed(Game& game) {
  if (game.find_service<PlatformInstalled>()) return;
  if (const LaunchOptions* options = game.find_service<LaunchOptions>()) {
    install_platform_services(game, *options);
    return;
  }
  // A game made without launch options is a small headless test game: nothing is opened,
  // ads close by themselves and the network reads as reachable, whatever the machine's.
  LaunchOptions options;
  options.headless = true;
  install_platform_services(game, options);
  game.service<Application>().set_reachability_override(Reachability::ViaLocalAreaNetwork);
}

}  // namespace

// Installing again reconfigures the services in place: ad objects and pending operations
// hold on to the services they were made with.
template <class T, class... Args>
T& get_or_make(Game& game, Args&&... args) {
  if (T* t = game.find_service<T>()) return *t;
  return game.set_service(std::make_unique<T>(std::forward<Args>(args)...));
}

void install_platform_services(Game& game, const LaunchOptions& options) {
  get_or_make<PlatformInstalled>(game).store_present = !options.no_store;

  auto& app = get_or_make<Application>(game, game);
  app.record_only = options.headless;
  app.set_reachability_override(options.offline ? std::optional(Reachability::NotReachable) : std::nullopt);

  AdSimulation sim;
  sim.fill = options.ads_fill;
  sim.latency = options.ad_latency;
  get_or_make<PrimaryAdNetwork>(game, game, sim).simulation = sim;
  get_or_make<SecondaryAdNetwork>(game, game, sim).simulation = sim;
  auto& overlay = get_or_make<AdOverlay>(game, game);
  // The game waits behind a full-screen ad, so where no player closes it (headless, or the
  // autopilot playing in a window) it closes by itself.
  const bool unattended = options.headless || options.autopilot;
  overlay.auto_close_seconds = unattended ? std::optional(options.ad_seconds) : std::nullopt;
  if (!options.no_store)
    get_or_make<ReviewService>(game, game).auto_close_seconds =
        options.headless ? std::optional(kHeadlessAdSeconds) : std::nullopt;
}

Application& application(Game& game) {
  ensure_installed(game);
  return game.service<Application>();
}

PrimaryAdNetwork& primary_ads(Game& game) {
  ensure_installed(game);
  return game.service<PrimaryAdNetwork>();
}

SecondaryAdNetwork& secondary_ads(Game& game) {
  ensure_installed(game);
  return game.service<SecondaryAdNetwork>();
}

AdOverlay& ad_overlay(Game& game) {
  ensure_installed(game);
  return game.service<AdOverlay>();
}

ReviewService* review_service(Game& game) {
  ensure_installed(game);
  if (!game.service<PlatformInstalled>().store_present) return nullptr;
  return game.find_service<ReviewService>();
}

}  // namespace eng
