/*
 * Tracks one named state and how long it has run, and fires timed callbacks as game time passes
 * their moments. Playing a state or enabling the component sets the time back to zero, and update
 * moves it on.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cctype>

#include "engine/core/game.h"
#include "engine/core/hash.h"

namespace eng {

AnimKind anim_kind(std::string_view state) {
  std::string s(state);
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto has = [&s](std::string_view part) { return s.find(part) != std::string::npos; };
  // The order of the tests decides names that match twice: "RotateOut" becomes "rotateout" and
  // gives Spin, though it also contains "out".
  if (has("spin") || has("rotat")) return AnimKind::Spin;
  if (has("fade") || has("hide") || has("out")) return AnimKind::Fade;
  if (has("color") || has("colour") || has("idle")) return AnimKind::Still;
  return AnimKind::Pulse;
}

bool Animator::add_look(Hash64& key) const {
  if (anim_kind(shown_state()) != AnimKind::Still) return false;
  key.add(shown_state());
  return true;
}

void Animator::play(std::string state) {
  current_ = std::move(state);
  state_time_ = 0;
  ++play_count_;
}

void Animator::on_enable() {
  // A state played earlier survives a disable and starts over here, so its events can fire again;
  // play_count_ stays as it was.
  if (current_.empty() && !default_state.empty()) current_ = default_state;
  state_time_ = 0;
}

void Animator::add_event(std::string state, float at, std::function<void()> fn) {
  events_.push_back({std::move(state), at, std::move(fn)});
}

void Animator::update() {
  const float before = state_time_;
  state_time_ += game().clock().delta();
  // Events whose moment this frame crossed; copied, since an event may switch us off.
  std::vector<std::function<void()>> due;
  // Each moment falls in one frame's span: with at = 0.5, a frame going from 0.49 to 0.51 fires it
  // and the next, starting at 0.51, does not.
  for (const AnimEvent& e : events_)
    if ((e.state.empty() || e.state == current_) && before < e.at && state_time_ >= e.at) due.push_back(e.fn);
  for (auto& fn : due)
    if (fn) fn();
}

}  // namespace eng
