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

void Animator::update() { state_time_ += game().clock().delta(); }

}  // namespace eng
