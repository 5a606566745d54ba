#pragma once
// The command line of drift-missions.
#include <optional>
#include <string>
#include <vector>

#include "engine/fx/quality.h"
#include "engine/platform/launch_options.h"

namespace app {

struct Parsed {
  eng::LaunchOptions options;
  // Quality, camera shake and volumes: the defaults and what the command line changed.
  eng::PresentationSettings presentation;
  bool print_prefs = false;
  // Set when the run should end right after parsing: 0 for --help/--version, 2 for a bad
  // command line. The text to print is in message (stdout for 0, stderr for 2).
  std::optional<int> exit_now;
  std::string message;
};

Parsed parse_options(int argc, const char* const* argv);
Parsed parse_options(const std::vector<std::string>& args);  // args without the program name

// The manual page (roff, section 6), its OPTIONS written from the option table --help shows.
std::string man_page();

}  // namespace app
