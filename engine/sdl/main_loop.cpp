#include "engine/sdl/main_loop.h"

#include <chrono>
#include <thread>

namespace eng {

void run_main_loop(FrameLoop& loop) {
  using Clock = std::chrono::steady_clock;
  while (loop.frame()) {
    const Clock::time_point next{std::chrono::nanoseconds(loop.next_start())};
    if (next > Clock::now()) std::this_thread::sleep_until(next);
  }
}

}  // namespace eng
