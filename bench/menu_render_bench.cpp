// Where the calm main menu's frame goes on the platform's GL (Mesa's software renderer
// here), and what the still layer saves: the menu scene at 1280x720 stepped at its calm
// rate (30 frames a second, the turntable turning), drawn with the still layer and without,
// in interleaved blocks of frames. Every pass is ended by glFinish and timed: the shadow
// map, the 3D picture after it (with the layer: its copy and the rectangle drawn again),
// the 2D layer and the swap. Each block also draws one frame both ways and compares the
// pictures pixel by pixel, so a saving that changed the picture shows here.
//   menu_render_bench [--frames=N] [--rounds=R] [--turns=IN,OUT]
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/bench_gl.h"
#include "content/data/models.h"
#include "content/scenes/scenes.h"
#include "engine/core/game.h"
#include "engine/platform/game_models.h"
#include "engine/render/renderer.h"
#include "engine/sdl/window.h"
#include "engine/store/store.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// CPU milliseconds of every thread of the process so far: the software renderer shades on
// threads of its own, so a frame's wall time says little of what it costs the machine.
double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Config {
  const char* name;
  std::unique_ptr<eng::Renderer> renderer;
  std::vector<double> cpu_ms, frame_ms, shadow_ms, world_ms, ui_ms, swap_ms, share;
  int built = 0;
};

// The largest difference of any channel between two pictures of the same size.
int largest_difference(const eng::Pixels& a, const eng::Pixels& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
    worst = std::max(worst, std::abs(static_cast<int>(a.rgba[i]) - static_cast<int>(b.rgba[i])));
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 150, rounds = 4;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--frames=", 9) == 0) frames = std::max(10, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
  }
  bench::choose_video_driver();
  const bench::Turns turns(argc, argv);
  std::string error;
  auto window = eng::Window::open({.width = 1280, .height = 720, .resizable = false, .vsync = false}, error);
  if (!window) {
    std::fprintf(stderr, "menu_render_bench: %s\n", error.c_str());
    return 1;
  }
  Config configs[2] = {{"whole frames"}, {"still layer"}};
  for (int i = 0; i < 2; ++i) {
    configs[i].renderer = eng::Renderer::create(error, {.still_layer = i == 1, .time_passes = true});
    if (!configs[i].renderer) {
      std::fprintf(stderr, "menu_render_bench: %s\n", error.c_str());
      return 1;
    }
  }
  eng::MemoryStore store;
  eng::GameWithModels game(store, eng::GameDef{.seed = 7});
  game.log().set_echo(false);
  content::add_scenes(game);
  content::load_models(game);
  game.load_scene_now(game.scene_index(content::kMenuScene));
  const int w = window->width(), h = window->height();
  eng::Renderer* current = configs[0].renderer.get();
  game.render = [&](eng::Game& g) { current->draw(g, w, h); };
  const eng::Nanos step = eng::to_nanos(1.0 / 30.0);
  for (int i = 0; i < 60; ++i) {  // the menu's entrance, and shaders, meshes and textures made once
    current = configs[i % 2].renderer.get();
    game.frame(step);
    window->swap();
  }
  int worst = 0;
  for (int r = 0; r < rounds; ++r)
    for (Config& c : configs) {
      turns.wait();
      current = c.renderer.get();
      for (int i = 0; i < frames; ++i) {
        const auto t0 = Clock::now();
        const double c0 = cpu_ms();
        game.frame(step);
        const double drawn = ms_since(t0);
        const auto s0 = Clock::now();
        window->swap();
        glFinish();
        const eng::RenderStats& s = c.renderer->stats();
        // The frame the layer is drawn in is the price of a new still part, not of a frame.
        if (s.still_layer_built) {
          ++c.built;
          continue;
        }
        c.swap_ms.push_back(ms_since(s0));
        c.cpu_ms.push_back(cpu_ms() - c0);
        c.frame_ms.push_back(drawn + c.swap_ms.back());
        c.shadow_ms.push_back(s.shadow_ms);
        c.world_ms.push_back(s.world_ms);
        c.ui_ms.push_back(s.ui_ms);
        c.share.push_back(s.redrawn_share);
      }
      // One step, drawn both ways: the same picture.
      game.render = nullptr;
      game.frame(step);
      eng::Pixels pictures[2];
      for (int k = 0; k < 2; ++k) {
        // Twice each, so the layer is up to date for the still renderer.
        for (int again = 0; again < 2; ++again) configs[k].renderer->draw(game, w, h);
        pictures[k] = configs[k].renderer->read_pixels(w, h);
      }
      worst = std::max(worst, largest_difference(pictures[0], pictures[1]));
      game.render = [&](eng::Game& g) { current->draw(g, w, h); };
      turns.pass();
    }
  game.render = nullptr;

  std::printf("menu_render_bench: the calm menu at %dx%d, %d rounds x %d frames, video driver %s\n", w, h,
              rounds, frames, std::getenv("SDL_VIDEODRIVER"));
  std::printf("  %-13s %9s %9s %9s %9s %9s %9s %9s %7s\n", "renderer", "cpu ms", "frame ms", "shadow", "3D",
              "2D", "swap", "redrawn", "built");
  for (const Config& c : configs)
    std::printf("  %-13s %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %8.0f%% %7d\n", c.name, median(c.cpu_ms),
                median(c.frame_ms), median(c.shadow_ms), median(c.world_ms), median(c.ui_ms),
                median(c.swap_ms), 100 * median(c.share), c.built);
  const double ratio = median(configs[1].frame_ms) / std::max(median(configs[0].frame_ms), 1e-9);
  const double cpu_ratio = median(configs[1].cpu_ms) / std::max(median(configs[0].cpu_ms), 1e-9);
  std::printf(
      "  still layer / whole frames: %.2fx the cpu, %.2fx the time a frame; largest channel difference "
      "between the pictures: %d\n",
      cpu_ratio, ratio, worst);
  return worst == 0 ? 0 : 3;
}
