#pragma once
// How the frames of a run are driven: in a window (SDL2 + OpenGL, real time, sound, every
// input device), or headless (fixed step, no device), with a screenshot rendered off-screen
// when one is asked for. With no display the window run says so in one line and runs the
// headless demo instead: the autopilot playing, paced to real time.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/frame_loop.h"
#include "engine/core/game.h"
#include "engine/platform/launch_options.h"

namespace eng {
class Window;
class Renderer;
class SdlInput;
}  // namespace eng

namespace app {

// Script input, called in the input step after the devices, with the real time the frame
// about to run will add (the fixed step headless, the last frame's length in a window).
using ScriptPoll = std::function<void(eng::Game&, eng::Nanos frame_delta)>;

// Where a recording taps the run loops; any hook may be empty.
struct FrameHooks {
  // Once per frame, right after the frame's input step (devices, then the script).
  std::function<void(eng::Game&)> input_read;
  // After each frame has run.
  std::function<void(eng::Game&)> frame_done;
  // Once, when the run is over (after its last frame_done): the place for what a run does
  // at its end, since in the browser run_frames parks and never returns to its caller.
  std::function<void(eng::Game&)> run_over;
  // In a window, after each frame: frames that take the window for a while (the replay
  // menu's watch), or null. The game's own frames wait meanwhile and go on after the last.
  using Watch =
      std::function<std::unique_ptr<eng::FrameLoop>(eng::Window&, eng::Renderer&, eng::SdlInput& devices)>;
  Watch watch;
  // The frame that wrote --screenshot's file, with its path: the run learns the outcome
  // here, whatever the log level lets through.
  std::function<void(const std::string& path)> screenshot_written;
};

// Runs frames until the game quits, the --seconds limit or the screenshot; returns the exit
// status. Runs headless when options.headless or when no window can be opened. Either way
// the run is a FrameLoop, one frame a call, driven by the desktop's main loop.
int run_frames(eng::Game& game, const eng::LaunchOptions& options, const ScriptPoll& script,
               const FrameHooks& hooks = {});

}  // namespace app
