// The gameplay scene's frame with the autopilot driving, dispatched two ways in one run: the
// per-hook lists (each hook called only on the components that override it) and the old
// walk that offers every hook to every component. Same seed, same scene, same drive; the
// ratio of the medians is the figure.
#include <benchmark/benchmark.h>

#include <memory>

#include "content/bot/autopilot.h"
#include "content/scenes/scenes.h"
#include "engine/core/game.h"
#include "engine/platform/game_models.h"
#include "engine/platform/launch_options.h"
#include "engine/simulated/services.h"
#include "engine/store/store.h"

namespace {

void BM_GameplayFrame(benchmark::State& state, bool walkEveryComponent) {
  eng::MemoryStore store;
  eng::GameWithModels game(store, {.seed = 7, .walk_every_component = walkEveryComponent});
  game.log().set_echo(false);
  eng::LaunchOptions options;
  options.headless = true;
  options.autopilot = true;
  game.set_service(std::make_unique<eng::LaunchOptions>(options));
  eng::install_platform_services(game, options);
  content::add_scenes(game);
  game.load_scene_now(game.scene_index(content::kGameplayScene));
  auto& pilot = game.scene().create("Autopilot");
  pilot.keep_across_loads();
  pilot.add<content::Autopilot>();
  // Ten seconds in: the car is on the road and the HUD is up.
  for (int i = 0; i < 600; ++i) game.frame_seconds(1.0 / 60);
  for (auto _ : state) game.frame_seconds(1.0 / 60);
  const eng::Scene& s = game.scene();
  state.counters["components"] = static_cast<double>(s.components().size());
  state.counters["update"] = static_cast<double>(s.components_with(eng::Hook::Update).size());
  state.counters["physics"] = static_cast<double>(s.components_with(eng::Hook::PhysicsStep).size());
  state.counters["late"] = static_cast<double>(s.components_with(eng::Hook::LateUpdate).size());
  state.counters["gui"] = static_cast<double>(s.components_with(eng::Hook::Gui).size());
}
BENCHMARK_CAPTURE(BM_GameplayFrame, hook_lists, false)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->MinTime(0.3);
BENCHMARK_CAPTURE(BM_GameplayFrame, every_component, true)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->MinTime(0.3);

}  // namespace

BENCHMARK_MAIN();
