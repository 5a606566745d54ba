#pragma once
// The command line of drift-missions.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fx/quality.h"
#include "engine/platform/launch_options.h"

namespace app {

struct Parsed {
  eng::LaunchOptions options;
  // Quality, camera shake and volumes: the defaults and what the command line changed.
  eng::PresentationSettings presentation;
  // Which of them the command line named: those win over settings.toml.
  bool quality_given = false;       // --quality
  bool camera_shake_given = false;  // --no-camera-shake
  bool print_prefs = false;
  std::string record_file;      // --record: also write this run's recording here
  std::string replay_file;      // --replay: play this recording instead of a new run
  bool verify = false;          // --verify: the replay's status says whether it matched
  std::optional<double> speed;  // --speed: replay pace, a multiple of the recorded time
  // --ghost on|off: the best run's ghost car beside the player; unset, settings.toml says.
  std::optional<bool> ghost;
  // Set when the run should end right after parsing: 0 for --help/--version, 2 for a bad
  // command line. The text to print is in message (stdout for 0, stderr for 2).
  std::optional<int> exit_now;
  std::string message;
};

// "drift-missions 0.1.0": what --version prints and what a recording names.
std::string_view game_version();

Parsed parse_options(int argc, const char* const* argv);
Parsed parse_options(const std::vector<std::string>& args);  // args without the program name

// The manual page (roff, section 6), its OPTIONS written from the option table --help shows.
std::string man_page();

}  // namespace app
