#include "engine/input/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace eng {
namespace {
constexpr std::string_view kNames[] = {
    "Unknown",   "A",     "B",      "C",      "D",     "E",         "F",         "G",          "H",
    "I",         "J",     "K",      "L",      "M",     "N",         "O",         "P",          "Q",
    "R",         "S",     "T",      "U",      "V",     "W",         "X",         "Y",          "Z",
    "0",         "1",     "2",      "3",      "4",     "5",         "6",         "7",          "8",
    "9",         "Space", "Return", "Escape", "Tab",   "Backspace", "LeftShift", "RightShift", "LeftCtrl",
    "RightCtrl", "Up",    "Down",   "Left",   "Right", "F1",        "F2",        "F3",         "F4",
    "F5",        "F6",    "F7",     "F8",     "F9",    "F10",       "F11",       "F12"};
static_assert(std::size(kNames) == static_cast<std::size_t>(Key::Count));

bool iequal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}
}  // namespace

std::optional<Key> key_from_name(std::string_view name) {
  if (iequal(name, "Enter")) return Key::Return;
  for (std::size_t i = 1; i < std::size(kNames); ++i)
    if (iequal(name, kNames[i])) return static_cast<Key>(i);
  return std::nullopt;
}

std::string_view key_name(Key key) { return kNames[static_cast<std::size_t>(key)]; }

void Input::begin_frame() {
  down_.fill(false);
  up_.fill(false);
  pointer_.clear();
  pointer_actions_.clear();
  frame_pointer_actions_.clear();
  commands_.clear();
}

std::vector<PointerAction> Input::take_pointer_actions() {
  std::vector<PointerAction> out;
  out.swap(pointer_actions_);
  return out;
}

void Input::press(Key key) {
  if (key == Key::Unknown || key == Key::Count) return;
  if (!held_[index(key)]) {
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
        repeat(key);
        break;
    }
  }
  held_[index(key)] = true;
}

void Input::repeat(Key key) {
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
  if (held_[index(key)]) up_[index(key)] = true;
  held_[index(key)] = false;
}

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
    bits |= ((eight * 0x0102040810204080ull) >> 56) << i;
  }
  for (; i < N; ++i) bits |= std::uint64_t{flags[i]} << i;
  return bits;
}

}  // namespace

InputState Input::state() const {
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
  return s;
}

void Input::set_state(const InputState& state) {
  for (std::size_t i = 0; i < kKeys; ++i) {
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
}

void Input::rumble(float strength, float seconds) {
  if (!std::isfinite(strength) || !std::isfinite(seconds) || strength <= 0 || seconds <= 0) return;
  strength = std::min(strength, 1.f);
  seconds = std::min(seconds, 2.f);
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
  if (key_held(Key::Up) || key_held(Key::W)) throttle += 1;
  if (key_held(Key::Down) || key_held(Key::S)) throttle -= 1;
  if (key_held(Key::Right) || key_held(Key::D)) keys += 1;
  if (key_held(Key::Left) || key_held(Key::A)) keys -= 1;
  const float analog = scripted_steer_ + analog_.steer;
  const float steer = analog + keys;
  DriveAxes out;
  out.key_steer = std::clamp(keys, -1.f, 1.f);
  out.analog_steer = std::clamp(analog, -1.f, 1.f);
  out.throttle = std::clamp(throttle, -1.f, 1.f);
  out.steer = std::clamp(steer, -1.f, 1.f);
  out.handbrake = scripted_handbrake_ || analog_.handbrake || key_held(Key::Space);
  return out;
}

}  // namespace eng
