#pragma once
// What each control of play is bound to: up to two keys and one gamepad control per action,
// and the stick's dead zone. Keys are physical positions (scancodes), so the W-A-S-D cluster
// stays under the left hand on any keyboard layout; pad controls use SDL's standard names
// ("a", "lefttrigger", "leftx"), which a mapping of the controller database gives every pad.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/keys.h"

namespace eng {

// The things a player does in play, each rebindable.
enum class Action {
  Throttle,
  Brake,  // and reverse once stopped
  SteerLeft,
  SteerRight,
  Handbrake,
  Reset,     // put the car back on the road
  LookBack,  // held: the camera shows the road behind
  BigMap,    // open and close the large map while free-roaming
  Pause,
  Count
};
inline constexpr std::size_t kActionCount = static_cast<std::size_t>(Action::Count);

// "throttle", "brake", ... : the stem of the action's stored keys.
std::string_view action_id(Action action);
// "Throttle", "Brake / reverse", ... : as the options screen shows it.
std::string_view action_caption(Action action);

// A gamepad control in SDL's standard layout: A is the bottom face button whatever it is
// printed with. The two stick axes bind to the steering actions, left for SteerLeft and
// right for SteerRight.
enum class PadControl {
  None,
  A,
  B,
  X,
  Y,
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  LeftTrigger,
  RightTrigger,
  LeftStickX,
  RightStickX,
  LeftStickY,
  RightStickY,
  Count
};

// SDL's name of the control ("a", "dpup", "lefttrigger", "leftx"); "none" for None.
std::string_view pad_control_id(PadControl control);
std::optional<PadControl> pad_control_from_id(std::string_view id);
bool pad_control_is_stick(PadControl control);

// The faces printed on a pad, which the prompts follow.
enum class PadStyle {
  Xbox,         // A B X Y, LB RB LT RT
  PlayStation,  // cross circle square triangle, L1 R1 L2 R2
  Nintendo,     // the bottom button is printed B and the right one A
  Generic,      // SDL's own names
};
// How a prompt names the control on a pad of that style ("A", "CROSS", "RT", "L2").
std::string pad_control_label(PadControl control, PadStyle style);

// The device the player used last, for prompts.
enum class InputDevice { Keyboard, Pad };

struct Bindings {
  std::array<std::array<Key, 2>, kActionCount> keys{};  // [action][primary, alternate]
  std::array<PadControl, kActionCount> pad{};
  float stick_dead_zone = 0.15f;  // share of a stick's travel that does nothing

  const std::array<Key, 2>& keys_of(Action a) const { return keys[static_cast<std::size_t>(a)]; }
  std::array<Key, 2>& keys_of(Action a) { return keys[static_cast<std::size_t>(a)]; }
  PadControl pad_of(Action a) const { return pad[static_cast<std::size_t>(a)]; }
  PadControl& pad_of(Action a) { return pad[static_cast<std::size_t>(a)]; }
  // Whether key k is bound to a, in either slot.
  bool binds(Action a, Key k) const;
  // The actions other than a that share one of its keys (shown as conflicts), and those that
  // share its pad control. The two steering actions may share a stick axis: each takes one
  // side.
  std::vector<Action> key_conflicts(Action a) const;
  std::vector<Action> pad_conflicts(Action a) const;
};

// The keys of every action as text, for a recording: the two scancodes of each action in
// order ("26 82 22 81 ..."). A recording keeps the keys pressed, so its replay needs the
// keys they were bound to.
std::string key_bindings_text(const Bindings& bindings);
// Sets bindings' keys from such a text; false (and bindings untouched) when it is not one.
bool set_key_bindings_text(std::string_view text, Bindings& bindings);

// W-A-S-D and the arrows, Space, R, C, M, P; the triggers, the left stick, X, Y, LB, Back,
// Start.
Bindings default_bindings();

}  // namespace eng
