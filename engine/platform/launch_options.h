#pragma once
// The options the game was started with, as a game-wide service, so the engine's
// platform simulations and the game read them without knowing the command line.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/game.h"

namespace eng {

struct LaunchOptions : Service {
  bool headless = false;
  double step = 1.0 / 60.0;       // headless frame step, real seconds
  std::optional<double> seconds;  // stop after this much real time
  std::uint64_t seed = 0;
  std::string data_dir;       // empty: the default data directory
  std::string settings_file;  // empty: settings.toml in the XDG config folder
  std::string script;         // input script file
  std::string log_file;
  std::string data_root;           // folder of the data files; empty: the search path
  std::string log_level = "info";  // least level logged (engine/core/log.h names)
  bool log_times = false;          // the wall-clock time before each line on stderr (debugging)
  std::string scene;               // start in this scene instead of the boot scene
  bool dev_keys = false;           // developer keys (H erases the store)
  bool autopilot = false;          // the autopilot plays (the headless demo)
  bool show_fps = false;           // the frame-time overlay
  // Simulated platform services.
  bool offline = false;     // no network reachable
  bool ads_fill = true;     // ad requests fill (false: no fill)
  double ad_latency = 1.0;  // seconds from an ad request to its answer
  double ad_seconds = 5.0;  // headless: real seconds a full-screen ad stays up
  bool no_store = false;    // the store's review service is absent
  // Window.
  bool fullscreen = false;
  int window_width = 1280;
  int window_height = 720;
  bool legacy_renderer = false;  // the plain renderer, for comparison
  bool window_set = false;       // --window or --fullscreen given: they win over settings.toml
  // Frames a second at most in a window, where vsync is ignored (software renderers, Xvfb):
  // -1 the display's refresh rate, 0 no cap.
  int fps_cap = -1;
  std::string screenshot;  // write a PNG of the frame at screenshot_at and exit
  double screenshot_at = 0;
};

}  // namespace eng
