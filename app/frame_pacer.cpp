#include "app/frame_pacer.h"

#include <cmath>

namespace app {

namespace {

eng::Nanos period_of(double rate) {
  if (!(rate > 0) || !std::isfinite(rate)) return 0;
  return static_cast<eng::Nanos>(std::llround(1e9 / rate));
}

}  // namespace

FramePacer::FramePacer(FramePacerDef def)
    : period_(period_of(def.cap)),
      idle_period_(period_of(def.idle_rate)),
      calm_period_(period_of(def.calm_rate)) {}

eng::Nanos FramePacer::next_start(eng::Nanos now) {
  if (period_ == 0) return now;
  // On time (or early): one period after the planned start. Late by a whole period or more:
  // one period after this start.
  next_ = (next_ < 0 || now - next_ >= period_) ? now + period_ : next_ + period_;
  return next_;
}

bool FramePacer::should_draw(std::uint64_t key, bool forced, eng::Nanos now, bool calm) {
  const eng::Nanos since = now - drawn_at_;
  // Frames start a little early or late; a quarter of a frame's slack keeps a calm 30 from
  // falling to 20 at a cap of 60.
  const bool calm_wait = calm && calm_period_ > 0 && since < calm_period_ - period_ / 4;
  const bool changed = key != drawn_key_ && !calm_wait;
  const bool draw = forced || !drawn_ || changed || idle_period_ == 0 || since >= idle_period_;
  if (draw) {
    drawn_ = true;
    drawn_key_ = key;
    drawn_at_ = now;
  }
  return draw;
}

}  // namespace app
