#pragma once
// How often the window run starts a frame and draws it. Where vsync holds, the swap already
// waits for the display and the cap never bites; where it is ignored (software renderers,
// Xvfb) the cap keeps the game from drawing frames nobody can see. A picture that has not
// changed since it was last drawn is drawn again only at the idle rate: a still menu costs
// a few frames a second, not a core per frame. Where nobody drives (the menu, the garage),
// a picture that changes by itself (the turntable, a shine) is drawn at the calm rate: a
// slow turn looks the same at 30 frames a second and costs half the software renderer's
// cores; input still draws at once.
#include <cstdint>

#include "engine/core/clock.h"

namespace app {

struct FramePacerDef {
  double cap = 60;        // frames a second at most; 0 or less: no cap
  double idle_rate = 10;  // draws a second at least while the picture stays the same; 0: every frame
  double calm_rate = 30;  // draws a second at most of a calm picture's changes; 0: every frame
};

class FramePacer {
 public:
  explicit FramePacer(FramePacerDef def);

  // Called as a frame starts at now (steady nanoseconds); returns when the frame after it
  // may start. Frames keep a steady rhythm; a frame that ran late starts the rhythm anew
  // rather than bursting to catch up.
  eng::Nanos next_start(eng::Nanos now);

  // Whether the frame whose picture is described by key must be drawn at now: always when
  // forced (input, a window event) or the key changed since the last drawn frame (when
  // calm, once a calm period has passed since it), otherwise once an idle period has.
  bool should_draw(std::uint64_t key, bool forced, eng::Nanos now, bool calm = false);

  eng::Nanos period() const { return period_; }

 private:
  eng::Nanos period_ = 0;  // 0: no cap
  eng::Nanos idle_period_ = 0;
  eng::Nanos calm_period_ = 0;
  eng::Nanos next_ = -1;
  bool drawn_ = false;
  std::uint64_t drawn_key_ = 0;
  eng::Nanos drawn_at_ = 0;
};

}  // namespace app
