#include "engine/anim/animator.h"

#include "engine/core/game.h"

namespace eng {

void Animator::play(std::string state) {
  current_ = std::move(state);
  state_time_ = 0;
  ++play_count_;
}

void Animator::on_enable() {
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
  for (const AnimEvent& e : events_)
    if ((e.state.empty() || e.state == current_) && before < e.at && state_time_ >= e.at) due.push_back(e.fn);
  for (auto& fn : due)
    if (fn) fn();
}

}  // namespace eng
