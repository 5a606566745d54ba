#pragma once
// Input as the game reads it: keys with the went-down-this-frame rule, held keys, pointer
// presses and the driving axes. Sources (SDL2, scripts, tests) feed it between frames;
// every source works at once and none locks out another.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace eng {

enum class Key {
  Unknown,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Space, Return, Escape, Tab, Backspace, LeftShift, RightShift, LeftCtrl, RightCtrl,
  Up, Down, Left, Right,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

// "A".."Z", "0".."9", "Space", "Return" (also "Enter"), "Escape", "Tab", "Backspace",
// "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "Up", "Down", "Left", "Right",
// "F1".."F12"; letters in either case. Unknown names give nullopt.
std::optional<Key> key_from_name(std::string_view name);
std::string_view key_name(Key key);

// Driving controls, each from every device summed and clamped. No input means coasting.
struct DriveAxes {
  float throttle = 0;  // -1 full brake/reverse .. 1 full throttle
  float steer = 0;     // -1 full left .. 1 full right
  bool handbrake = false;
  // The two parts of steer: the on/off keys (which the vehicle eases in) and the rest,
  // scripted and analogue (used as they come). Each clamped to -1..1.
  float key_steer = 0;
  float analog_steer = 0;
};

struct PointerPress {
  Vec2 position;  // screen pixels, origin top left
  bool down;      // true for a press, false for a release
};

class Input {
 public:
  // Called at the start of each frame's input step: forgets last frame's went-down keys
  // and pointer presses.
  void begin_frame();

  // Source side.
  void press(Key key);
  void release(Key key);
  void release_all();
  // The scripted/autopilot drive axes; added to what the keys give.
  void set_drive(float throttle, float steer);
  void set_handbrake(bool on) { scripted_handbrake_ = on; }
  // Axes from analogue devices (gamepad, on-screen wheel, tilt); added to the keys.
  void set_analog(DriveAxes axes) { analog_ = axes; }
  void add_pointer(PointerPress press) { pointer_.push_back(press); }

  // Game side.
  bool key_down(Key key) const { return down_[index(key)]; }
  bool key_held(Key key) const { return held_[index(key)]; }
  bool key_up(Key key) const { return up_[index(key)]; }
  // Arrows or WASD plus space for the handbrake, plus the scripted and analogue axes.
  DriveAxes drive() const;
  const std::vector<PointerPress>& pointer_presses() const { return pointer_; }
  // Asks the pads that have a motor to rumble: strength 0..1 for seconds. A stronger
  // request replaces a weaker one still waiting; the pad backend takes it at its next read.
  void rumble(float strength, float seconds);
  // Backend side: the request waiting, once.
  struct Rumble {
    float strength = 0;
    float seconds = 0;
  };
  std::optional<Rumble> take_rumble();
  // What the analogue devices (gamepad, dragged wheel, tilt) gave this frame.
  const DriveAxes& analog() const { return analog_; }

 private:
  static std::size_t index(Key k) { return static_cast<std::size_t>(k); }
  static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
  std::array<bool, kKeys> held_{};
  std::array<bool, kKeys> down_{};
  std::array<bool, kKeys> up_{};
  float scripted_throttle_ = 0;
  float scripted_steer_ = 0;
  bool scripted_handbrake_ = false;
  DriveAxes analog_;
  std::vector<PointerPress> pointer_;
  std::optional<Rumble> rumble_;
};

}  // namespace eng
