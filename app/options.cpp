#include "app/options.h"

#include <CLI/CLI.hpp>
#include <sstream>

namespace app {
namespace {
constexpr const char* kVersion = "drift-missions 0.1.0";
}

Parsed parse_options(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parse_options(args);
}

Parsed parse_options(const std::vector<std::string>& args) {
  Parsed p;
  eng::LaunchOptions& o = p.options;
  CLI::App cli{"Drift Missions: drive, drift and race timed checkpoint missions.", "drift-missions"};
  cli.set_version_flag("--version", kVersion);
  double seconds = -1;
  std::string ads = "fill";
  std::string window;
  cli.add_flag("--headless", o.headless, "Run without a window, with a fixed frame step");
  cli.add_option("--seconds", seconds, "Stop after this many seconds of (simulated) real time")->check(CLI::PositiveNumber);
  cli.add_option("--step", o.step, "Headless frame step in seconds (default 1/60)")->check(CLI::Range(1e-4, 1.0));
  cli.add_option("--seed", o.seed, "Seed of the game's random numbers");
  cli.add_option("--data-dir", o.data_dir, "Directory of the stored progress");
  cli.add_option("--settings", o.settings_file, "The settings file to read (default: settings.toml in the XDG config folder)");
  cli.add_option("--script", o.script, "Input script to play")->check(CLI::ExistingFile);
  cli.add_option("--log", o.log_file, "Also write log lines to this file");
  cli.add_flag("--prefs", p.print_prefs, "Print every stored key as KEY=VALUE and exit");
  cli.add_option("--scene", o.scene, "Start in this scene (a name of the build list, or demo)");
  cli.add_flag("--dev-keys", o.dev_keys, "Developer keys: H erases all stored progress");
  cli.add_flag("--fps", o.show_fps, "Show the frame-time overlay");
  cli.add_flag("--autopilot", o.autopilot, "Let the autopilot play: menus, zones, missions");
  cli.add_flag("--offline", o.offline, "Simulate no network connection");
  cli.add_option("--ads", ads, "Simulated ad networks: fill or nofill")->check(CLI::IsMember({"fill", "nofill"}));
  cli.add_option("--ad-latency", o.ad_latency, "Seconds a simulated ad request takes")->check(CLI::Range(0.0, 60.0));
  cli.add_flag("--no-store", o.no_store, "Simulate a device without the store's review service");
  cli.add_flag("--fullscreen", o.fullscreen, "Open the window full screen");
  cli.add_option("--window", window, "Window size as WIDTHxHEIGHT (default 1280x720)");
  cli.add_option("--screenshot", o.screenshot, "Write a PNG of the frame at --at seconds, then exit");
  cli.add_option("--at", o.screenshot_at, "Seconds of real time for --screenshot")->check(CLI::NonNegativeNumber);
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    cli.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    p.exit_now = 0;
    p.message = cli.help();
    return p;
  } catch (const CLI::CallForVersion&) {
    p.exit_now = 0;
    p.message = std::string(kVersion) + "\n";
    return p;
  } catch (const CLI::ParseError& e) {
    p.exit_now = 2;
    p.message = std::string("drift-missions: ") + e.what() + "\nRun with --help for the options.\n";
    return p;
  }
  if (seconds > 0) o.seconds = seconds;
  o.ads_fill = ads == "fill";
  if (!window.empty()) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    std::istringstream in(window);
    if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || (in >> extra) || w < 320 || h < 240 || w > 16384 || h > 16384) {
      p.exit_now = 2;
      p.message = "drift-missions: --window takes WIDTHxHEIGHT, at least 320x240 (got '" + window + "')\n";
      return p;
    }
    o.window_width = w;
    o.window_height = h;
  }
  o.window_set = !window.empty() || o.fullscreen;
  if (!o.screenshot.empty() && o.screenshot_at <= 0 && !cli.count("--at")) o.screenshot_at = 0;
  return p;
}

}  // namespace app
