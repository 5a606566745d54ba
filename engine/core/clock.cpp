#include "engine/core/clock.h"

#include <cmath>

namespace eng {

void Clock::advance(Nanos real_delta) {
  if (real_delta < 0) real_delta = 0;
  ++frame_;
  real_delta_ns_ = real_delta;
  real_ns_ += real_delta;
  // Scaled in double: a scale of 0.0001 on a 1/60 s frame is 1667 ns, well inside range.
  game_delta_ns_ =
      held_ ? 0 : static_cast<Nanos>(std::llround(static_cast<double>(real_delta) * time_scale_));
  game_ns_ += game_delta_ns_;
}

}  // namespace eng
