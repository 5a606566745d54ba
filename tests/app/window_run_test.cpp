#include "app/window_run.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/replay_run.h"
#include "content/features/replay_menu.h"
#include "engine/fx/quality.h"
#include "engine/platform/game_models.h"
#include "engine/platform/user_settings.h"
#include "engine/render/pixels.h"
#include "engine/store/store.h"
#include "engine/ui/widgets.h"
#include "tests/engine/store/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// `status` is the exit code, or -1 when the command could not be started or did not exit normally.
struct RunResult {
  int status;
  std::string output;  // stdout and stderr together
};

// Each run stores its progress in a directory of its own: runs in parallel would otherwise
// be refused as a second copy of the game.
RunResult run_binary(const std::string& env, const std::string& args) {
  // The process id separates test processes running side by side and the counter separates runs
  // within one process, giving names such as dm_window_run_4242_1.
  static int run = 0;
  const fs::path data =
      fs::temp_directory_path() / ("dm_window_run_" + std::to_string(getpid()) + "_" + std::to_string(++run));
  // `env` goes in front as a command prefix, so the changed variables reach only the child and not
  // this process.
  const std::string cmd = env + " " + DM_BINARY + " --data-dir " + data.string() + " " + args + " 2>&1";
  RunResult r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  // Output lines longer than the buffer arrive in pieces and are joined again by the append.
  // Reading goes on to the end of the output before pclose waits for the child.
  std::array<char, 512> buf{};
  while (fgets(buf.data(), buf.size(), p)) r.output += buf.data();
  // pclose returns a wait status, not the exit code, so it has to be unpacked first.
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // With an error code remove_all does not throw, so a failed clean-up cannot fail the test.
  std::error_code ec;
  fs::remove_all(data, ec);
  return r;
}

// The runs' logs go to one state folder of this process, removed when it ends.
std::string run_state_dir() {
  static const test::ScratchDir dir;
  return dir.path().string();
}

std::string quiet_env() {
  return "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_STATE_HOME=" + run_state_dir();
}

TEST(AppWindowRun, WithoutADisplayItSaysSoAndRunsHeadless) {
  const RunResult r = run_binary(quiet_env(), "--seconds 0.2");
  EXPECT_EQ(r.status, 0) << r.output;
  std::size_t lines = 0, pos = 0;
  while ((pos = r.output.find("no display", pos)) != std::string::npos) ++lines, ++pos;
  EXPECT_EQ(lines, 1u) << r.output;
  EXPECT_NE(r.output.find("running the headless demo instead"), std::string::npos) << r.output;
}

TEST(AppWindowRun, AnUnreachableDisplayIsNoDisplay) {
  // Display numbers this high are never served here. With a display named and no session
  // bus, D-Bus (started by SDL) forks to launch a bus while the models are read on their
  // thread; under AddressSanitizer that child can inherit the allocator's lock held and spin
  // forever. A bus address that leads nowhere keeps D-Bus from launching one.
  const RunResult r = run_binary(
      "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:987 "
      "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/dm-no-bus XDG_STATE_HOME=" +
          run_state_dir(),
      "--seconds 0.2");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("running the headless demo instead"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Window "), std::string::npos) << "no window was claimed: " << r.output;
}

// The demo scene's frame at 2 s, drawn off-screen headless: the sky, the road, the car and
// the speed panel are where a player sees them.
TEST(AppWindowRun, HeadlessScreenshotOfTheDemo) {
  const fs::path png = fs::temp_directory_path() / ("dm_demo_" + std::to_string(getpid()) + ".png");
  fs::remove(png);
  const RunResult r =
      run_binary(quiet_env(), "--headless --scene demo --screenshot " + png.string() + " --at 2");
  ASSERT_EQ(r.status, 0) << r.output;
  std::string error;
  const eng::Pixels p = eng::read_png(png, error);
  ASSERT_FALSE(p.empty()) << error;
  ASSERT_EQ(p.width, 1280);
  ASSERT_EQ(p.height, 720);
  auto rgb = [&](int x, int y) {
    const std::uint32_t v = p.at(x, y);
    return std::array<int, 3>{static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 255),
                              static_cast<int>((v >> 8) & 255)};
  };
  const auto sky = rgb(640, 40);
  EXPECT_GT(sky[2], sky[0] + 40) << "blue sky above";
  const auto road = rgb(400, 690);
  EXPECT_NEAR(road[0], road[1], 20) << "grey asphalt below";
  EXPECT_NEAR(road[1], road[2], 25);
  const auto car = rgb(640, 500);
  EXPECT_GT(car[0], car[1] + 40) << "the red car in the middle";
  const auto panel = rgb(1050, 680);
  EXPECT_LT(panel[0] + panel[1] + panel[2], 150) << "the dark speed panel at the bottom right";
  fs::remove(png);
}

// The run learns that the screenshot was written from the frame that wrote it, not from a
// log line the level may drop: every level ends the run with the picture and status 0.
TEST(AppWindowRun, AScreenshotSucceedsAtEveryLogLevel) {
  for (const char* level : {"debug", "info", "warning", "error"}) {
    const fs::path png =
        fs::temp_directory_path() / ("dm_shot_" + std::to_string(getpid()) + "_" + level + ".png");
    fs::remove(png);
    const RunResult r = run_binary(quiet_env(), "--headless --scene demo --log-level " + std::string(level) +
                                                    " --screenshot " + png.string() + " --at 0.1");
    EXPECT_EQ(r.status, 0) << level << ": " << r.output;
    EXPECT_EQ(r.output.find("no screenshot was taken"), std::string::npos) << level << ": " << r.output;
    std::string error;
    EXPECT_FALSE(eng::read_png(png, error).empty()) << level << ": " << error;
    fs::remove(png);
  }
}

TEST(AppWindowRun, ScreenshotToAnUnwritablePathFails) {
  const RunResult r =
      run_binary(quiet_env(), "--headless --scene demo --screenshot /nonexistent/x.png --at 0.1");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("/nonexistent/x.png"), std::string::npos) << r.output;
}

// In a window (SDL's offscreen driver): losing focus mid-mission presses the pause button;
// the window's close ends the run cleanly.
class AppWindowEvents : public ::testing::Test {
 protected:
  // The drivers must be chosen before run_frames brings up SDL, and the scene is loaded at once so
  // that the first frame already has the pause button.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    game_ = std::make_unique<eng::GameWithModels>(store_);
    game_->log().set_echo(false);
    game_->load_scene_now("Mission", [this](eng::Scene& s) {
      auto& canvas = s.create("Canvas");
      canvas.add<eng::Canvas>();
      auto& pause = s.create("PGame", &canvas);
      pause.add<eng::RectTransform>();
      auto& button = pause.add<eng::Button>();
      button.pause_control = true;
      button.on_click.add([this] { ++pauses_; });
    });
    // Ends a run in which nothing asks to quit; tests that end the run themselves raise it.
    opt_.seconds = 1.0;
  }
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
  // Meant for the frame hook, when the run is already handling events. SDL_PushEvent copies the
  // event into its queue, so a local one will do.
  static void push_window_event(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
  }
  // Handed to game_ in SetUp; declared before it, so it is destroyed after it.
  eng::MemoryStore store_;
  std::unique_ptr<eng::Game> game_;
  eng::LaunchOptions opt_;
  int pauses_ = 0;
};

TEST_F(AppWindowEvents, FocusLossPausesTheMission) {
  int frames = 0;
  const int status = app::run_frames(*game_, opt_, [&](eng::Game&, eng::Nanos) {
    if (++frames == 3) push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  });

  EXPECT_EQ(status, 0);
  EXPECT_EQ(pauses_, 1);
  // Frames keep coming after the event: losing the focus pauses the mission but does not end the
  // run.
  EXPECT_GT(frames, 3);
}

TEST_F(AppWindowEvents, NoPauseOutsideAMission) {
  // The scene and event are the same as in the test above; only the time scale differs, and it
  // alone must hold back the press.
  game_->clock().set_time_scale(0.0001f);  // already paused: the menu is up
  int frames = 0;
  app::run_frames(*game_, opt_, [&](eng::Game&, eng::Nanos) {
    if (++frames == 3) push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  });
  EXPECT_EQ(pauses_, 0);
}

// What a run does at its end (its recording's last save) hangs on run_over, not on
// run_frames returning: in the browser it never returns. It comes once, after the last
// frame, however the run ends, headless or in a window. quit_at: the script's quit at that
// frame; 0 lets the --seconds limit end the run.
void expect_end_told_once(eng::Game& game, eng::LaunchOptions& opt, int quit_at) {
  opt.seconds = quit_at ? 30.0 : 0.2;
  std::vector<std::string> told;
  app::FrameHooks hooks;
  hooks.frame_done = [&](eng::Game&) { told.emplace_back("frame"); };
  hooks.run_over = [&](eng::Game&) { told.emplace_back("over"); };
  int frames = 0;
  app::run_frames(
      game, opt,
      [&](eng::Game& g, eng::Nanos) {
        if (++frames == quit_at) g.request_quit(0);
      },
      hooks);
  ASSERT_GE(told.size(), 2u);
  EXPECT_EQ(told.back(), "over");
  EXPECT_EQ(std::count(told.begin(), told.end(), "over"), 1);
  EXPECT_EQ(static_cast<int>(told.size()) - 1, frames) << "every frame told before the end";
  if (quit_at) {
    EXPECT_EQ(frames, quit_at);
  }
}

TEST_F(AppWindowEvents, AWindowRunsEndIsToldOnceAfterItsLastFrame) { expect_end_told_once(*game_, opt_, 4); }
TEST_F(AppWindowEvents, AWindowRunsTimeLimitIsToldOnceAfterItsLastFrame) {
  expect_end_told_once(*game_, opt_, 0);
}
TEST_F(AppWindowEvents, AHeadlessRunsEndIsToldOnceAfterItsLastFrame) {
  opt_.headless = true;
  expect_end_told_once(*game_, opt_, 4);
}
TEST_F(AppWindowEvents, AHeadlessRunsTimeLimitIsToldOnceAfterItsLastFrame) {
  opt_.headless = true;
  expect_end_told_once(*game_, opt_, 0);
}

TEST_F(AppWindowEvents, CloseEndsTheRunCleanly) {
  // Far above the 10 seconds allowed below, so a quick return proves that the close event ended
  // the run and not the time limit.
  opt_.seconds = 30.0;
  int frames = 0;
  const auto start = std::chrono::steady_clock::now();
  const int status = app::run_frames(*game_, opt_, [&](eng::Game&, eng::Nanos) {
    if (++frames == 2) push_window_event(SDL_WINDOWEVENT_CLOSE);
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(game_->quit_requested());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(AppWindowEvents, WindowRowsActAtOnceAndTheQualityAtTheNextScene) {
  // set_service hands back a reference to the stored object, which lets the frame hook change the
  // same settings that the run reads.
  auto& settings = game_->set_service(std::make_unique<eng::UserSettings>());
  game_->set_service(std::make_unique<eng::PresentationSettings>());
  std::vector<std::string> lines;
  game_->log().set_level(eng::LogLevel::Debug);
  game_->log().add_sink([&lines](std::string_view line) { lines.emplace_back(line); });
  // Registered by name up front, because the hook loads it by that name during the run.
  game_->add_scene("Next", [](eng::Scene&) {});
  opt_.seconds = 30.0;
  // The hook works as a timeline: frame 3 changes the settings, frame 6 reads the size and asks
  // for the next scene, frame 9 quits. The frames between give each change time to take effect.
  int frames = 0, width_after = 0, height_after = 0;
  app::run_frames(*game_, opt_, [&](eng::Game& g, eng::Nanos) {
    ++frames;
    if (frames == 3) {
      // What the options screen's resolution and quality rows do.
      settings.window_width = 1600;
      settings.window_height = 900;
      g.find_service<eng::PresentationSettings>()->quality = eng::Quality::Low;
    }
    if (frames == 6) {
      width_after = g.gui().screen_width();
      height_after = g.gui().screen_height();
      g.load_scene("Next");
    }
    if (frames == 9) g.request_quit(0);
  });
  EXPECT_EQ(width_after, 1600);
  EXPECT_EQ(height_after, 900);
  // Matches a whole log line, not a part of one, so the wording in the checks below must be exact.
  const auto logged = [&lines](std::string_view want) {
    return std::find(lines.begin(), lines.end(), want) != lines.end();
  };
  EXPECT_TRUE(logged("Display windowed 1600x900, vsync"));
  EXPECT_TRUE(logged("Quality low")) << "the next scene is drawn at the new quality";
}

// Frames that take the window for a while (the replay menu's watch): the game's own frames
// wait until the last of them, then go on, and the time watched is no frame of the game.
TEST_F(AppWindowEvents, AWatchHasTheWindowUntilItsLastFrameThenTheGameGoesOn) {
  struct Watch final : eng::FrameLoop {
    explicit Watch(std::vector<int>& log) : log(log) {}
    bool frame() override {
      log.push_back(-1);
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      return --left > 0;
    }
    std::vector<int>& log;
    int left = 4;
  };
  opt_.seconds = 30.0;
  std::vector<int> log;  // game frames by number, watch frames as -1
  int frames = 0, asked = 0;
  eng::Nanos watch_began = 0, after_watch = 0;
  app::FrameHooks hooks;
  hooks.watch = [&](eng::Window&, eng::Renderer&, eng::SdlInput&) -> std::unique_ptr<eng::FrameLoop> {
    ++asked;
    if (frames != 3) return nullptr;
    watch_began = game_->clock().real_ns();
    return std::make_unique<Watch>(log);
  };
  app::run_frames(
      *game_, opt_,
      [&](eng::Game& g, eng::Nanos) {
        log.push_back(++frames);
        if (frames == 5) after_watch = g.clock().real_ns();
        if (frames == 6) g.request_quit(0);
      },
      hooks);
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3, -1, -1, -1, -1, 4, 5, 6}));
  EXPECT_EQ(asked, 6) << "asked after each of the game's frames";
  // Frame 4 follows the watch's 160 ms at once: a leap would have been the 100 ms cap.
  EXPECT_LT(after_watch - watch_began, 50'000'000);
}

// WATCH in the replay menu: the recording plays in the game's window, silently for the game
// watched from, and Escape gives the window back with the game's volume and no key held.
TEST_F(AppWindowEvents, AReplayWatchedFromTheMenuGivesTheWindowBackOnEscape) {
  auto& library = game_->set_service(std::make_unique<content::ReplayLibrary>());
  library.pending =
      content::ReplayLibrary::Watch{fs::path(DM_SOURCE_DIR) / "tests/golden/mission-complete.dmr"};
  std::vector<std::string> lines;
  game_->log().add_sink([&lines](std::string_view line) { lines.emplace_back(line); });
  game_->audio().set_volume(0.6f);
  opt_.seconds = 30.0;
  app::FrameHooks hooks;
  hooks.watch = app::watch_from_library(*game_);
  int frames = 0;
  bool held_after = true;
  app::run_frames(
      *game_, opt_,
      [&](eng::Game& g, eng::Nanos) {
        if (++frames == 1) {
          g.input().press(eng::Key::W);
          // Waits in the queue for the watch's first frame.
          SDL_Event escape{};
          escape.type = SDL_KEYDOWN;
          escape.key.keysym.sym = SDLK_ESCAPE;
          escape.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
          SDL_PushEvent(&escape);
        }
        if (frames == 2) {
          held_after = g.input().key_held(eng::Key::W);
          g.request_quit(0);
        }
      },
      hooks);
  EXPECT_EQ(frames, 2);
  EXPECT_FALSE(library.pending);
  EXPECT_FALSE(held_after) << "a key held when the watch began was let go";
  EXPECT_FLOAT_EQ(game_->audio().volume(), 0.6f);
  for (const std::string& line : lines) EXPECT_EQ(line.find("Cannot replay"), std::string::npos) << line;
}

}  // namespace
