// Our own CPU a frame for the UI of a window: the game step (which runs the label rebuild
// check) and the UI lists built for drawing (which resolve every rectangle), for the menu's
// main panel standing still and for gameplay driving a curve, at 1280x720. Only the engine's
// public calls are used, so the same file builds against an older tree: run it from two
// builds with bench/ui_layout.sh to set the layout's cost side by side with another's.
//   ui_layout_bench [--frames=N] [--only=menu|gameplay]   (Google Benchmark's flags, as
//   scripts/bench passes them, are ignored; --only measures one scene, for a profiler)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "content/scenes/scenes.h"
#include "engine/core/game.h"
#include "engine/platform/game_models.h"
#include "engine/render/ui_batch.h"
#include "engine/store/store.h"
#include "engine/ui/font.h"

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Median milliseconds a frame over frames frames of the scene, after a settling second.
double run(const char* scene, int frames, bool drive) {
  eng::MemoryStore store;
  eng::GameWithModels game(store);
  game.log().set_echo(false);
  content::add_scenes(game);
  game.load_scene_now(game.scene_index(scene));
  if (drive) game.input().set_drive(1, 0.2f);
  const eng::FontAtlas* font = &eng::FontAtlas::get_default();
  const eng::UiViewport view{1280, 720};
  eng::UiBatch batch;
  const eng::Nanos step = eng::to_nanos(1.0 / 60.0);
  for (int i = 0; i < 60; ++i) game.frame(step);
  std::vector<double> ms;
  for (int i = 0; i < frames; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    game.frame(step);
    batch.clear();
    eng::build_ui(game, view, {}, font, static_cast<float>(game.clock().real_time()), batch);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return median(ms);
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 1500;
  const char* only = "";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--frames=", 9) == 0) frames = std::max(100, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
  }
  // The menu opens on its main panel and waits there: nothing of its layout changes.
  const double menu = std::strcmp(only, "gameplay") == 0 ? 0 : run(content::kMenuScene, frames, false);
  const double gameplay = std::strcmp(only, "menu") == 0 ? 0 : run(content::kGameplayScene, frames, true);
  std::printf("ui_layout_bench: menu %.4f ms  gameplay %.4f ms  (median a frame, %d frames)\n", menu,
              gameplay, frames);
  return 0;
}
