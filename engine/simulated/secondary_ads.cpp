/*
 * Simulates an ad network that answers through listeners and shows its videos in the shared
 * AdOverlay. Initialisation moves state_ to Ready or Failed, a filled load adds its placement to
 * loaded_, and a show takes it out again. Loads made during initialisation are queued and started
 * once it settles; a show is not queued and fails unless its load has already been filled. Answers
 * go through deliver_after, and each listener is fetched from its guard just before it is called,
 * so one that has gone is skipped.
 */
#include "engine/simulated/secondary_ads.h"

#include <optional>

#include "engine/platform/application.h"
#include "engine/simulated/ad_overlay.h"
#include "engine/simulated/deliver.h"
#include "engine/simulated/services.h"

namespace eng {

// The error_name overloads return the enumerator's own spelling, and a value outside the enum
// reads as INTERNAL_ERROR.
const char* error_name(InitializationError e) {
  switch (e) {
    case InitializationError::INTERNAL_ERROR:
      return "INTERNAL_ERROR";
    case InitializationError::INVALID_ARGUMENT:
      return "INVALID_ARGUMENT";
    case InitializationError::AD_BLOCKER_DETECTED:
      return "AD_BLOCKER_DETECTED";
  }
  return "INTERNAL_ERROR";
}

const char* error_name(LoadError e) {
  switch (e) {
    case LoadError::INITIALIZE_FAILED:
      return "INITIALIZE_FAILED";
    case LoadError::INTERNAL_ERROR:
      return "INTERNAL_ERROR";
    case LoadError::INVALID_ARGUMENT:
      return "INVALID_ARGUMENT";
    case LoadError::NO_FILL:
      return "NO_FILL";
    case LoadError::TIMEOUT:
      return "TIMEOUT";
  }
  return "INTERNAL_ERROR";
}

const char* error_name(ShowError e) {
  switch (e) {
    case ShowError::NOT_INITIALIZED:
      return "NOT_INITIALIZED";
    case ShowError::NOT_READY:
      return "NOT_READY";
    case ShowError::VIDEO_PLAYER_ERROR:
      return "VIDEO_PLAYER_ERROR";
    case ShowError::INVALID_ARGUMENT:
      return "INVALID_ARGUMENT";
    case ShowError::NO_CONNECTION:
      return "NO_CONNECTION";
    case ShowError::ALREADY_SHOWING:
      return "ALREADY_SHOWING";
    case ShowError::INTERNAL_ERROR:
      return "INTERNAL_ERROR";
  }
  return "INTERNAL_ERROR";
}

const char* state_name(ShowCompletionState s) {
  switch (s) {
    case ShowCompletionState::COMPLETED:
      return "COMPLETED";
    case ShowCompletionState::SKIPPED:
      return "SKIPPED";
    case ShowCompletionState::UNKNOWN:
      return "UNKNOWN";
  }
  return "UNKNOWN";
}

// The settings are copied into the public simulation member and read as calls are made and
// answered, so changing them affects later loads.
SecondaryAdNetwork::SecondaryAdNetwork(Game& game, AdSimulation sim) : simulation(sim), game_(&game) {}
SecondaryAdNetwork::~SecondaryAdNetwork() = default;

void SecondaryAdNetwork::initialize(std::string game_id, bool test_mode, InitializationListener* listener,
                                    const Lifetime* owner) {
  calls_.push_back("initialize " + game_id + (test_mode ? " test" : ""));
  auto g = guard(listener, owner);
  // The identifier and test mode of a repeated call are recorded in calls_ but otherwise ignored.
  // After a failure, by contrast, a new call starts over.
  if (state_ == State::Ready) {
    // Already running: a later initialisation only confirms it.
    deliver_after(*game_, 0, [g] {
      if (auto* l = g.get()) l->on_initialization_complete();
    });
    return;
  }
  state_ = State::Initializing;
  game_id_ = game_id;
  test_mode_ = test_mode;
  // The move into the callback comes after game_id_ has taken its copy; the other way round,
  // game_id_ could end up empty.
  deliver_after(*game_, simulation.latency, [this, g, id = std::move(game_id)] {
    std::optional<std::pair<InitializationError, std::string>> failure;
    // The identifier is tested first, so an empty one reports INVALID_ARGUMENT even when offline.
    // Reachability is read when the answer is due, not when the call was made.
    if (id.empty())
      failure = {{InitializationError::INVALID_ARGUMENT, "The game identifier is empty"}};
    else if (application(*game_).reachability() == Reachability::NotReachable)
      failure = {{InitializationError::INTERNAL_ERROR, "No network connection"}};
    // Must be set before any callback runs. A load issued from on_initialization_complete then
    // starts directly; with the state still Initializing it would join a queue that has already
    // been collected.
    state_ = failure ? State::Failed : State::Ready;
    // Moved to a local so that callbacks can queue new loads without disturbing the loop below.
    // The clear gives the moved-from vector a definite empty state.
    auto waiting = std::move(waiting_for_init_);
    waiting_for_init_.clear();
    if (auto* l = g.get()) {
      if (failure)
        l->on_initialization_failed(failure->first, failure->second);
      else
        l->on_initialization_complete();
    }
    // Runs after a failure too: start_load then answers each queued load with INITIALIZE_FAILED,
    // so none is left without a result.
    for (auto& fn : waiting) fn();
  });
}

void SecondaryAdNetwork::load(std::string placement, LoadListener* listener, const Lifetime* owner) {
  calls_.push_back("load " + placement);
  auto g = guard(listener, owner);
  if (state_ == State::Initializing) {
    // Calls start_load rather than load, which would record the call twice. The full latency
    // applies again from there: with a latency of 1 second, a load made 0.4 seconds after
    // initialize starts at 1 and answers at about 2.
    waiting_for_init_.push_back([this, placement, g] { start_load(placement, g); });
    return;
  }
  start_load(std::move(placement), g);
}

void SecondaryAdNetwork::start_load(std::string placement, Guarded<LoadListener> g) {
  // Refusals are delivered later as well, so a listener is not called back from inside its own
  // load call.
  auto fail = [this, g, placement](LoadError e, std::string message, double delay) {
    deliver_after(*game_, delay, [g, placement, e, message] {
      if (auto* l = g.get()) l->on_ad_load_failed(placement, e, message);
    });
  };
  if (state_ != State::Ready) return fail(LoadError::INITIALIZE_FAILED, "The network is not initialised", 0);
  if (placement.empty()) return fail(LoadError::INVALID_ARGUMENT, "The placement name is empty", 0);
  deliver_after(*game_, simulation.latency, [this, g, placement] {
    LoadListener* l = g.get();
    if (application(*game_).reachability() == Reachability::NotReachable) {
      if (l) l->on_ad_load_failed(placement, LoadError::INTERNAL_ERROR, "No network connection");
    } else if (!simulation.fill) {
      if (l) l->on_ad_load_failed(placement, LoadError::NO_FILL, "No ad to show for " + placement);
    } else {
      // Recorded even if the listener has gone, and before it is told, so on_ad_loaded may call
      // show straight away.
      loaded_.insert(placement);
      if (l) l->on_ad_loaded(placement);
    }
  });
}

void SecondaryAdNetwork::show(std::string placement, ShowListener* listener, const Lifetime* owner) {
  calls_.push_back("show " + placement);
  auto g = guard(listener, owner);
  auto fail = [this, g, placement](ShowError e, std::string message) {
    deliver_after(*game_, 0, [g, placement, e, message] {
      if (auto* l = g.get()) l->on_show_failure(placement, e, message);
    });
  };
  // The checks run from the network to the placement to the screen, and the first that fails
  // decides the error.
  if (state_ != State::Ready) return fail(ShowError::NOT_INITIALIZED, "The network is not initialised");
  if (!is_loaded(placement)) return fail(ShowError::NOT_READY, "Placement " + placement + " is not ready");
  AdOverlay& overlay = ad_overlay(*game_);
  if (overlay.showing()) return fail(ShowError::ALREADY_SHOWING, "Another full-screen ad is on screen");

  // Each fill is good for one show, so the placement needs a new load afterwards. Because this
  // follows the checks, a show refused with ALREADY_SHOWING keeps its loaded ad.
  loaded_.erase(placement);
  ShownAd ad;
  ad.network = "secondary";
  ad.unit = placement;
  // The network plays videos for both placements; only the listener gives the rewarded
  // one its meaning, so both end COMPLETED or SKIPPED the same way.
  ad.format = FullScreenFormat::Interstitial;
  ad.video_seconds = simulation.video_seconds;
  AdOverlay::Handlers handlers;
  handlers.on_click = [this, g, placement] {
    deliver_after(*game_, 0, [g, placement] {
      if (auto* l = g.get()) l->on_show_click(placement);
    });
  };
  // Releases the clock at once, while the listener hears of the close through a later delivery.
  // This is the only release here, which is why the clock is held below only if the overlay
  // accepted the ad: otherwise no close would come to set the game going again.
  handlers.on_close = [this, g, placement](bool completed) {
    game_->clock().set_held(false);
    const auto state = completed ? ShowCompletionState::COMPLETED : ShowCompletionState::SKIPPED;
    deliver_after(*game_, 0, [g, placement, state] {
      if (auto* l = g.get()) l->on_show_complete(placement, state);
    });
  };
  // The game behind the ad stands still until it closes, as with the primary network.
  if (overlay.show(std::move(ad), std::move(handlers))) game_->clock().set_held(true);
  deliver_after(*game_, 0, [g, placement] {
    if (auto* l = g.get()) l->on_show_start(placement);
  });
}

}  // namespace eng
