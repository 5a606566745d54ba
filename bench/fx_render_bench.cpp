// Side-by-side timing of the renderers on one camera path: the plain renderer as it was
// before shadows, sky and effects, then the lit renderer at each quality level, all in one
// run at 1280x720 on the platform's GL (Mesa's software renderer here). Every
// configuration replays the same drive of the demo scene (the same inputs frame for frame:
// a run, handbrake slides that smoke and lay marks, a straight), in interleaved rounds so
// the machine's load falls on all of them alike. Reports medians of the whole frame and of
// the effects' own preparation (particle flight, instance lists, mark buffer).
//   fx_render_bench [--frames=N] [--rounds=R] [--turns=IN,OUT]   (Google Benchmark's flags are ignored)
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
#include "engine/fx/effects.h"
#include "engine/fx/quality.h"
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

struct Config {
  const char* name;
  eng::RenderConfig render;
  std::vector<double> frame_ms, fx_ms;
  int particles = 0, marks = 0, draws = 0;
};

// The drive, by frame: up to speed, then slides left and right with the handbrake.
void drive(eng::Game& game, int frame) {
  const int t = frame % 240;
  const bool slide = t >= 100 && t < 170;
  const float steer = slide ? ((frame / 240) % 2 == 0 ? 1.f : -1.f) : 0.15f;
  game.input().set_drive(slide ? 0.4f : 1.f, steer);
  game.input().set_handbrake(slide);
}

bool run_round(Config& c, int frames, const bench::Turns& turns) {
  turns.wait();
  std::string error;
  const int msaa = c.render.legacy ? 0 : eng::quality_budget(c.render.quality).msaa_samples;
  auto window = eng::Window::open(
      {.width = 1280, .height = 720, .resizable = false, .vsync = false, .msaa_samples = msaa}, error);
  if (!window) {
    std::fprintf(stderr, "fx_render_bench: %s\n", error.c_str());
    return false;
  }
  auto renderer = eng::Renderer::create(error, c.render);
  if (!renderer) {
    std::fprintf(stderr, "fx_render_bench: %s: %s\n", c.name, error.c_str());
    return false;
  }
  eng::MemoryStore store;
  eng::GameWithModels game(store, eng::GameDef{.seed = 7});
  game.log().set_echo(false);
  game.set_service(std::make_unique<eng::PresentationSettings>()).quality = c.render.quality;
  content::add_scenes(game);
  game.load_scene_now(game.scene_index(content::kDemoScene));
  game.render = [&](eng::Game& g) { renderer->draw(g, window->width(), window->height()); };
  const eng::Nanos step = eng::to_nanos(1.0 / 60.0);
  for (int i = 0; i < 30; ++i) {  // shaders, textures and meshes made once
    drive(game, i);
    game.frame(step);
    window->swap();
  }
  for (int i = 30; i < 30 + frames; ++i) {
    drive(game, i);
    const auto t0 = std::chrono::steady_clock::now();
    game.frame(step);
    window->swap();
    c.frame_ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    // The effects' preparation: what the renderer spent on their lists, plus a particle
    // step of the scene's pool as the frame had it (timed on a copy, outside the frame).
    double fx = renderer->stats().fx_prepare_ms;
    if (const auto* field = game.scene().find_first<eng::FxField>()) {
      eng::ParticlePool copy = field->particles;
      const auto s0 = std::chrono::steady_clock::now();
      copy.step(1.f / 60.f);
      fx += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s0).count();
      c.particles = std::max(c.particles, field->particles.alive_count());
      c.marks = std::max(c.marks, field->marks.count());
    }
    c.fx_ms.push_back(fx);
    c.draws = renderer->stats().mesh_draws;
  }
  turns.pass();
  game.render = nullptr;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 300, rounds = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--frames=", 9) == 0) frames = std::max(30, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
  }
  bench::choose_video_driver();
  const bench::Turns turns(argc, argv);

  std::vector<Config> configs = {
      {"before (plain)", {.quality = eng::Quality::Medium, .legacy = true}},
      {"low", {.quality = eng::Quality::Low}},
      {"medium", {.quality = eng::Quality::Medium}},
      {"high", {.quality = eng::Quality::High}},
  };
  for (int r = 0; r < rounds; ++r)
    for (Config& c : configs)
      if (!run_round(c, frames, turns)) return 1;

  std::printf("fx_render_bench: demo scene at 1280x720, %d rounds x %d frames each, video driver %s\n",
              rounds, frames, std::getenv("SDL_VIDEODRIVER"));
  std::printf("  %-15s %12s %10s %12s %10s %8s %6s\n", "renderer", "frame ms", "vs before", "effects ms",
              "particles", "marks", "draws");
  const double base = median(configs[0].frame_ms);
  bool ok = true;
  for (const Config& c : configs) {
    const double f = median(c.frame_ms);
    std::printf("  %-15s %12.2f %9.2fx %12.3f %10d %8d %6d\n", c.name, f, base > 0 ? f / base : 0,
                median(c.fx_ms), c.particles, c.marks, c.draws);
  }
  const double medium = median(configs[2].frame_ms), high_fx = median(configs[3].fx_ms);
  ok = medium <= 16.6 && high_fx < 0.3;
  std::printf("  goals (medium <= 16.6 ms a frame, effects at high < 0.3 ms): %s\n", ok ? "met" : "NOT met");
  return ok ? 0 : 3;
}
