// Frame time of the open map drawn with its models against the same map drawn with the
// plain primitives (a game without the model library), side by side in one run: both games
// share the window and follow the same fixed camera path through the city, in alternating
// blocks of frames so the machine's noise falls on both alike. Also the start-up cost: the
// time to read every model, and the menu scene's build time with and without them.
//   models_bench [--frames=N] [--turns=IN,OUT]   (Google Benchmark's flags are ignored)
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_gl.h"
#include "content/data/models.h"
#include "content/scenes/scenes.h"
#include "engine/core/game.h"
#include "engine/core/scene.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/platform/game_models.h"
#include "engine/render/renderer.h"
#include "engine/sdl/window.h"
#include "engine/store/store.h"
#include "engine/vehicle/vehicle.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Run {
  const char* label;
  eng::MemoryStore store;
  eng::GameWithModels game{store};
  std::vector<double> frame_ms, draw_ms, finish_ms;
  int draws = 0, triangles = 0, casters = 0, shadow_triangles = 0, ui_draws = 0;
};

// A lap of the town at a car's height, looking along the way and a little down: the path
// passes the blocks, the centre and the circuit.
void place_camera(eng::Game& game, int frame, int frames) {
  eng::Scene& scene = game.scene();
  for (eng::FollowCamera* f : scene.find_all<eng::FollowCamera>()) f->set_enabled(false);
  eng::Camera* cam = scene.find_first<eng::Camera>();
  if (!cam) return;
  const float a = 6.2831853f * static_cast<float>(frame) / static_cast<float>(frames);
  const eng::Vec3 at{150 * std::cos(a), 4.5f, 150 * std::sin(a)};
  const eng::Vec3 ahead{150 * std::cos(a + 0.25f), 1.5f, 150 * std::sin(a + 0.25f)};
  cam->object().transform().set_position(at);
  cam->object().transform().look_at(ahead);
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 600;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--frames=", 9) == 0) frames = std::max(60, std::atoi(argv[i] + 9));
  const bench::Turns turns(argc, argv);
  bench::Gl gl = bench::open_gl("models_bench");
  if (!gl) return 1;
  auto& window = gl.window;
  auto& renderer = gl.renderer;

  // Start-up: reading every model (what a drawing run adds before its first scene).
  turns.wait();
  std::vector<double> load_ms;
  for (int i = 0; i < 5; ++i) {
    eng::MemoryStore s;
    eng::GameWithModels g(s);
    const auto t0 = Clock::now();
    content::load_models(g);
    load_ms.push_back(ms_since(t0));
  }

  Run runs[2] = {{.label = "models"}, {.label = "primitives"}};
  for (Run& r : runs) r.game.log().set_echo(false);
  content::load_models(runs[0].game);
  std::vector<double> menu_ms[2];
  for (int k = 0; k < 2; ++k) {
    content::add_scenes(runs[k].game);
    for (int i = 0; i < 5; ++i) {
      const auto t0 = Clock::now();
      runs[k].game.load_scene_now(runs[k].game.scene_index(content::kMenuScene));
      menu_ms[k].push_back(ms_since(t0));
    }
    runs[k].game.load_scene_now(runs[k].game.scene_index(content::kGameplayScene));
  }

  const eng::Nanos step = eng::to_nanos(1.0 / 60.0);
  auto one_frame = [&](Run& r, int i, bool timed) {
    place_camera(r.game, i, frames);
    r.game.render = [&](eng::Game& g) { renderer->draw(g, window->width(), window->height()); };
    const auto t0 = Clock::now();
    r.game.frame(step);
    const auto t1 = Clock::now();
    glFinish();  // the software rasteriser's threads have finished the frame
    window->swap();
    if (timed) {
      r.frame_ms.push_back(ms_since(t0));
      r.finish_ms.push_back(ms_since(t1));
      r.draw_ms.push_back(renderer->stats().cpu_ms);
    }
    r.draws = renderer->stats().mesh_draws;
    r.triangles = renderer->stats().triangles;
    r.casters = renderer->stats().shadow_casters;
    r.shadow_triangles = renderer->stats().shadow_triangles;
    r.ui_draws = renderer->stats().ui_draws;
  };
  for (Run& r : runs)
    for (int i = 0; i < 30; ++i) one_frame(r, i, false);  // warm-up: shaders, uploads
  turns.pass();
  constexpr int kBlock = 30;
  for (int done = 0; done < frames; done += kBlock) {
    turns.wait();
    for (Run& r : runs)
      for (int i = done; i < std::min(done + kBlock, frames); ++i) one_frame(r, i, true);
    turns.pass();
  }

  std::printf("models_bench: Gameplay at 1280x720 along a fixed camera lap, %d frames each, GL %s\n", frames,
              window->renderer_name().c_str());
  for (const Run& r : runs)
    std::printf(
        "  %-10s frame median %6.2f ms (%5.1f fps; draw calls %.2f ms, rasterising %.2f ms), mesh draws %4d, "
        "triangles %7d; shadow casters %3d, triangles %6d; UI draws %3d\n",
        r.label, median(r.frame_ms), 1000.0 / median(r.frame_ms), median(r.draw_ms), median(r.finish_ms),
        r.draws, r.triangles, r.casters, r.shadow_triangles, r.ui_draws);
  std::printf("  models / primitives frame time: %.2fx\n",
              median(runs[0].frame_ms) / median(runs[1].frame_ms));
  std::printf(
      "  reading every model: median %.1f ms; menu scene build: %.1f ms with models, %.1f ms without\n",
      median(load_ms), median(menu_ms[0]), median(menu_ms[1]));
  const double added_s = (median(load_ms) + median(menu_ms[0]) - median(menu_ms[1])) / 1000.0;
  const bool ok = median(runs[0].frame_ms) <= 1000.0 / 60.0 && added_s < 0.5;
  std::printf("  goals (>= 60 fps with models, start-up grows < 0.5 s: %.3f s): %s\n", added_s,
              ok ? "met" : "NOT met");
  return ok ? 0 : 3;
}
