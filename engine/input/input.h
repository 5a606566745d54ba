#pragma once
// Input as the game reads it: keys with the went-down-this-frame rule, held keys, pointer
// actions and presses, menu commands and the driving axes. Sources (SDL2, scripts, tests) feed it between
// frames; every source works at once and none locks out another.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/frame_ports.h"
#include "engine/core/math.h"
#include "engine/input/bindings.h"
#include "engine/input/keys.h"

namespace eng {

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

// Menu commands: what the focus keys and the gamepad's menu buttons ask of the UI.
enum class UiCommand {
  Up,
  Down,
  Left,
  Right,  // move the focus
  Next,
  Previous,  // Tab, Shift+Tab
  Activate,  // Enter, the A button
  Back,      // Escape, the B button
  Pause,     // the Start button
};

// A menu command and where it came from: the keyboard's arrows also steer the car, so the
// game only lets them move the focus while nobody drives; a gamepad's D-pad never steers.
struct UiCommandEvent {
  UiCommand command;
  bool from_arrow_keys = false;
  friend bool operator==(const UiCommandEvent&, const UiCommandEvent&) = default;
};

// Something in the scene that steers with the arrow keys while it says so (a player's car
// whose drive controls are shown): the arrow keys leave the menu focus alone then. An
// interface, so the UI's hit test needs no knowledge of what steers.
class ArrowKeySteering {
 public:
  virtual ~ArrowKeySteering() = default;
  virtual bool steers_with_arrow_keys() const = 0;
};

struct PointerPress {
  Vec2 position;  // screen pixels, origin top left
  bool down;      // true for a press, false for a release
};

// A pointer (the mouse's left button or a finger) going down, moving while down, or going
// up, as a device reports it. The UI's hit test decides what each one reaches.
struct PointerAction {
  enum class Kind { Down, Up, Move };
  Kind kind;
  Vec2 position;  // screen (drawable) pixels, origin top left
  friend bool operator==(const PointerAction&, const PointerAction&) = default;
};

// Everything the game can read from Input in one frame, as sources left it: what a
// recording keeps per frame and a replay puts back. Key bits are indexed by Key.
struct InputState {
  std::uint64_t held = 0, down = 0, up = 0;
  float scripted_throttle = 0, scripted_steer = 0;
  bool scripted_handbrake = false;
  DriveAxes analog;
  std::vector<PointerPress> pointer;
  // Pad buttons bound to actions, one bit per Action: held, and went down this frame.
  std::uint32_t pad_held = 0, pad_down = 0;
};
static_assert(kActionCount <= 32, "pad action bits of InputState are one word");

// What a rebinding waits for: the next key, or the next pad button or stick push.
enum class CaptureKind { None, Key, Pad };
struct Captured {
  bool cancelled = false;  // Escape
  Key key = Key::Unknown;
  PadControl pad = PadControl::None;
};

class Input final : public InputPort {
 public:
  // Called at the start of each frame's input step: forgets last frame's went-down keys,
  // pointer presses and menu commands.
  void begin_frame() override;

  // Source side. A key going down also makes its menu command, whatever pressed it (a
  // device or a script): Enter activates, Escape goes back, Tab (with Shift: backwards) and
  // the arrows move the focus.
  void press(Key key);
  // A held key's auto-repeat: the arrows move the focus again, as lists scroll.
  void repeat(Key key);
  void add_command(UiCommandEvent command) { commands_.push_back(command); }
  void release(Key key);
  void release_all();
  // A pad's control bound to an action went down or up (the pad backend calls these).
  void press_pad_action(Action action);
  void release_pad_action(Action action);
  // Who drove or pressed last, for prompts; a pad's style comes with it.
  void note_pad_used(PadStyle style) {
    last_device_ = InputDevice::Pad;
    pad_style_ = style;
  }
  // The scripted/autopilot drive axes; added to what the keys give.
  void set_drive(float throttle, float steer);
  void set_handbrake(bool on) { scripted_handbrake_ = on; }
  // Axes from analogue devices (gamepad, on-screen wheel, tilt); added to the keys.
  void set_analog(DriveAxes axes) { analog_ = axes; }
  void add_pointer(PointerPress press) { pointer_.push_back(press); }
  // A device's pointer action, waiting for the UI to read it this frame.
  void add_pointer_action(PointerAction action) {
    pointer_actions_.push_back(action);
    frame_pointer_actions_.push_back(action);
  }
  // Every pointer action of this frame, also those the UI has already taken (a recording
  // keeps them).
  const std::vector<PointerAction>& frame_pointer_actions() const { return frame_pointer_actions_; }
  // The whole state at once, for recordings and their replay.
  InputState state() const;
  void set_state(const InputState& state);

  // Game side.
  bool key_down(Key key) const { return down_[index(key)]; }
  bool key_held(Key key) const { return held_[index(key)]; }
  bool key_up(Key key) const { return up_[index(key)]; }
  // The bound keys (W-A-S-D and the arrows, Space by default) plus the scripted and
  // analogue axes.
  DriveAxes drive() const;
  // An action's bound keys or pad control: held now, or went down this frame.
  bool action_held(Action action) const;
  bool action_down(Action action) const;
  void set_bindings(const Bindings& bindings) { bindings_ = bindings; }
  const Bindings& bindings() const { return bindings_; }
  InputDevice last_device() const { return last_device_; }
  PadStyle pad_style() const { return pad_style_; }

  // Rebinding: until the next key (or pad control) arrives, presses make neither a went-down
  // key nor a menu command, so the key chosen does nothing else. Escape cancels either kind.
  void begin_capture(CaptureKind kind);
  // Gives up on the wait: what arrives next is "cancelled".
  void cancel_capture();
  CaptureKind capturing() const { return capture_; }
  // Called by the pad backend while capturing a pad control.
  void capture_pad(PadControl control);
  // What arrived, once; nothing while still waiting.
  std::optional<Captured> take_captured();
  const std::vector<PointerPress>& pointer_presses() const { return pointer_; }
  // This frame's menu commands, in the order they came.
  const std::vector<UiCommandEvent>& commands() const { return commands_; }
  // The pointer actions the devices reported since the last take, in order; each is read
  // once.
  std::vector<PointerAction> take_pointer_actions();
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
  std::vector<PointerAction> pointer_actions_;
  std::vector<PointerAction> frame_pointer_actions_;
  std::vector<UiCommandEvent> commands_;
  std::optional<Rumble> rumble_;
  Bindings bindings_ = default_bindings();
  std::uint32_t pad_held_ = 0, pad_down_ = 0;
  InputDevice last_device_ = InputDevice::Keyboard;
  PadStyle pad_style_ = PadStyle::Xbox;
  CaptureKind capture_ = CaptureKind::None;
  std::optional<Captured> captured_;
};

// How the screen names an action's control for the device used last: the pad's button as
// printed on that pad ("A", "CROSS", "RT"), or the key ("M", "SPACE"); the other device's
// when the one in use has none bound, "-" when neither has.
std::string action_prompt(const Input& input, Action action);
// A key as prompts show it: "W", "SPACE", "LEFT SHIFT".
std::string key_label(Key key);

}  // namespace eng
