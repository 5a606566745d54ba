// The browser's main loop: the page calls the run's frame once an animation frame
// (emscripten's main loop over requestAnimationFrame). run_main_loop does not return there,
// and must not unwind either: the run's objects live in the frames of the calls above it
// (the game, the window, the run), and an exception thrown through them (emscripten's own
// "unwind") would run their destructors, as WebAssembly's catch-all catches it. So the call
// ends in a trap, which no handler sees and which leaves the stack as it is: the page's
// start-up (cmake/web/shell.html) takes the trap it was told of for the run parked, and
// the frames go on from the browser's callbacks. No ASYNCIFY. When the run is over the
// page shows its start card. Under node (the headless runs) nothing waits for the
// page, so the loop is the desktop's plain one.
#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <cstdio>
#include <exception>

#include "engine/sdl/main_loop.h"
#include "engine/store/sqlite_store.h"

namespace eng {

namespace {

FrameLoop* running = nullptr;

void run_over() {
  emscripten_cancel_main_loop();
  running = nullptr;
  EM_ASM({
    if (Module.dmRunOver) Module.dmRunOver();
  });
}

void frame_callback() {
  if (!running) return;
  try {
    const double start = emscripten_get_now();
    const bool more = running->frame();
    // The frame's own time, the last few hundred kept for the page's figures.
    EM_ASM(
        {
          const t = Module.dmFrameMs || (Module.dmFrameMs = []);
          t.push($0);
          if (t.length > 600) t.shift();
        },
        emscripten_get_now() - start);
    if (more) return;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "drift-missions: %s\n", e.what());
  }
  run_over();
}

void store_committed() {
  EM_ASM({
    if (Module.dmStoreCommitted) Module.dmStoreCommitted();
  });
}

bool in_page() {
  return EM_ASM_INT({ return typeof window != 'undefined' ? 1 : 0; }) != 0;
}

}  // namespace

void show_scene_to_page(const std::string& name) {
  EM_ASM(
      {
        if (typeof document == 'undefined') return;
        const name = UTF8ToString($0);
        if (document.body.dataset.scene == name) return;
        document.body.dataset.scene = name;
        if (Module.dmSceneShown) Module.dmSceneShown(name);
      },
      name.c_str());
}

void run_main_loop(FrameLoop& loop) {
  set_store_commit_listener(store_committed);
  if (!in_page() || running) {
    // Under node, or a loop run from inside a frame (a replay watched from the menu runs
    // inside the window run's frame): frames one after the other.
    while (loop.frame()) {
    }
    return;
  }
  running = &loop;
  emscripten_set_main_loop(frame_callback, 0, false);
  EM_ASM({ Module.dmParked = true; });
  __builtin_trap();
}

}  // namespace eng

#endif  // __EMSCRIPTEN__
