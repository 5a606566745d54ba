/*
 * Gathers key presses, pad actions and scripted values, and answers queries for actions, drive
 * axes and prompts from them. begin_frame drops the last frame's edges, pointer events and
 * commands, so it has to run before the new frame's events are fed in. While a capture is waiting,
 * a fresh key press goes to the capture and not to play or menus. state and set_state carry the
 * play input out and in as one value, and the take functions hand over a stored result once.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace eng {

// Held keys, held pad actions, analog and scripted values stay as they are, and so do a capture
// result and a rumble that nobody has taken yet.
void Input::begin_frame() {
  down_.fill(false);
  up_.fill(false);
  pointer_.clear();
  pointer_actions_.clear();
  frame_pointer_actions_.clear();
  commands_.clear();
  pad_down_ = 0;
}

// The swap leaves the member empty, so a second call before new actions arrive returns nothing.
// frame_pointer_actions_ is not touched.
std::vector<PointerAction> Input::take_pointer_actions() {
  std::vector<PointerAction> out;
  out.swap(pointer_actions_);
  return out;
}

void Input::press(Key key) {
  if (key == Key::Unknown || key == Key::Count) return;
  last_device_ = InputDevice::Keyboard;
  // Only a fresh press is captured. A key already down when the capture began skips this block,
  // and the held test further down ignores it too.
  if (capture_ != CaptureKind::None && !held_[index(key)]) {
    // Held, so its release balances, but neither went down nor a command.
    held_[index(key)] = true;
    // Tested before the capture kind, so Escape cancels a wait for a key as well as one for the
    // pad, and cannot itself be captured as a binding.
    if (key == Key::Escape)
      captured_ = Captured{.cancelled = true};
    else if (capture_ == CaptureKind::Key)
      captured_ = Captured{.key = key};
    else
      return;  // waiting for the pad: other keys do nothing
    capture_ = CaptureKind::None;
    return;
  }
  if (!held_[index(key)]) {
    // Comes on top of the key's fixed command: with Pause bound to Return, one press adds Pause
    // and then Activate.
    if (bindings_.binds(Action::Pause, key)) add_command({UiCommand::Pause});
    down_[index(key)] = true;
    const bool shift = key_held(Key::LeftShift) || key_held(Key::RightShift);
    switch (key) {
      case Key::Return:
        add_command({UiCommand::Activate});
        break;
      case Key::Escape:
        add_command({UiCommand::Back});
        break;
      case Key::Tab:
        add_command({shift ? UiCommand::Previous : UiCommand::Next});
        break;
      default:
        // Arrow keys get their first command through the same path as their later repeats.
        repeat(key);
        break;
    }
  }
  held_[index(key)] = true;
}

// Adds commands only. held_ and down_ stay unchanged, so a repeating key does not read as pressed
// again.
void Input::repeat(Key key) {
  if (capture_ != CaptureKind::None) return;
  switch (key) {
    case Key::Up:
      add_command({UiCommand::Up, true});
      break;
    case Key::Down:
      add_command({UiCommand::Down, true});
      break;
    case Key::Left:
      add_command({UiCommand::Left, true});
      break;
    case Key::Right:
      add_command({UiCommand::Right, true});
      break;
    default:
      break;
  }
}

void Input::release(Key key) {
  if (key == Key::Unknown || key == Key::Count) return;
  // A release with no press before it leaves no up flag. A key pressed and released within one
  // frame has both its down and up flags set.
  if (held_[index(key)]) up_[index(key)] = true;
  held_[index(key)] = false;
}

// Goes through release so that each held key gets its up flag; pad actions stay held.
void Input::release_all() {
  for (std::size_t i = 0; i < kKeys; ++i)
    if (held_[i]) release(static_cast<Key>(i));
}

void Input::set_drive(float throttle, float steer) {
  scripted_throttle_ = std::clamp(throttle, -1.f, 1.f);
  scripted_steer_ = std::clamp(steer, -1.f, 1.f);
}

static_assert(static_cast<std::size_t>(Key::Count) <= 64, "key bits of InputState are one word");

namespace {

// Bit i of the word is key i's flag. Eight flags (bytes of 0 or 1) at a time: the multiply
// moves byte k's low bit to bit 56 + k, with no carries into those bits, so the top byte
// holds all eight. A recording takes this every frame.
template <std::size_t N>
std::uint64_t key_bits(const std::array<bool, N>& flags) {
  std::uint64_t bits = 0;
  std::size_t i = 0;
  for (; i + 8 <= N; i += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, flags.data() + i, 8);  // one load
    // Flag k must land in byte k of the word, which holds on a little-endian machine. Flag 3 then
    // sits at bit 24, the factor's bit 35 moves it to bit 59, and the shift by 56 brings it to bit
    // 3.
    bits |= ((eight * 0x0102040810204080ull) >> 56) << i;
  }
  // Takes the flags left over when N is no multiple of eight: with N = 20, the last four.
  for (; i < N; ++i) bits |= std::uint64_t{flags[i]} << i;
  return bits;
}

}  // namespace

InputState Input::state() const {
  // key_bits copies eight flags as eight bytes, which needs one byte a flag.
  static_assert(sizeof(bool) == 1);
  InputState s;
  s.held = key_bits(held_);
  s.down = key_bits(down_);
  s.up = key_bits(up_);
  s.scripted_throttle = scripted_throttle_;
  s.scripted_steer = scripted_steer_;
  s.scripted_handbrake = scripted_handbrake_;
  s.analog = analog_;
  s.pointer = pointer_;
  s.pad_held = pad_held_;
  s.pad_down = pad_down_;
  return s;
}

// Replaces the input and does not merge: a key missing from the held word is up afterwards. Edges
// are taken from the state, not worked out from the previous flags, and no commands are added.
void Input::set_state(const InputState& state) {
  for (std::size_t i = 0; i < kKeys; ++i) {
    // The one is widened before the shift, since shifting a plain 32-bit int by 32 or more is
    // undefined.
    const std::uint64_t bit = std::uint64_t{1} << i;
    held_[i] = (state.held & bit) != 0;
    down_[i] = (state.down & bit) != 0;
    up_[i] = (state.up & bit) != 0;
  }
  scripted_throttle_ = state.scripted_throttle;
  scripted_steer_ = state.scripted_steer;
  scripted_handbrake_ = state.scripted_handbrake;
  analog_ = state.analog;
  pointer_ = state.pointer;
  pad_held_ = state.pad_held;
  pad_down_ = state.pad_down;
}

namespace {
std::uint32_t action_bit(Action a) { return std::uint32_t{1} << static_cast<unsigned>(a); }
}  // namespace

void Input::press_pad_action(Action action) {
  if (action == Action::Count) return;
  // Must come before the held bit is set: a repeated press of a held action then gives no second
  // edge.
  if (!(pad_held_ & action_bit(action))) pad_down_ |= action_bit(action);
  pad_held_ |= action_bit(action);
}

// pad_down_ keeps its bit, so a tap shorter than a frame still shows in action_down.
void Input::release_pad_action(Action action) {
  if (action == Action::Count) return;
  pad_held_ &= ~action_bit(action);
}

bool Input::action_held(Action action) const {
  if (action == Action::Count) return false;
  if (pad_held_ & action_bit(action)) return true;
  for (Key k : bindings_.keys_of(action))
    if (k != Key::Unknown && key_held(k)) return true;
  return false;
}

// A pad press counts as down even while a key of the same action is already held.
bool Input::action_down(Action action) const {
  if (action == Action::Count) return false;
  if (pad_down_ & action_bit(action)) return true;
  for (Key k : bindings_.keys_of(action))
    if (k != Key::Unknown && key_down(k)) return true;
  return false;
}

void Input::begin_capture(CaptureKind kind) {
  capture_ = kind;
  // Drops an untaken result, so take_captured cannot return the answer to an earlier capture.
  captured_.reset();
}

void Input::cancel_capture() {
  // With no capture waiting, a finished result stays in place for take_captured.
  if (capture_ != CaptureKind::None) captured_ = Captured{.cancelled = true};
  capture_ = CaptureKind::None;
}

void Input::capture_pad(PadControl control) {
  if (capture_ != CaptureKind::Pad || control == PadControl::None) return;
  captured_ = Captured{.pad = control};
  capture_ = CaptureKind::None;
}

std::optional<Captured> Input::take_captured() {
  std::optional<Captured> out;
  out.swap(captured_);
  return out;
}

void Input::rumble(float strength, float seconds) {
  // NaN would slip through the comparisons with zero, so finiteness is tested first.
  if (!std::isfinite(strength) || !std::isfinite(seconds) || strength <= 0 || seconds <= 0) return;
  strength = std::min(strength, 1.f);
  seconds = std::min(seconds, 2.f);
  // The stronger request wins with its own duration, and an equal or weaker one is dropped. With
  // 0.5 for 1 s waiting, 0.8 for 0.2 s replaces it. Strength is capped before this, so a request
  // of 3 does not displace a waiting 1.
  if (!rumble_ || rumble_->strength < strength) rumble_ = Rumble{strength, seconds};
}

std::optional<Input::Rumble> Input::take_rumble() {
  std::optional<Rumble> out;
  out.swap(rumble_);
  return out;
}

DriveAxes Input::drive() const {
  float throttle = scripted_throttle_ + analog_.throttle;
  float keys = 0;
  // Looks at keys alone, unlike action_held: the pad's steering buttons are added from analog_
  // below.
  const auto key_held_for = [this](Action a) {
    for (Key k : bindings_.keys_of(a))
      if (k != Key::Unknown && key_held(k)) return true;
    return false;
  };
  if (key_held_for(Action::Throttle)) throttle += 1;
  if (key_held_for(Action::Brake)) throttle -= 1;
  if (key_held_for(Action::SteerRight)) keys += 1;
  if (key_held_for(Action::SteerLeft)) keys -= 1;
  keys += analog_.key_steer;  // the pad's steering buttons
  const float analog = scripted_steer_ + analog_.steer;
  // Summed before clamping, so inputs can cancel: a stick at 0.6 with the left key gives 0.6 - 1 =
  // -0.4, while key_steer stays -1 and analog_steer 0.6.
  const float steer = analog + keys;
  DriveAxes out;
  out.key_steer = std::clamp(keys, -1.f, 1.f);
  out.analog_steer = std::clamp(analog, -1.f, 1.f);
  out.throttle = std::clamp(throttle, -1.f, 1.f);
  out.steer = std::clamp(steer, -1.f, 1.f);
  out.handbrake = scripted_handbrake_ || analog_.handbrake || key_held_for(Action::Handbrake);
  return out;
}

std::string key_label(Key key) {
  if (key == Key::Unknown || key == Key::Count) return "-";
  std::string out;
  const std::string_view name = key_name(key);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // "LeftShift" reads "LEFT SHIFT".
    if (i > 0 && std::isupper(static_cast<unsigned char>(c)) &&
        std::islower(static_cast<unsigned char>(name[i - 1])))
      out.push_back(' ');
    // The character functions are undefined for negative values other than EOF, hence the casts to
    // unsigned char.
    out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return out;
}

std::string action_prompt(const Input& input, Action action) {
  const Bindings& b = input.bindings();
  const PadControl pad = b.pad_of(action);
  Key key = b.keys_of(action)[0];
  // The alternate key stands in when the primary slot is free.
  if (key == Key::Unknown) key = b.keys_of(action)[1];
  const bool pad_first = input.last_device() == InputDevice::Pad;
  // An action without a key shows its pad control even after keyboard use, and one without a pad
  // control shows its key even after pad use. With neither, key_label returns "-".
  if (pad != PadControl::None && (pad_first || key == Key::Unknown))
    return pad_control_label(pad, input.pad_style());
  return key_label(key);
}

}  // namespace eng
