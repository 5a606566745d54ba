#include "engine/sdl/main_loop.h"

// The desktop's loop; engine/sdl/main_loop_web.cpp is the browser's.
#ifndef __EMSCRIPTEN__

#include <chrono>
#include <thread>

namespace eng {

void show_scene_to_page(const std::string&) {}

void run_main_loop(FrameLoop& loop) {
  using Clock = std::chrono::steady_clock;
  while (loop.frame()) {
    const Clock::time_point next{std::chrono::nanoseconds(loop.next_start())};
    if (next > Clock::now()) std::this_thread::sleep_until(next);
  }
}

}  // namespace eng

#endif  // !__EMSCRIPTEN__
