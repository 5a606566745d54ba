#pragma once
// The secondary ad network's client: initialised with a game identifier, a test mode and a
// listener; ads are loaded and shown by placement name and reported back through listener
// callbacks. Simulated like the primary network (latency, fill or no fill, the overlay), and
// every callback arrives on the main thread at the start of a frame.
//
// A listener is passed with the Lifetime of its owner (a component): once the owner is gone
// its callbacks are dropped instead of reaching freed memory.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game.h"
#include "engine/core/ref.h"
#include "engine/simulated/primary_ads.h"

namespace eng {

// Value names below are the network's own, as its callbacks report them.
enum class InitializationError { INTERNAL_ERROR, INVALID_ARGUMENT, AD_BLOCKER_DETECTED };
enum class LoadError { INITIALIZE_FAILED, INTERNAL_ERROR, INVALID_ARGUMENT, NO_FILL, TIMEOUT };
enum class ShowError {
  NOT_INITIALIZED,
  NOT_READY,
  VIDEO_PLAYER_ERROR,
  INVALID_ARGUMENT,
  NO_CONNECTION,
  ALREADY_SHOWING,
  INTERNAL_ERROR
};
// How a show ended: watched to the end, closed early, or not determinable.
enum class ShowCompletionState { COMPLETED, SKIPPED, UNKNOWN };

const char* error_name(InitializationError e);
const char* error_name(LoadError e);
const char* error_name(ShowError e);
const char* state_name(ShowCompletionState s);

class InitializationListener {
 public:
  virtual ~InitializationListener() = default;
  virtual void on_initialization_complete() = 0;
  virtual void on_initialization_failed(InitializationError error, const std::string& message) = 0;
};

class LoadListener {
 public:
  virtual ~LoadListener() = default;
  virtual void on_ad_loaded(const std::string& placement) = 0;
  virtual void on_ad_load_failed(const std::string& placement, LoadError error,
                                 const std::string& message) = 0;
};

class ShowListener {
 public:
  virtual ~ShowListener() = default;
  virtual void on_show_failure(const std::string& placement, ShowError error, const std::string& message) = 0;
  virtual void on_show_start(const std::string& placement) = 0;
  virtual void on_show_click(const std::string& placement) = 0;
  virtual void on_show_complete(const std::string& placement, ShowCompletionState state) = 0;
};

class SecondaryAdNetwork : public Service {
 public:
  SecondaryAdNetwork(Game& game, AdSimulation simulation);
  ~SecondaryAdNetwork() override;

  // An empty game identifier fails with INVALID_ARGUMENT; with no network reachable the
  // initialisation fails with INTERNAL_ERROR. Completes after the latency.
  void initialize(std::string game_id, bool test_mode, InitializationListener* listener,
                  const Lifetime* owner);
  bool initialized() const { return state_ == State::Ready; }
  bool test_mode() const { return test_mode_; }
  const std::string& game_id() const { return game_id_; }

  // Loads a placement. Before initialisation has completed the load waits for it; never
  // initialised (or failed): INITIALIZE_FAILED. An empty placement: INVALID_ARGUMENT. No
  // network: INTERNAL_ERROR. No fill: NO_FILL. In test mode every load fills.
  void load(std::string placement, LoadListener* listener, const Lifetime* owner);
  bool is_loaded(std::string_view placement) const { return loaded_.contains(std::string(placement)); }
  // Shows a loaded placement full-screen. A loaded placement is spent by its show.
  void show(std::string placement, ShowListener* listener, const Lifetime* owner);

  AdSimulation simulation;

  const std::vector<std::string>& calls() const { return calls_; }
  void clear_calls() { calls_.clear(); }
  Game& game() const { return *game_; }

 private:
  enum class State { None, Initializing, Ready, Failed };
  template <class L>
  struct Guarded {
    L* listener = nullptr;
    std::weak_ptr<char> alive;
    bool bound = false;  // false: no owner was given, the listener outlives the network
    L* get() const { return (!bound || !alive.expired()) ? listener : nullptr; }
  };
  template <class L>
  static Guarded<L> guard(L* listener, const Lifetime* owner) {
    Guarded<L> g{listener, {}, owner != nullptr};
    if (owner) g.alive = owner->lifetime_token();
    return g;
  }
  void start_load(std::string placement, Guarded<LoadListener> listener);

  Game* game_;
  State state_ = State::None;
  bool test_mode_ = false;
  std::string game_id_;
  std::set<std::string> loaded_;
  std::vector<std::function<void()>> waiting_for_init_;
  std::vector<std::string> calls_;
};

}  // namespace eng
