#include "app/options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/run.h"
#include "content/scenes.h"
#include "tests/engine/store/scratch_dir.h"
#include "tests/support/harness.h"

namespace {

TEST(Options, ParsesTheHeadlessRunOptions) {
  const auto p =
      app::parse_options({"--headless", "--seconds", "12.5", "--step", "0.02", "--seed", "42", "--data-dir",
                          "/tmp/x", "--log", "/tmp/l", "--ads", "nofill", "--window", "800x600"});
  ASSERT_FALSE(p.exit_now) << p.message;
  EXPECT_TRUE(p.options.headless);
  // Compared exactly, not within a tolerance: the parsed text has to round to the same double as
  // the literal does.
  EXPECT_EQ(p.options.seconds, 12.5);
  EXPECT_EQ(p.options.step, 0.02);
  EXPECT_EQ(p.options.seed, 42u);
  EXPECT_EQ(p.options.data_dir, "/tmp/x");
  EXPECT_FALSE(p.options.ads_fill);
  EXPECT_EQ(p.options.window_width, 800);
  EXPECT_EQ(p.options.window_height, 600);
  EXPECT_EQ(p.options.fps_cap, -1);  // the display's rate unless told
  for (const auto& [arg, cap] :
       std::vector<std::pair<std::string, int>>{{"0", 0}, {"30", 30}, {"144", 144}}) {
    const auto c = app::parse_options({"--fps-cap", arg});
    ASSERT_FALSE(c.exit_now) << c.message;
    // 0 is a cap of its own and must stay distinct from -1, which means that no --fps-cap was
    // given.
    EXPECT_EQ(c.options.fps_cap, cap);
  }
  // What the command line names is marked, so settings.toml leaves it alone.
  EXPECT_FALSE(p.quality_given || p.camera_shake_given);
  const auto q = app::parse_options({"--quality", "low", "--no-camera-shake"});
  EXPECT_TRUE(q.quality_given && q.camera_shake_given);
  EXPECT_EQ(q.presentation.quality, eng::Quality::Low);
  EXPECT_EQ(q.presentation.camera_shake, 0);
}

TEST(Options, BadCommandLinesExitWithStatusTwoAndSaySo) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--seconds", "-3"},
      {"--seconds", "abc"},
      {"--step", "5"},
      {"--ads", "maybe"},
      {"--window", "big"},
      {"--window", "10x10"},
      {"--script", "/nonexistent/script.txt"},
      {"stray"},
      {"--log-level", "loud"},
      // Not finite, or beyond what the clock can hold: each would hang or overflow.
      {"--step", "nan"},
      {"--step", "inf"},
      {"--seconds", "nan"},
      {"--seconds", "inf"},
      {"--seconds", "1e19"},
      {"--seconds", "0"},
      {"--ad-latency", "nan"},
      {"--ad-seconds", "nan"},
      {"--at", "nan"},
      {"--at", "-1"},
      {"--at", "1e19"},
      // A screenshot at or after the end of the run can never be taken.
      {"--at", "5", "--screenshot", "/tmp/x.png", "--seconds", "5"},
      {"--fps-cap", "-1"},
      {"--fps-cap", "fast"},
      {"--fps-cap", "5000"},
  };
  // Only args[0] is looked for in the message, so a case with several options has to begin with
  // the one the complaint names: the screenshot case starts with --at, not --seconds.
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const auto p = app::parse_options(args);
    // ASSERT rather than EXPECT, because the next line dereferences the optional; a command line
    // wrongly accepted ends the whole test here, and the trace above tells which one it was.
    ASSERT_TRUE(p.exit_now);
    EXPECT_EQ(*p.exit_now, 2);
    EXPECT_NE(p.message.find("drift-missions:"), std::string::npos) << p.message;
    EXPECT_NE(p.message.find(args[0]), std::string::npos) << "names the option: " << p.message;
  }
  // Help takes the same early exit as an error does, but with status 0, so a caller has to look at
  // the value and not just at whether exit_now is set.
  const auto help = app::parse_options({"--help"});
  ASSERT_TRUE(help.exit_now);
  EXPECT_EQ(*help.exit_now, 0);
  EXPECT_NE(help.message.find("--headless"), std::string::npos);
}

// Runs the game binary with its run logs kept out of the user's state directory; returns
// its exit status and what it printed.
int run(const std::string& args, std::string& out, bool whole_command = false) {
  // One state folder for every run of this process, removed when the process ends.
  static const test::ScratchDir state_dir;
  const std::string state = state_dir.path().string();
  const std::string cmd = "XDG_STATE_HOME=" + state + " " +
                          (whole_command ? args : std::string(DM_BINARY) + " " + args) + " 2>&1";
  FILE* f = popen(cmd.c_str(), "r");
  out.clear();
  char buf[512];
  while (std::fgets(buf, sizeof buf, f)) out += buf;
  const int st = pclose(f);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Gives each test a directory named after the process and the test, so tests running at the same
// time in other processes do not share a progress store or its lock.
class AppRun : public testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("dm-app-run-" + std::to_string(::getpid()) + "-" +
           testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process that died before TearDown can leave a folder behind and its id can come round
    // again; old progress there would change what the test sees.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(AppRun, ScriptedHeadlessRunStoresWhatItPlayedAndPrefsPrintsItSorted) {
  // The stream is a temporary, closed at the end of the statement, so the script is completely on
  // disk before the child process opens it. A named stream would need a scope or a close.
  std::ofstream(dir / "play.txt") << "6.5 click PlayBtn\n8 click SelectCar\n15 quit\n";
  std::string out;
  // The script's quit at 15 s ends the run, which has no --seconds. A failure stops the test here,
  // as the second run only prints what this one stored.
  ASSERT_EQ(
      run("--headless --data-dir " + (dir / "data").string() + " --script " + (dir / "play.txt").string(),
          out),
      0)
      << out;
  ASSERT_EQ(run("--prefs --data-dir " + (dir / "data").string(), out), 0) << out;
  // The menu owns vehicle 0 from its first start and the garage stored the choice.
  EXPECT_NE(out.find("Car0=1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("SelectedCar=0\n"), std::string::npos) << out;
  EXPECT_LT(out.find("Car0=1"), out.find("SelectedCar=0"));  // sorted by key
}

TEST_F(AppRun, AScreenshotThatIsNeverTakenFailsTheRun) {
  // The script quits before the screenshot's time comes.
  std::ofstream(dir / "quit.txt") << "1 quit\n";
  std::string out;
  // Quitting at 1 s leaves the shot due at 3 s undone. The script itself is valid, so the status
  // is 1 and not the 2 of a refused command line.
  EXPECT_EQ(run("--headless --data-dir " + (dir / "data").string() + " --script " +
                    (dir / "quit.txt").string() + " --screenshot " + (dir / "shot.png").string() + " --at 3",
                out),
            1)
      << out;
  EXPECT_NE(out.find("no screenshot was taken"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(dir / "shot.png"));
}

TEST_F(AppRun, PrefsOfProgressThatCannotBeReadFailsAndSaysWhy) {
  std::filesystem::create_directories(dir / "data");
  ASSERT_EQ(mkfifo((dir / "data" / "progress.db").c_str(), 0600), 0);
  std::string out;
  // Before, this start waited for a writer to the FIFO forever.
  EXPECT_EQ(run("timeout 20 " + std::string(DM_BINARY) + " --prefs --data-dir " + (dir / "data").string(),
                out, true),
            1)
      << out;
  EXPECT_NE(out.find("a FIFO, not a regular file"), std::string::npos) << out;
}

TEST_F(AppRun, AMalformedScriptStopsTheRunBeforeTheFirstFrame) {
  std::ofstream(dir / "bad.txt") << "1 click PlayBtn\n2 jump\n";
  std::string out;
  EXPECT_EQ(
      run("--headless --data-dir " + (dir / "data").string() + " --script " + (dir / "bad.txt").string(),
          out),
      2);
  EXPECT_NE(out.find("line 2: unknown command 'jump'"), std::string::npos) << out;
  // Nothing ran: the store holds no key.
  ASSERT_EQ(run("--prefs --data-dir " + (dir / "data").string(), out), 0);
  // Stored values are printed as key=value lines, so output without an equals sign means an empty
  // store.
  EXPECT_EQ(out.find('='), std::string::npos) << out;
}

// What is no script stops the run at once with status 2 and the file's name: before, a FIFO
// hung the start and /dev/zero was read to 4 GB and then played as an empty script.
TEST_F(AppRun, AScriptThatIsNoFileStopsTheRunAtOnce) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const std::string& script : {std::string("/dev/zero"), (dir / "fifo").string()}) {
    std::string out;
    EXPECT_EQ(
        run("--headless --seconds 30 --data-dir " + (dir / "data").string() + " --script " + script, out), 2)
        << script << ": " << out;
    EXPECT_NE(out.find("cannot read script " + script + ": "), std::string::npos) << out;
    EXPECT_NE(out.find("not a regular file"), std::string::npos) << out;
  }
}

// Special files where the game's optional files go are reported and skipped: the run plays.
TEST_F(AppRun, SpecialFilesInPlaceOfSettingsAndGhostsAreSkippedAndPlayGoesOn) {
  const auto data = dir / "data";
  std::filesystem::create_directories(data / "replays" / "ghosts");
  for (const char* level : {"fire-1", "fire-2", "fire-3", "power-1", "sphere-1"})
    std::filesystem::create_directory(data / "replays" / "ghosts" / (std::string(level) + ".ghost"));
  ASSERT_EQ(::mkfifo((dir / "settings.toml").c_str(), 0600), 0);
  std::string out;
  EXPECT_EQ(run("--headless --autopilot --seconds 150 --data-dir " + data.string() + " --settings " +
                    (dir / "settings.toml").string(),
                out),
            0)
      << out;
  EXPECT_NE(out.find("settings.toml: a FIFO, not a regular file"), std::string::npos) << out;
  EXPECT_NE(out.find("Ghost not loaded: " + (data / "replays" / "ghosts").string()), std::string::npos)
      << out;
}

TEST_F(AppRun, ASecondCopyOnTheSameDataDirectoryIsRefused) {
  std::string out;
  const std::string data = (dir / "data").string();
  // The first copy plays a day of simulated time in the background: long enough to hold the
  // lock while the second one starts; it is killed afterwards.
  const std::string first = "XDG_STATE_HOME=" + (dir / "state").string() + " " + std::string(DM_BINARY) +
                            " --headless --seconds 86400 --data-dir " + data + " >/dev/null 2>&1 & echo $!";
  // The shell puts the game in the background, prints its process id and ends, so pclose returns
  // at once. The game's own output goes to /dev/null: once this pipe is closed, writing to it
  // would raise SIGPIPE and could end the copy that is meant to hold the lock.
  FILE* f = popen(first.c_str(), "r");
  char pid[32] = {0};
  ASSERT_TRUE(std::fgets(pid, sizeof pid, f));
  pclose(f);
  // Give it a moment to take the lock.
  for (int i = 0; i < 50 && !std::filesystem::exists(dir / "data" / "progress.lock"); ++i) usleep(20000);
  // The loop above waits at most 50 times 20 ms, one second, for the lock file to appear. A file
  // can exist shortly before it is locked, hence another 100 ms.
  usleep(100000);
  const int status = run("--headless --seconds 1 --data-dir " + data, out);
  std::system(("kill " + std::string(pid) + " 2>/dev/null").c_str());
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("already running"), std::string::npos) << out;
}

TEST_F(AppRun, BadDataStopsTheGameBeforeTheFirstSceneWithFileLineAndFault) {
  const auto data = dir / "gamedata";
  std::filesystem::copy(std::filesystem::path(DM_SOURCE_DIR) / "data", data,
                        std::filesystem::copy_options::recursive);
  { std::ofstream(data / "vehicles.toml", std::ios::app) << "\n[[vehicle]]\nname = \"Extra\"\ncolour = 3\n"; }
  std::string out;
  // The added vehicle breaks the required count of 15. DM_DATA_DIR has to stand before the
  // program, so the command is passed whole.
  EXPECT_EQ(run("DM_DATA_DIR=" + data.string() + " " + std::string(DM_BINARY) +
                    " --headless --seconds 1 --data-dir " + (dir / "p").string(),
                out, true),
            2);
  EXPECT_NE(out.find((data / "vehicles.toml").string() + " line "), std::string::npos) << out;
  EXPECT_NE(out.find("exactly 15 vehicles"), std::string::npos) << out;
  // vehicles.toml still holds the extra vehicle, so the missing file has to be reported although
  // another file is at fault too.
  std::filesystem::remove(data / "gameplay.toml");
  EXPECT_EQ(run("DM_DATA_DIR=" + data.string() + " " + std::string(DM_BINARY) +
                    " --headless --seconds 1 --data-dir " + (dir / "p").string(),
                out, true),
            2);
  EXPECT_NE(out.find("gameplay.toml: data file is missing"), std::string::npos) << out;
}

TEST_F(AppRun, DataRootOptionChoosesTheFolderOfTheDataFiles) {
  const auto data = dir / "mods";
  std::filesystem::create_directories(data);
  // copy_file takes regular files only: a folder put into the source's data would make this loop
  // throw, where the recursive copy of the test above would follow it.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(DM_SOURCE_DIR) / "data"))
    std::filesystem::copy_file(entry.path(), data / entry.path().filename());
  std::ofstream(data / "vehicles.toml", std::ios::app) << "\n[[vehicle]]\nname = \"Extra\"\ncolour = 3\n";
  std::string out;
  // The edited copy is read instead of the shipped files.
  EXPECT_EQ(
      run("--headless --seconds 1 --data-root " + data.string() + " --data-dir " + (dir / "p").string(), out),
      2);
  EXPECT_NE(out.find((data / "vehicles.toml").string() + " line "), std::string::npos) << out;
  // A data root that does not exist is refused with status 2; the game must not fall back to the
  // shipped files, which would hide a mistyped path.
  EXPECT_EQ(run("--headless --seconds 1 --data-root " + (dir / "none").string(), out), 2);
  EXPECT_NE(out.find("drift-missions: --data-root " + (dir / "none").string() + " is not a folder"),
            std::string::npos)
      << out;
}

TEST_F(AppRun, TheLogFileHoldsOnlyTheLastRun) {
  const auto log = dir / "run.log";
  // Left there so that a log opened for appending is caught: the old line must be gone after the
  // run, and the new text must not be empty.
  std::ofstream(log) << "a line of an older run\n";
  std::string out;
  ASSERT_EQ(
      run("--headless --seconds 2 --data-dir " + (dir / "data").string() + " --log " + log.string(), out), 0)
      << out;
  std::ifstream in(log);
  // The extra parentheses around the first iterator keep this from being read as the declaration
  // of a function.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("older run"), std::string::npos) << text;
  EXPECT_FALSE(text.empty()) << "this run's lines are there";
}

// Log lines are the game's text alone: two headless runs of the same seed write the same
// bytes on stderr, and the --log file holds the same lines.
TEST_F(AppRun, TheSameSeedWritesTheSameLogBytesOnStderrAndInTheLogFile) {
  std::string runs[2], files[2];
  for (int i = 0; i < 2; ++i) {
    const auto data = dir / "data";
    const auto log = dir / "run.log";
    std::filesystem::remove_all(data);
    // stderr alone: stdout goes nowhere.
    const std::string cmd = "sh -c '" + std::string(DM_BINARY) +
                            " --headless --autopilot --seed 3 --seconds 60 --data-dir " + data.string() +
                            " --log " + log.string() + " 2>&1 >/dev/null'";
    ASSERT_EQ(run(cmd, runs[i], true), 0) << runs[i];
    std::ifstream in(log);
    files[i].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_FALSE(runs[0].empty());
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_EQ(runs[0], files[0]) << "stderr and the log file hold the same plain lines";
  EXPECT_EQ(files[0], files[1]);
  for (const char* prefix : {"[info]", "[warning]", "[error]", "[20"})
    EXPECT_EQ(runs[0].find(prefix), std::string::npos) << prefix << " in:\n" << runs[0];
}

// --fps draws its overlay in every scene: the splash, the menu and the gameplay scene.
TEST(RunOverlays, TheFrameTimeOverlayShowsInEveryScene) {
  test::Harness h;
  content::add_scenes(h.game());
  h.game().load_scene_now(0);
  eng::LaunchOptions options;
  options.show_fps = true;
  app::add_run_overlays(h.game(), options);
  // Looks for the end of the overlay's text among the current labels, so a change to its wording
  // has to be made here as well. The labels are those of the frames stepped last.
  auto overlayShown = [&] {
    for (const eng::GuiLabel& l : h.game().gui().labels())
      if (l.text.find(" fps)") != std::string::npos) return true;
    return false;
  };
  for (const char* scene : {content::kBootScene, content::kMenuScene, content::kGameplayScene}) {
    // The scene loaded at the start is not loaded a second time if it is the one asked for; the
    // others are reached directly, without playing through the menu.
    if (h.scene().name() != scene) h.game().load_scene_now(h.game().scene_index(scene));
    h.step(2);
    EXPECT_TRUE(overlayShown()) << scene;
  }
  options.show_fps = false;
  test::Harness plain;
  content::add_scenes(plain.game());
  plain.game().load_scene_now(0);
  app::add_run_overlays(plain.game(), options);
  plain.step(2);
  // Stricter than overlayShown: it counts on the first scene showing no label of its own in its
  // first two frames.
  EXPECT_TRUE(plain.game().gui().labels().empty()) << "no overlay without --fps";
}

TEST_F(AppRun, ABrokenModelStopsADrawingRunBeforeTheFirstSceneAndHeadlessReadsNone) {
  const auto data = dir / "gamedata";
  std::filesystem::copy(std::filesystem::path(DM_SOURCE_DIR) / "data", data,
                        std::filesystem::copy_options::recursive);
  // The models are kept under assets in the source but looked for in the models folder of the data
  // directory, so they are copied in beside the data files.
  std::filesystem::copy(std::filesystem::path(DM_SOURCE_DIR) / "assets/models", data / "models");
  std::filesystem::resize_file(data / "models" / "vehicle_04.glb", 100);  // cut short
  // Unsetting the display variables makes the result the same on a desktop and on a machine
  // without a screen.
  const std::string env =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DM_DATA_DIR=" + data.string() + " ";
  const std::string args = " --seconds 1 --data-dir " + (dir / "p").string();
  std::string out;
  // Without a display the run would fall back to the headless demo; it never gets there.
  EXPECT_EQ(run(env + DM_BINARY + args, out, true), 2) << out;
  EXPECT_NE(out.find((data / "models" / "vehicle_04.glb").string() + ": "), std::string::npos) << out;
  EXPECT_EQ(out.find("running the headless demo"), std::string::npos) << out;
  // The cut model is still in place, so status 0 shows that a headless run does not depend on it.
  EXPECT_EQ(run(env + DM_BINARY + " --headless" + args, out, true), 0) << out;
  // vehicle_04.glb stays cut short, so the missing wheel has to be named even though another model
  // is broken as well.
  std::filesystem::remove(data / "models" / "wheel.glb");
  EXPECT_EQ(run(env + DM_BINARY + args, out, true), 2) << out;
  EXPECT_NE(out.find("wheel.glb: model file not found"), std::string::npos) << out;
}

}  // namespace

namespace {

TEST_F(AppRun, ABadSettingsFileIsToldLineByLineAndTheGameRunsOn) {
  const auto settings = dir / "settings.toml";
  std::ofstream(settings) << "[audio]\nmaster_volume = 7\n[display]\nwindow_mode = \"huge\"\n";
  std::string out;
  EXPECT_EQ(
      run("--headless --seconds 1 --data-dir " + (dir / "data").string() + " --settings " + settings.string(),
          out),
      0)
      << out;
  EXPECT_NE(out.find(settings.string() + ":2: audio.master_volume = 7 is not a number from 0 to 1; using 1"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(settings.string() + ":4: display.window_mode"), std::string::npos) << out;
  // Reading never rewrites the player's file.
  std::ifstream in(settings);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "[audio]");
  // And the option is part of the command line.
  const auto p = app::parse_options({"--settings", settings.string(), "--fullscreen"});
  EXPECT_EQ(p.options.settings_file, settings.string());
  // Set by --fullscreen and left false by a command line that says nothing of the window.
  EXPECT_TRUE(p.options.window_set);
  EXPECT_FALSE(app::parse_options({"--headless"}).options.window_set);
}

}  // namespace
