// What the guidance (minimap, zone markers, checkpoint arrow) and the readouts (speedometer,
// drift cue, timer warning) add to our own preparation of a frame: the gameplay scene driven
// headless, each frame's game step plus the UI lists built for 1280x720, in blocks of frames
// with them on and off, alternating in the one run. The goal: the median frame with them on
// costs at most 0.2 ms more than with them off.
//   guidance_bench [--frames=N]   (Google Benchmark's flags, as scripts/bench passes them,
//   are ignored)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "content/features/guidance.h"
#include "content/features/hud_readouts.h"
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

}  // namespace

int main(int argc, char** argv) {
  int frames = 4000;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--frames=", 9) == 0) frames = std::max(200, std::atoi(argv[i] + 9));
  eng::MemoryStore store;
  eng::GameWithModels game(store);
  game.log().set_echo(false);
  content::add_scenes(game);
  game.load_scene_now(game.scene_index(content::kGameplayScene));
  eng::Object* guidance = game.scene().find("GuidanceHUD");
  eng::Object* readouts = game.scene().find("ReadoutsHUD");
  if (!guidance || !readouts) {
    std::fprintf(stderr, "guidance_bench: the gameplay scene has no guidance\n");
    return 1;
  }
  // A gentle curve: the minimap turns, the markers and the speed change every frame.
  game.input().set_drive(1, 0.2f);
  const eng::FontAtlas* font = &eng::FontAtlas::get_default();
  const eng::UiViewport view{1280, 720};
  eng::UiBatch batch;
  const eng::Nanos step = eng::to_nanos(1.0 / 60.0);
  for (int i = 0; i < 120; ++i) game.frame(step);

  std::vector<double> on, off;
  constexpr int kBlock = 50;
  for (int i = 0; i < frames; ++i) {
    const bool shown = (i / kBlock) % 2 == 0;
    if (i % kBlock == 0) {
      guidance->set_active(shown);
      readouts->set_active(shown);
      game.frame(step);  // the switch itself (enable, first layout) is not a steady frame
    }
    const auto t0 = std::chrono::steady_clock::now();
    game.frame(step);
    batch.clear();
    eng::build_ui(game, view, {}, font, static_cast<float>(game.clock().real_time()), batch);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    (shown ? on : off).push_back(ms);
  }
  const double added = median(on) - median(off);
  std::printf("guidance_bench: gameplay scene, %d frames in blocks of %d, on and off alternating\n", frames,
              kBlock);
  std::printf("  frame (game step + UI lists) with guidance and readouts: median %.3f ms\n", median(on));
  std::printf("  the same frame without them:                             median %.3f ms\n", median(off));
  std::printf("  added: %.3f ms (ratio %.3f)\n", added, median(off) > 0 ? median(on) / median(off) : 0.0);
  const bool ok = added <= 0.2;
  std::printf("  goal (added <= 0.2 ms): %s\n", ok ? "met" : "NOT met");
  return ok ? 0 : 3;
}
