#include "app/replay_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/build_id.h"
#include "content/scenes/scenes.h"
#include "engine/input/bindings.h"
#include "engine/replay/state_hash.h"
#include "stored_keys/StoredKeys.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(DM_SOURCE_DIR) / "tests" / "golden";

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

eng::Replay golden(const std::string& name) {
  std::string error;
  auto r = eng::parse_replay(read_bytes(kGolden / (name + ".dmr")), error);
  EXPECT_TRUE(r) << error;
  return r ? std::move(*r) : eng::Replay{};
}

// The recording again with edit applied to every frame and the header as change leaves it;
// its state hashes stay the recorded ones, as if the recording had been made so.
std::vector<std::uint8_t> rewritten(const eng::Replay& r,
                                    const std::function<void(std::uint64_t, eng::ReplayFrame&)>& edit,
                                    const std::function<void(eng::ReplayHeader&)>& change = {}) {
  eng::ReplayHeader h = r.header;
  if (change) change(h);
  eng::ReplayWriter w(h);
  eng::FrameCursor cursor(r);
  eng::ReplayFrame f;
  std::size_t next = 0;
  while (cursor.next(f)) {
    edit(cursor.frames_read(), f);
    w.add_frame(f);
    for (; next < r.checkpoints.size() && r.checkpoints[next].frame == w.frame_count(); ++next)
      w.add_checkpoint(r.checkpoints[next].hash);
  }
  return w.bytes(r.final_hash);
}

struct ReplayFiles : ::testing::Test {
  fs::path dir =
      fs::temp_directory_path() / ("dm_replay_test_" + std::to_string(getpid()) + "_" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
};

struct BinaryRun {
  int status = -1;
  std::string output;
};

BinaryRun run_binary(const std::string& args) {
  const std::string cmd = std::string(DM_BINARY) + " " + args + " 2>&1";
  BinaryRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 512> buf{};
  while (fgets(buf.data(), buf.size(), p)) r.output += buf.data();
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

TEST(ReplayMismatch, NamesEveryDifference) {
  const std::vector<eng::ReplayDataFile> here = {{"gameplay.toml", 1}, {"menu.toml", 2}};
  struct Case {
    const char* what;
    std::string version;
    std::vector<eng::ReplayDataFile> recorded;
    std::vector<std::string> said;  // empty: replayable
  };
  const std::vector<Case> cases = {
      {"the same", "dm 1", here, {}},
      {"another version", "dm 0.9", here, {"recorded by dm 0.9, this is dm 1"}},
      {"an edited file", "dm 1", {{"gameplay.toml", 5}, {"menu.toml", 2}}, {"gameplay.toml differs"}},
      {"a file gone",
       "dm 1",
       {{"gameplay.toml", 1}, {"menu.toml", 2}, {"ads.toml", 3}},
       {"ads.toml is missing here"}},
      {"a new file", "dm 1", {{"menu.toml", 2}}, {"gameplay.toml was not there"}},
      {"all at once",
       "dm 2",
       {{"menu.toml", 9}},
       {"recorded by dm 2", "menu.toml differs", "gameplay.toml was not"}},
  };
  for (const Case& c : cases) {
    eng::ReplayHeader h;
    h.game_version = c.version;
    h.data_files = c.recorded;
    const std::string said = app::replay_mismatch(h, "dm 1", here);
    EXPECT_EQ(said.empty(), c.said.empty()) << c.what << ": " << said;
    for (const std::string& s : c.said) EXPECT_NE(said.find(s), std::string::npos) << c.what << ": " << said;
  }
}

TEST(ReplaySettings, ComeBackAsTheyWereAndRefuseNonsense) {
  eng::LaunchOptions o;
  o.headless = true;
  o.step = 1.0 / 144.0;
  o.scene = "Gameplay";
  o.autopilot = true;
  o.ads_fill = false;
  o.ad_latency = 0.35;
  o.ad_seconds = 2;
  o.no_store = true;
  std::string error;
  const auto back = app::options_from_settings(app::recorded_settings(o), {}, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->step, o.step);  // exactly: it sets the headless frame's length
  EXPECT_EQ(back->scene, "Gameplay");
  EXPECT_TRUE(back->headless && back->autopilot && back->no_store && !back->ads_fill && !back->offline);
  EXPECT_EQ(back->ad_latency, 0.35);

  const std::vector<std::pair<std::string, std::string>> bad = {
      {"step", "0"}, {"step", "fast"}, {"ad_seconds", "-1"}, {"headless", "yes"}, {"ad_latency", "nan"}};
  for (const auto& [key, value] : bad) {
    auto s = app::recorded_settings(o);
    s[key] = value;
    EXPECT_FALSE(app::options_from_settings(s, {}, error)) << key << "=" << value;
    EXPECT_NE(error.find(key), std::string::npos) << error;
  }
  auto missing = app::recorded_settings(o);
  missing.erase("offline");
  EXPECT_FALSE(app::options_from_settings(missing, {}, error));
  EXPECT_NE(error.find("offline"), std::string::npos) << error;
}

TEST_F(ReplayFiles, AFailedWriteIsToldOnceAndPlayGoesOn) {
  test::Harness h;
  h.load([](eng::Scene& s) { s.create("Thing"); });
  app::RunRecorder rec(h.game(), eng::ReplayHeader{});
  // A file where the first one's folder should be.
  { std::ofstream(dir / "not a folder") << "x"; }
  rec.keep_in({dir / "not a folder" / "run.dmr", dir / "kept.dmr"});
  // The autosave follows the wall clock: here a frame takes a tenth of the interval.
  eng::Nanos wall = 0;
  rec.wall_clock = [&wall] { return wall; };
  const app::FrameHooks hooks = rec.hooks();
  h.game().poll_input = hooks.input_read;
  // Three autosaves and the save at the end: each fails for the first file.
  const int frames = 35;
  int saves = 0;
  for (int i = 0; i < frames; ++i) {
    h.step();
    wall += app::RunRecorder::kSaveEvery / 10;
    hooks.frame_done(h.game());
    if (fs::exists(dir / "kept.dmr")) {
      std::string error;
      const auto autosaved = eng::parse_replay(read_bytes(dir / "kept.dmr"), error);
      ASSERT_TRUE(autosaved) << error;
      if (autosaved->frame_count == static_cast<std::uint64_t>(i + 1)) ++saves;
    }
  }
  EXPECT_EQ(saves, 3);
  rec.save();
  std::size_t told = 0;
  for (const std::string& line : h.logs())
    if (line.starts_with("Replay not saved: cannot create " + (dir / "not a folder").string())) ++told;
  EXPECT_EQ(told, 1u);
  std::string error;
  const auto kept = eng::parse_replay(read_bytes(dir / "kept.dmr"), error);
  ASSERT_TRUE(kept) << error;
  EXPECT_EQ(kept->frame_count, static_cast<std::uint64_t>(frames));
  EXPECT_FALSE(fs::exists(dir / "kept.dmr.tmp"));
}

TEST(RunRecorder, AFreeRoamRunNamesItsVehicle) {
  test::Harness h;
  content::add_scenes(h.game());
  h.store().set(keys::SelectedCar, 3);
  app::RunRecorder rec(h.game(), eng::ReplayHeader{});
  const app::FrameHooks hooks = rec.hooks();
  h.game().poll_input = hooks.input_read;
  h.game().load_scene_now(h.game().scene_index(content::kGameplayScene));
  for (int i = 0; i < 30; ++i) {
    h.step();
    hooks.frame_done(h.game());
  }
  std::string error;
  const auto r = eng::parse_replay(rec.bytes(), error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->header.meta.at("vehicle"), "3");
  EXPECT_EQ(r->header.meta.count("level"), 0u) << "no mission was completed";
}

TEST_F(ReplayFiles, TheReplaysFolderKeepsTheNewestRuns) {
  const std::vector<std::string> names = {"run-20261201-100000.dmr",    "run-20261201-100000-2.dmr",
                                          "run-20261130-235959.dmr",    "run-20261202-000000.dmr",
                                          "run-20261201-100000-10.dmr", "best-fire-1.dmr"};
  for (const auto& n : names) std::ofstream(dir / n) << "x";
  app::prune_runs(dir, 3);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"best-fire-1.dmr", "run-20261201-100000-10.dmr",
                                            "run-20261201-100000-2.dmr", "run-20261202-000000.dmr"}));
  EXPECT_EQ(app::next_run_file(dir, "20261202-000000").filename(), "run-20261202-000000-2.dmr");
}

// Names are claimed as they are given: two recordings of one second (two bests of a level,
// two copies of the game started together) each get a file of their own.
TEST_F(ReplayFiles, RecordingsOfOneSecondNeverShareAName) {
  std::vector<fs::path> got;
  for (int i = 0; i < 3; ++i) got.push_back(app::claim_file(dir, "best-fire-1-", "20261202-000000"));
  got.push_back(app::next_run_file(dir, "20261202-000000"));
  got.push_back(app::next_run_file(dir, "20261202-000000"));
  std::vector<std::string> names;
  for (const fs::path& p : got) {
    EXPECT_TRUE(fs::exists(p)) << p;
    names.push_back(p.filename().string());
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"best-fire-1-20261202-000000.dmr", "best-fire-1-20261202-000000-2.dmr",
                                      "best-fire-1-20261202-000000-3.dmr", "run-20261202-000000.dmr",
                                      "run-20261202-000000-2.dmr"}));
  EXPECT_TRUE(app::claim_file(dir / "no such folder", "run-", "20261202-000000").empty());
}

TEST_F(ReplayFiles, EachLevelKeepsItsNewestBestRunsAndNothingElseIsTouched) {
  const std::vector<std::string> names = {"best-fire-3-20261201-100000.dmr",
                                          "best-fire-3-20261203-090000.dmr",
                                          "best-fire-3-20261202-120000.dmr",
                                          "best-fire-3-20261203-090000-2.dmr",
                                          "best-fire-3-20261130-235959.dmr",
                                          "best-power-10-20261101-000000.dmr",
                                          "best-fire-1.dmr",
                                          "run-20261201-100000.dmr",
                                          "notes.txt"};
  for (const auto& n : names) std::ofstream(dir / n) << "x";
  app::prune_best_runs(dir, 3);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  // The newest three of fire 3 (the counter one is the later of its second), the only one
  // of power 10, and what is not a best run with its stamp.
  EXPECT_EQ(left, (std::vector<std::string>{
                      "best-fire-1.dmr", "best-fire-3-20261202-120000.dmr",
                      "best-fire-3-20261203-090000-2.dmr", "best-fire-3-20261203-090000.dmr",
                      "best-power-10-20261101-000000.dmr", "notes.txt", "run-20261201-100000.dmr"}));
}

TEST(ReplaySession, SaysWhereAChangedInputPartsTheRunFromItsRecording) {
  // Full throttle for half a second after frame 1500 (25 s in): the first state hash after
  // it, at 26 s, must differ, and none before it.
  const eng::Replay r = golden("mission-failed");
  const auto bytes = rewritten(r, [](std::uint64_t frame, eng::ReplayFrame& f) {
    if (frame > 1500 && frame <= 1530) f.input.analog.throttle = 1;
  });
  std::string error;
  auto tampered = eng::parse_replay(bytes, error);
  ASSERT_TRUE(tampered) << error;
  auto s = app::ReplaySession::create(std::move(*tampered), error);
  ASSERT_NE(s, nullptr) << error;
  while (s->step()) {
  }
  ASSERT_TRUE(s->parting());
  EXPECT_EQ(s->parting()->frame, 1560u);
  EXPECT_NEAR(s->parting()->second, 26.0, 1e-6);
  EXPECT_FALSE(s->matches());
}

// A run recorded with throttle on I instead of W keeps I's presses: the recording's key
// bindings make them drive again, and without them the same presses part from the run.
TEST(ReplaySession, ReboundKeysRecordedWithTheRunDriveItsReplayAlike) {
  const eng::Replay r = golden("drift-payout");
  const auto move_bit = [](std::uint64_t& bits) {
    const std::uint64_t w = std::uint64_t{1} << static_cast<int>(eng::Key::W);
    const std::uint64_t i = std::uint64_t{1} << static_cast<int>(eng::Key::I);
    if (bits & w) bits = (bits & ~w) | i;
  };
  eng::Bindings rebound = eng::default_bindings();
  rebound.keys_of(eng::Action::Throttle)[0] = eng::Key::I;
  const struct {
    bool keys_kept;
    bool matches;
  } cases[] = {{true, true}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys_kept);
    const auto bytes = rewritten(
        r,
        [&](std::uint64_t, eng::ReplayFrame& f) {
          move_bit(f.input.held);
          move_bit(f.input.down);
          move_bit(f.input.up);
        },
        [&](eng::ReplayHeader& h) {
          if (c.keys_kept) h.settings["keys"] = eng::key_bindings_text(rebound);
        });
    std::string error;
    auto replay = eng::parse_replay(bytes, error);
    ASSERT_TRUE(replay) << error;
    auto s = app::ReplaySession::create(std::move(*replay), error);
    ASSERT_NE(s, nullptr) << error;
    while (s->step()) {
    }
    EXPECT_EQ(s->matches(), c.matches);
  }
  // Bindings no game could read refuse the file.
  const auto bytes = rewritten(
      r, [](std::uint64_t, eng::ReplayFrame&) {}, [](eng::ReplayHeader& h) { h.settings["keys"] = "26 x"; });
  std::string error;
  auto replay = eng::parse_replay(bytes, error);
  ASSERT_TRUE(replay) << error;
  EXPECT_EQ(app::ReplaySession::create(std::move(*replay), error), nullptr);
  EXPECT_EQ(error, "its key bindings '26 x' are not ones this game reads");
}

// A watched replay sounds as the play did: the engine and the tyres on the slide (the
// engine's loop began before the watching did), the menu's click, at the recorded master
// volume and under the menu's own sound switch.
TEST(ReplaySession, AWatchedReplaySoundsAsThePlayDidUnderTheSameMuteRules) {
  auto keep = [](std::uint64_t, eng::ReplayFrame&) {};
  const struct {
    const char* what;
    const char* golden;
    std::function<void(eng::ReplayHeader&)> change;
    std::vector<std::string> clips;
    float volume;
  } cases[] = {
      {"a drive as recorded", "drift-payout", [](eng::ReplayHeader&) {}, {"engine", "skid"}, 1.f},
      {"a master volume of a half",
       "drift-payout",
       [](eng::ReplayHeader& h) { h.settings["user.master_volume"] = "0.5"; },
       {"engine", "skid"},
       0.5f},
      {"the menu as recorded", "rewarded-video", [](eng::ReplayHeader&) {}, {"click"}, 1.f},
      {"the menu's sound switched off",
       "rewarded-video",
       [](eng::ReplayHeader& h) { h.stored["Sound"] = 1; },
       {"click"},
       0.f},
  };
  for (const auto& c : cases) {
    std::string error;
    auto changed = eng::parse_replay(rewritten(golden(c.golden), keep, c.change), error);
    ASSERT_TRUE(changed) << error;
    auto s = app::ReplaySession::create(std::move(*changed), error);
    ASSERT_NE(s, nullptr) << error;
    s->hear(std::make_unique<eng::NullMixer>(), eng::VolumeMix{});
    while (s->step()) {
    }
    const eng::NullMixer* heard = s->game().audio().null_mixer();
    ASSERT_NE(heard, nullptr);
    for (const std::string& clip : c.clips) {
      const auto play = std::find_if(heard->plays().begin(), heard->plays().end(),
                                     [&](const eng::SoundPlay& p) { return p.clip == clip; });
      ASSERT_NE(play, heard->plays().end()) << c.what << ": no " << clip;
      EXPECT_FLOAT_EQ(play->volume, c.volume) << c.what << ": " << clip;
    }
  }
}

// A replay watched from inside the game runs beside the watching game in one process: it
// must reach its recorded state, and the watching game must go on as if nothing had run,
// though the game's ad manager is one a process. The watching game here is a replay too
// (of a run through the menu and a rewarded video), so both can say whether they held.
TEST(ReplaySession, AReplayWatchedFromInsideTheGameTouchesNeitherGame) {
  std::string error;
  auto watching = app::ReplaySession::create(golden("rewarded-video"), error);
  ASSERT_NE(watching, nullptr) << error;
  for (int i = 0; i < 420 && watching->step(); ++i) {
  }
  auto watched = app::ReplaySession::create(golden("mission-complete"), error);
  ASSERT_NE(watched, nullptr) << error;
  while (watched->step()) {
  }
  EXPECT_TRUE(watched->matches()) << "the watched replay parts from its recording";
  watched.reset();
  while (watching->step()) {
  }
  EXPECT_TRUE(watching->matches()) << "the watching game parts from its recording"
                                   << (watching->parting()
                                           ? " at frame " + std::to_string(watching->parting()->frame)
                                           : std::string());
}

TEST_F(ReplayFiles, TheCommandLineRefusesVerifiesAndReports) {
  const eng::Replay r = golden("drift-payout");
  auto keep = [](std::uint64_t, eng::ReplayFrame&) {};
  std::ofstream(dir / "old.dmr", std::ios::binary) << std::string([&] {
    auto b = rewritten(r, keep, [](eng::ReplayHeader& h) { h.game_version = "drift-missions 0.0.9"; });
    return std::string(b.begin(), b.end());
  }());
  // Steered otherwise, as if by this build: whichever build recorded the golden run.
  const auto steer = rewritten(
      r,
      [](std::uint64_t frame, eng::ReplayFrame& f) {
        if (frame > 100) f.input.analog.steer = -1;
      },
      [](eng::ReplayHeader& h) { app::record_build(h.settings); });
  std::ofstream(dir / "steered.dmr", std::ios::binary) << std::string(steer.begin(), steer.end());
  std::ofstream(dir / "junk.dmr") << "not a recording at all";

  const fs::path good = kGolden / "drift-payout.dmr";
  struct Case {
    std::string args;
    int status;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"--replay " + good.string() + " --verify", 0, "The replay matches the recording"},
      {"--replay " + good.string(), 0, "final state " + eng::hash_hex(r.final_hash) + " (recorded"},
      {"--replay " + (dir / "steered.dmr").string() + " --verify", 1,
       "parts from the recording at 2 s (frame 120)"},
      {"--replay " + (dir / "old.dmr").string() + " --verify", 2,
       "recorded by drift-missions 0.0.9, this is " + std::string(app::game_version())},
      {"--replay " + (dir / "junk.dmr").string(), 2, "not a recording of this game"},
      {"--replay " + (dir / "none.dmr").string(), 2, "cannot read it"},
      {"--verify", 2, "--verify and --speed go with --replay FILE"},
  };
  for (const Case& c : cases) {
    const BinaryRun run = run_binary("--headless " + c.args);
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << c.args << "\n" << run.output;
  }
}

// The keys' steering sensitivity (a slow ramp) shapes the drive and the minimap switch which objects
// exist: a run made with the player's own settings.toml replays to its state only when the
// replay is made with them too. A recording of another build of this version plays only
// where it reaches the state it recorded.
TEST_F(ReplayFiles, SettingsAndTheBuildTravelWithTheRecording) {
  std::ofstream(dir / "settings.toml")
      << "[controls]\nsteering_sensitivity = 0.25\n[game]\nminimap = false\ndrift_assist = \"strong\"\n";
  const fs::path rec = dir / "own.dmr";
  const BinaryRun made = run_binary("--headless --scene Gameplay --seed 1 --seconds 6 --script " +
                                    (kGolden / "drift-payout.script").string() + " --settings " +
                                    (dir / "settings.toml").string() + " --data-dir " +
                                    (dir / "data").string() + " --record " + rec.string());
  ASSERT_EQ(made.status, 0) << made.output;
  std::string error;
  const auto r = eng::parse_replay(read_bytes(rec), error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->header.settings.at("user.steering_sensitivity"), "0.25");
  EXPECT_EQ(r->header.settings.at("user.minimap"), "0");
  EXPECT_EQ(r->header.settings.at("user.drift_assist"), "strong");
  EXPECT_EQ(r->header.settings.at("build.compiler"), app::build_identity()[1].second);

  auto keep = [](std::uint64_t, eng::ReplayFrame&) {};
  auto steer = [](std::uint64_t frame, eng::ReplayFrame& f) {
    if (frame > 100) f.input.analog.steer = -1;
  };
  auto write = [&](const std::string& name, const std::vector<std::uint8_t>& b) {
    std::ofstream(dir / name, std::ios::binary) << std::string(b.begin(), b.end());
    return (dir / name).string();
  };
  auto other_build = [](eng::ReplayHeader& h) { h.settings["build.commit"] = "0123456789ab"; };
  struct Case {
    std::string file;
    int status;
    std::string said;
  };
  const std::vector<Case> cases = {
      {rec.string(), 0, "The replay matches the recording"},
      // As if replayed without them: the default steering turns the car otherwise once the
      // script steers (the minimap, only seen, is left out of the state).
      {write("defaults.dmr", rewritten(*r, keep,
                                       [](eng::ReplayHeader& h) {
                                         std::erase_if(h.settings, [](const auto& kv) {
                                           return kv.first.starts_with("user.");
                                         });
                                       })),
       1, "parts from the recording at 5 s"},
      {write("other-build.dmr", rewritten(*r, keep, other_build)), 0,
       "recorded by another build (its commit was '0123456789ab', this is '"},
      {write("other-build-steered.dmr", rewritten(*r, steer, other_build)), 2,
       "plays otherwise here: it parts from the recording at 2 s"},
      {write(
           "bad-setting.dmr",
           rewritten(*r, keep, [](eng::ReplayHeader& h) { h.settings["user.steering_sensitivity"] = "40"; })),
       2, "its setting steering_sensitivity is '40'"},
  };
  for (const Case& c : cases) {
    const BinaryRun run = run_binary("--headless --replay " + c.file + " --verify");
    EXPECT_EQ(run.status, c.status) << c.file << "\n" << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << c.file << "\n" << run.output;
  }
}

// Opened a piece at a time (as the replay menu opens one while the window goes on), a
// recording gives the answer open_replay gives at once; only another build's needs pieces.
TEST(ReplayOpening, AnotherBuildsRecordingIsCheckedAPieceAtATime) {
  const eng::Replay r = golden("drift-payout");
  auto keep = [](std::uint64_t, eng::ReplayFrame&) {};
  auto steer = [](std::uint64_t frame, eng::ReplayFrame& f) {
    if (frame > 100) f.input.analog.steer = -1;
  };
  auto this_build = [](eng::ReplayHeader& h) { app::record_build(h.settings); };
  auto other_build = [](eng::ReplayHeader& h) { h.settings["build.commit"] = "0123456789ab"; };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool opens, in_pieces;
    std::string said;
  };
  const Case cases[] = {
      {"this build's", rewritten(r, keep, this_build), true, false, ""},
      {"another build's that plays the same", rewritten(r, keep, other_build), true, true,
       "and plays the same here"},
      {"another build's that plays otherwise", rewritten(r, steer, other_build), false, true,
       "plays otherwise here: it parts from the recording at"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error, note;
    auto replay = eng::parse_replay(c.bytes, error);
    ASSERT_TRUE(replay) << error;
    app::ReplayOpening opening(*replay);
    int pieces = 1;
    while (!opening.advance(50)) ++pieces;
    const auto session = opening.take(error, note);
    EXPECT_EQ(session != nullptr, c.opens) << error;
    EXPECT_EQ(pieces > 1, c.in_pieces) << pieces;
    EXPECT_NE((c.opens ? note : error).find(c.said), std::string::npos) << note << error;
    std::string at_once_error, at_once_note;
    EXPECT_EQ(app::open_replay(std::move(*replay), at_once_error, at_once_note) != nullptr, c.opens);
    EXPECT_EQ(at_once_error, c.opens ? "" : error);
    EXPECT_EQ(at_once_note, note);
  }
}

TEST(ReplayBuild, NamesWhatDiffersFromThisBuild) {
  std::map<std::string, std::string> same;
  app::record_build(same);
  EXPECT_EQ(app::build_difference(same), "");
  EXPECT_EQ(app::build_difference({{"scene", "Gameplay"}}), "")
      << "older recordings say nothing of their build";
  auto other = same;
  other["build.compiler"] = "Clang 99";
  other.erase("build.physics");
  const std::string said = app::build_difference(other);
  EXPECT_NE(said.find("its compiler was 'Clang 99'"), std::string::npos) << said;
  EXPECT_NE(said.find("its physics was not said"), std::string::npos) << said;
  EXPECT_EQ(said.find("commit"), std::string::npos) << said;
}

// A completed mission's new best keeps the run's recording beside its ghost: it ends with
// the frame the mission was completed in, and replays to the state it recorded.
TEST_F(ReplayFiles, APersonalBestsRecordingReplaysToItsEnd) {
  const BinaryRun run =
      run_binary("--headless --autopilot --seed 3 --seconds 90 --data-dir " + (dir / "data").string());
  ASSERT_EQ(run.status, 0) << run.output;
  std::vector<fs::path> bests;
  for (const auto& e : fs::directory_iterator(dir / "data" / "replays"))
    if (e.path().filename().string().starts_with("best-fire-1-")) bests.push_back(e.path());
  ASSERT_EQ(bests.size(), 1u);
  const BinaryRun replayed = run_binary("--headless --replay " + bests[0].string() + " --verify");
  EXPECT_EQ(replayed.status, 0) << replayed.output;
  EXPECT_NE(replayed.output.find("The replay matches the recording"), std::string::npos) << replayed.output;
}

// A run that draws (a window, or a screenshot off-screen) dresses its scenes with models,
// objects a headless run never makes: its replay reads them too, or it would part from the
// recording as soon as the menu is built.
TEST_F(ReplayFiles, ARunThatDrewReplaysWithItsModels) {
  const fs::path rec = dir / "drew.dmr";
  const BinaryRun drew =
      run_binary("--headless --seconds 8 --data-dir " + (dir / "data").string() + " --screenshot " +
                 (dir / "shot.png").string() + " --at 7 --record " + rec.string());
  ASSERT_EQ(drew.status, 0) << drew.output;
  const BinaryRun replayed = run_binary("--headless --replay " + rec.string() + " --verify");
  EXPECT_EQ(replayed.status, 0) << replayed.output;
  EXPECT_NE(replayed.output.find("The replay matches the recording"), std::string::npos) << replayed.output;
}

}  // namespace
