// What recording costs and how fast a recording replays.
//  - BM_GameplayFrame/0 and /1: a headless frame of the gameplay scene with the autopilot
//    driving, without and with the run's recorder (frame encoding, the state hash once a
//    second, the file saved every 30 s). The goal: /1 within 1 % of /0, medians of one run.
//  - BM_RecorderAlone: the recorder's own work per frame, without the frame around it.
//  - BM_RecordingBeside: the same, as the CPU time of a run with its recorder beside the
//    same run without, a frame of each in turn (the figure to quote on a shared machine).
//  - BM_PlayThenReplay: plays DM_BENCH_REPLAY_MINUTES (default 10) of the autopilot from the
//    boot scene headless with the recorder, as the headless run loop plays, then replays the
//    recording as --replay does headless; replay_over_play is the replay's time over the
//    play's, cpu_replay_over_play the same in CPU time (the goal: at most 1).
//  - BM_PlayBesideReplay: the same with the two a frame each in turn, in CPU time (the
//    figure to quote on a shared machine).
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ads/AdsScript.h"
#include "app/options.h"
#include "app/replay_run.h"
#include "content/bot/autopilot.h"
#include "content/scenes/scenes.h"
#include "engine/core/game.h"
#include "engine/input/ui_input.h"
#include "engine/platform/game_models.h"
#include "engine/replay/state_hash.h"
#include "engine/simulated/services.h"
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

// This thread's CPU seconds: on a shared machine the wall clock also counts the time other
// programs held the core.
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void BM_PlayThenReplay(benchmark::State& state) {
  const char* env = std::getenv("DM_BENCH_REPLAY_MINUTES");
  const double minutes = env ? std::atof(env) : 10;
  const auto frames = static_cast<std::int64_t>(minutes * 60 * 60);
  const fs::path file = bench_file("dm_bench_play.dmr");
  for (auto _ : state) {
    double play = 0, replay = 0, play_cpu = 0, replay_cpu = 0;
    {
      Run run(content::kBootScene, true, file);
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = cpu_seconds();
      for (std::int64_t i = 0; i < frames; ++i) run.frame();
      play_cpu = cpu_seconds() - c0;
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
    const double c0 = cpu_seconds();
    while (session->step()) {
    }
    replay_cpu = cpu_seconds() - c0;
    replay = seconds_since(t0);
    if (!session->matches()) state.SkipWithError("the replay did not reproduce the recording");
    state.counters["play_s"] = play;
    state.counters["replay_s"] = replay;
    state.counters["replay_over_play"] = replay / play;
    state.counters["play_cpu_s"] = play_cpu;
    state.counters["replay_cpu_s"] = replay_cpu;
    state.counters["cpu_replay_over_play"] = replay_cpu / play_cpu;
    state.counters["file_kb"] = static_cast<double>(bytes.size()) / 1024;
  }
  std::error_code ec;
  fs::remove(file, ec);
}
BENCHMARK(BM_PlayThenReplay)->Iterations(1)->Unit(benchmark::kSecond);

// The same comparison with the two side by side: the run is recorded once, then played
// again (with its recorder, to the same frames) and replayed in turn, a frame of each, so a
// shared machine's load falls on both alike. The figure is the CPU time of all replayed
// frames over that of all played ones (the goal: at most 1).
void BM_PlayBesideReplay(benchmark::State& state) {
  const char* env = std::getenv("DM_BENCH_REPLAY_MINUTES");
  const double minutes = env ? std::atof(env) : 10;
  const auto frames = static_cast<std::int64_t>(minutes * 60 * 60);
  const fs::path file = bench_file("dm_bench_beside.dmr"), again = bench_file("dm_bench_beside_again.dmr");
  for (auto _ : state) {
    {
      Run run(content::kBootScene, true, file);
      for (std::int64_t i = 0; i < frames; ++i) run.frame();
      run.recorder->save();
    }
    std::string error;
    std::ifstream in(file, std::ios::binary);
    auto recording = eng::parse_replay(
        std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()},
        error);
    // /1: the replay made as one that is shown (label meshes, particles at medium), as every
    // replay was before a headless one kept the least of what is only drawn.
    const eng::PresentationSettings shown;
    auto session = recording ? app::ReplaySession::create(std::move(*recording), error,
                                                          state.range(0) == 1 ? &shown : nullptr)
                             : nullptr;
    if (!session) {
      state.SkipWithError(error.c_str());
      return;
    }
    // A frame of each in turn. Each game has its own ad manager, which the game's rules keep
    // one a process: it is handed over as the turn passes.
    eng::Ref<AdsScript> replayed_ads = AdsScript::instance, played_ads;
    AdsScript::instance.reset();
    Run run(content::kBootScene, true, again);
    played_ads = AdsScript::instance;
    double play = 0, replay = 0;
    for (std::int64_t i = 0; i < frames; ++i) {
      AdsScript::instance = played_ads;
      const double t0 = cpu_seconds();
      run.frame();
      const double t1 = cpu_seconds();
      played_ads = AdsScript::instance;
      AdsScript::instance = replayed_ads;
      const double t2 = cpu_seconds();
      session->step();
      replay += cpu_seconds() - t2;
      replayed_ads = AdsScript::instance;
      play += t1 - t0;
    }
    AdsScript::instance = replayed_ads;
    if (!session->matches()) state.SkipWithError("the replay did not reproduce the recording");
    state.counters["play_cpu_s"] = play;
    state.counters["replay_cpu_s"] = replay;
    state.counters["cpu_replay_over_play"] = replay / play;
  }
  std::error_code ec;
  fs::remove(file, ec);
  fs::remove(again, ec);
}
BENCHMARK(BM_PlayBesideReplay)->Arg(0)->Arg(1)->Iterations(1)->Repetitions(3)->Unit(benchmark::kSecond);

// What recording costs, side by side: the same seeded run played twice in turn, a frame of
// each, one with its recorder and one without (each with its own ad manager, handed over as
// the turn passes). recording_pct is the recorded frames' extra CPU time over the plain
// ones', in per cent of a frame (the goal: under 1).
void BM_RecordingBeside(benchmark::State& state) {
  const char* env = std::getenv("DM_BENCH_REPLAY_MINUTES");
  const double minutes = env ? std::atof(env) : 10;
  const auto frames = static_cast<std::int64_t>(minutes * 60 * 60);
  const fs::path file = bench_file("dm_bench_recording_beside.dmr");
  for (auto _ : state) {
    Run plain(content::kBootScene, false, {});
    eng::Ref<AdsScript> plain_ads = AdsScript::instance;
    AdsScript::instance.reset();
    Run recorded(content::kBootScene, true, file);
    eng::Ref<AdsScript> recorded_ads = AdsScript::instance;
    double without = 0, with = 0;
    for (std::int64_t i = 0; i < frames; ++i) {
      AdsScript::instance = plain_ads;
      const double t0 = cpu_seconds();
      plain.frame();
      const double t1 = cpu_seconds();
      plain_ads = AdsScript::instance;
      AdsScript::instance = recorded_ads;
      const double t2 = cpu_seconds();
      recorded.frame();
      with += cpu_seconds() - t2;
      recorded_ads = AdsScript::instance;
      without += t1 - t0;
    }
    if (eng::hash_game_state(plain.game) != eng::hash_game_state(recorded.game))
      state.SkipWithError("the recorded run went otherwise than the plain one");
    AdsScript::instance.reset();
    state.counters["frame_us"] = without / static_cast<double>(frames) * 1e6;
    state.counters["recorded_frame_us"] = with / static_cast<double>(frames) * 1e6;
    state.counters["recording_pct"] = (with - without) / without * 100;
  }
  std::error_code ec;
  fs::remove(file, ec);
}
BENCHMARK(BM_RecordingBeside)->Iterations(1)->Repetitions(3)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
