#pragma once
// A run as one frame a call: what the desktop's main loop calls until it answers false, and
// what a browser's frame callback (requestAnimationFrame) calls once an animation frame. A
// frame never waits for the next one inside itself; it says when that one is due.
#include "engine/core/clock.h"

namespace eng {

class FrameLoop {
 public:
  virtual ~FrameLoop() = default;
  // Runs one frame; false once the run is over (it is not called again).
  virtual bool frame() = 0;
  // When the next frame should start, on the steady clock (nanoseconds since its epoch);
  // 0 or a time gone by: at once. A browser's callback ignores it (the page paces frames).
  virtual Nanos next_start() const { return 0; }
};

}  // namespace eng
