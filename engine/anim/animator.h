#pragma once
// Animators: named states played on request. The window backend shows what a state does
// (pulse, fade, spin); the game only plays states and switches animators on and off.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace eng {

// What a state does to the look of what it animates, by its name (matching ignores case):
//   contains "spin" or "rotat"          turns
//   contains "fade", "hide" or "out"    fades out and in
//   contains "color" or "idle"          stays as it is (a state that only recolours)
//   anything else, also no state        pulses in size and glow
enum class AnimKind { Pulse, Fade, Spin, Still };
AnimKind anim_kind(std::string_view state);

class Animator : public Component {
 public:
  // State names this animator knows (informative; playing an unknown name is allowed and
  // logged by nobody, as engines do).
  std::vector<std::string> states;
  std::string default_state;

  // An animation event: fn runs once each time state has played for `at` seconds of game
  // time (the hook the scene's animations call, e.g. a flash switching itself off at its end).
  // An empty state matches every state.
  void add_event(std::string state, float at, std::function<void()> fn);

  void play(std::string state);
  const std::string& current_state() const { return current_; }
  // The state on show: the one played last, else the default state.
  const std::string& shown_state() const { return current_.empty() ? default_state : current_; }
  // Seconds of game time since the current state began.
  float state_time() const { return state_time_; }
  // How many times play was called (tests read it).
  int play_count() const { return play_count_; }

  void on_enable() override;
  void update() override;
  // Moving states have no still look; the others add their name.
  bool add_look(Hash64& key) const override;

 private:
  struct AnimEvent {
    std::string state;
    float at;
    std::function<void()> fn;
  };
  std::vector<AnimEvent> events_;
  std::string current_;
  float state_time_ = 0;
  int play_count_ = 0;
};

}  // namespace eng
