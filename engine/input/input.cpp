#include "engine/input/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace eng {
namespace {
constexpr std::string_view kNames[] = {
    "Unknown", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P",
    "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7",
    "8", "9", "Space", "Return", "Escape", "Tab", "Backspace", "LeftShift", "RightShift",
    "LeftCtrl", "RightCtrl", "Up", "Down", "Left", "Right", "F1", "F2", "F3", "F4", "F5",
    "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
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
}

void Input::press(Key key) {
  if (key == Key::Unknown || key == Key::Count) return;
  if (!held_[index(key)]) down_[index(key)] = true;
  held_[index(key)] = true;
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
