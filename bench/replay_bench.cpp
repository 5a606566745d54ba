// What recording costs and how fast a recording replays.
//  - BM_GameplayFrame/0 and /1: a headless frame of the gameplay scene with the autopilot
//    driving, without and with the run's recorder (frame encoding, the state hash once a
//    second, the file saved every 30 s). The goal: /1 within 1 % of /0, medians of one run.
//  - BM_RecorderAlone: the recorder's own work per frame, without the frame around it.
//  - BM_PlayThenReplay: plays DM_BENCH_REPLAY_MINUTES (default 10) of the autopilot from the
//    boot scene headless with the recorder, then replays the recording; replay_over_play
//    is the replay's time over the play's (the goal: at most 1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/options.h"
#include "app/replay_run.h"
#include "content/autopilot.h"
#include "content/scenes.h"
#include "engine/core/game.h"
#include "engine/input/ui_input.h"
#include "engine/platform/game_models.h"
#include "engine/platform/services.h"
#include "engine/replay/state_hash.h"
#include "engine/store/store.h"
#include "engine/ui/ui_system.h"

namespace {

namespace fs = std::filesystem;

constexpr eng::Nanos kStep = 16'666'667;

struct Run {
  eng::MemoryStore store;
  eng::GameWithModels game{store, eng::GameDef{.seed = 3}};
  std::unique_ptr<app::RunRecorder> recorder;
  app::FrameHooks hooks;

  Run(const char* scene, bool record, const fs::path& file) {
    game.log().set_echo(false);
    eng::LaunchOptions opt;
    opt.headless = true;
    opt.autopilot = true;
    opt.seed = 3;
    game.set_service(std::make_unique<eng::LaunchOptions>(opt));
    eng::install_platform_services(game, opt);
    if (record) {
      recorder = std::make_unique<app::RunRecorder>(game, app::run_header(opt));
      recorder->keep_in({file});
      hooks = recorder->hooks();
    }
    // As the headless run loop plays: the recorder reads the input step, the UI takes the
    // frame's presses, and label meshes are not built (nothing is drawn).
    game.poll_input = [this](eng::Game& g) {
      if (hooks.input_read) hooks.input_read(g);
      eng::ui_input(g).read(g);
    };
    game.set_service(std::make_unique<eng::UiMeshes>()).build = false;
    content::add_scenes(game);
    game.load_scene_now(game.scene_index(scene));
    auto& pilot = game.scene().create("Autopilot");
    pilot.keep_across_loads();
    pilot.add<content::Autopilot>();
  }
  void frame() {
    game.frame(kStep);
    if (hooks.frame_done) hooks.frame_done(game);
  }
};

fs::path bench_file(const char* name) { return fs::temp_directory_path() / name; }

void BM_GameplayFrame(benchmark::State& state) {
  Run run(content::kGameplayScene, state.range(0) == 1, bench_file("dm_bench_frame.dmr"));
  for (int i = 0; i < 600; ++i) run.frame();  // on the road, past the first frame's starts
  for (auto _ : state) run.frame();
  state.counters["recording"] = static_cast<double>(state.range(0));
  std::error_code ec;
  fs::remove(bench_file("dm_bench_frame.dmr"), ec);
}
BENCHMARK(BM_GameplayFrame)
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// The recorder alone, per frame of a live gameplay scene: the input snapshot, the frame's
// encoding, the state hash when a second has passed and the save every 30 s. The clock is
// moved on by hand so the hash and the saves come as often as in play; compare the median
// with BM_GameplayFrame/0's (the goal: under 1 % of it). An hour of frames, so the saves
// weigh as they do in an hour of play.
void BM_RecorderAlone(benchmark::State& state) {
  Run run(content::kGameplayScene, true, bench_file("dm_bench_alone.dmr"));
  for (int i = 0; i < 600; ++i) run.frame();
  eng::Game& game = run.game;
  for (auto _ : state) {
    game.clock().advance(kStep);
    run.hooks.input_read(game);
    run.hooks.frame_done(game);
  }
  std::error_code ec;
  fs::remove(bench_file("dm_bench_alone.dmr"), ec);
}
BENCHMARK(BM_RecorderAlone)
    ->Iterations(60 * 60 * 60)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// The state hash the recorder takes once a second, over the whole gameplay scene.
void BM_StateHash(benchmark::State& state) {
  Run run(content::kGameplayScene, false, {});
  for (int i = 0; i < 600; ++i) run.frame();
  for (auto _ : state) benchmark::DoNotOptimize(eng::hash_game_state(run.game));
  state.counters["objects"] = static_cast<double>(run.game.scene().object_count());
}
BENCHMARK(BM_StateHash)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void BM_PlayThenReplay(benchmark::State& state) {
  const char* env = std::getenv("DM_BENCH_REPLAY_MINUTES");
  const double minutes = env ? std::atof(env) : 10;
  const auto frames = static_cast<std::int64_t>(minutes * 60 * 60);
  const fs::path file = bench_file("dm_bench_play.dmr");
  for (auto _ : state) {
    double play = 0, replay = 0;
    {
      Run run(content::kBootScene, true, file);
      const auto t0 = std::chrono::steady_clock::now();
      for (std::int64_t i = 0; i < frames; ++i) run.frame();
      play = seconds_since(t0);
      run.recorder->save();
    }
    std::string error;
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    auto recording = eng::parse_replay(bytes, error);
    auto session = recording ? app::ReplaySession::create(std::move(*recording), error) : nullptr;
    if (!session) {
      state.SkipWithError(error.c_str());
      return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    while (session->step()) {
    }
    replay = seconds_since(t0);
    if (!session->matches()) state.SkipWithError("the replay did not reproduce the recording");
    state.counters["play_s"] = play;
    state.counters["replay_s"] = replay;
    state.counters["replay_over_play"] = replay / play;
    state.counters["file_kb"] = static_cast<double>(bytes.size()) / 1024;
  }
  std::error_code ec;
  fs::remove(file, ec);
}
BENCHMARK(BM_PlayThenReplay)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
