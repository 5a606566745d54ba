// Whole-run timing of the window runtime on the demo scene at 1280x720: the median time our
// renderer spends preparing a frame (scene walk and UI lists) and in its draw call, the frames
// per second with the platform's GL (Mesa's software renderer here), and peak memory.
// Under Xvfb (DISPLAY set) it draws into an X window; otherwise off-screen through EGL.
//   render_bench [--frames=N] [--scene=NAME]   (default: the demo scene; Google Benchmark's
//   flags, as scripts/bench passes them, are ignored)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_gl.h"
#include "content/scenes/scenes.h"
#include "engine/core/game.h"
#include "engine/input/input.h"
#include "engine/platform/game_models.h"
#include "engine/render/renderer.h"
#include "engine/sdl/window.h"
#include "engine/store/store.h"

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 600;
  std::string scene = content::kDemoScene;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--frames=", 9) == 0) frames = std::max(10, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--scene=", 8) == 0) scene = argv[i] + 8;
  }
  bench::Gl gl = bench::open_gl("render_bench");
  auto& window = gl.window;
  auto& renderer = gl.renderer;
  if (!gl) return 1;
  eng::MemoryStore store;
  eng::GameWithModels game(store);
  game.log().set_echo(false);
  content::add_scenes(game);
  const int index = game.scene_index(scene);
  if (index < 0) {
    std::fprintf(stderr, "render_bench: no scene named '%s'\n", scene.c_str());
    return 2;
  }
  game.load_scene_now(index);
  game.render = [&](eng::Game& g) { renderer->draw(g, window->width(), window->height()); };
  // Drive a gentle curve so the car, the camera and the speed label change every frame.
  game.input().set_drive(1, 0.25f);

  const eng::Nanos step = eng::to_nanos(1.0 / 60.0);
  for (int i = 0; i < 60; ++i) {  // warm-up: shaders, textures and meshes made once
    game.frame(step);
    window->swap();
  }
  std::vector<double> prepare, draw, frame;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    game.frame(step);
    window->swap();
    frame.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    prepare.push_back(renderer->stats().prepare_ms);
    draw.push_back(renderer->stats().cpu_ms);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);

  std::printf("render_bench: scene %s at 1280x720, %d frames, video driver %s, GL %s\n", scene.c_str(),
              frames, std::getenv("SDL_VIDEODRIVER"), window->renderer_name().c_str());
  std::printf("  mesh draws %d, UI draws %d, triangles %d\n", renderer->stats().mesh_draws,
              renderer->stats().ui_draws, renderer->stats().triangles);
  std::printf("  our preparation per frame:   median %.3f ms, p95 %.3f ms\n", median(prepare),
              percentile(prepare, 0.95));
  std::printf("  renderer draw call per frame: median %.3f ms, p95 %.3f ms (includes GL submission)\n",
              median(draw), percentile(draw, 0.95));
  std::printf("  whole frame (game + draw + swap): median %.2f ms -> %.1f frames per second\n", median(frame),
              static_cast<double>(frames) / seconds);
  std::printf("  peak resident memory %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  const bool ok = median(prepare) <= 2.0 && usage.ru_maxrss <= 200 * 1024;
  std::printf("  goals (preparation <= 2 ms, memory <= 200 MB): %s\n", ok ? "met" : "NOT met");
  return ok ? 0 : 3;
}
