/*
 * Turns the command line into a Parsed value: either launch options and presentation choices, or
 * an exit code with the message to go with it. parse serves both parse_options and man_page; it
 * declares the options to CLI11, which writes values straight into the result, so the manual page
 * and the parser draw on one list. Checks that span several options, reject non-finite numbers or
 * read the window size follow the CLI11 parse. The first failed check ends the work with exit code
 * 2.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <sstream>

#ifndef DM_RELEASE_DATE
#error "DM_RELEASE_DATE (the date of the latest packaging/changelog entry) is set by the build"
#endif

namespace app {
namespace {
// Shared by --version, the manual page's title line and game_version, so a new version is entered
// once.
constexpr const char* kVersion = "drift-missions 0.1.0";
constexpr const char* kSummary = "Drift Missions: drive, drift and race timed checkpoint missions.";

// Declared early because parse_options and man_page call it before its definition. With a non-null
// man_page it fills in the page and returns without looking at args.
Parsed parse(const std::vector<std::string>& args, std::string* man_page);

// roff needs a backslash before each hyphen of an option name and a quote or dot that
// would start a request at the start of a line.
std::string roff(std::string_view text) {
  // Existing backslashes are escaped too, so "--data-dir" becomes "\-\-data\-dir". Use this for
  // plain text only: text that already holds roff requests or font changes would have them escaped
  // and printed as words.
  std::string out;
  for (char c : text) {
    if (c == '-' || c == '\\') out += '\\';
    out += c;
  }
  // \& prints nothing but moves the dot or quote off the first column, where roff would read it as
  // a request.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// The value an option takes as --help shows it ("FLOAT", "TEXT"), without its checks.
std::string value_name(const CLI::Option& opt) {
  // A flag takes no value, so its maximum is 0 and the name stays empty. For other options CLI11
  // appends the check to the type after a colon: "TEXT:FILE" is cut to "TEXT".
  if (opt.get_expected_max() == 0) return {};
  std::string type = opt.get_type_name();
  const auto cut = type.find_first_of(": ");
  return cut == std::string::npos ? type : type.substr(0, cut);
}

std::string write_man_page(const CLI::App& cli) {
  std::ostringstream out;
  // Section 6 is the manual's section for games. The date comes from the build rather than the
  // clock, so one build writes the same page each time. The literal text here carries its own
  // escapes and does not go through roff.
  out << ".TH DRIFT\\-MISSIONS 6 \"" << DM_RELEASE_DATE << "\" \"" << kVersion << "\" \"Games\"\n"
      << ".SH NAME\ndrift\\-missions \\- " << roff("a single-player 3D driving game") << "\n"
      << ".SH SYNOPSIS\n.B drift\\-missions\n[\\fIOPTION\\fR]...\n"
      << ".SH DESCRIPTION\n"
      << roff(kSummary) << "\n"
      << ".PP\nWith no display the game says so and runs the headless autopilot demo instead.\n"
      << ".SH OPTIONS\n";
  // The list includes the help and version flags, since CLI11 keeps them as options like the rest.
  for (const CLI::Option* opt : cli.get_options()) {
    std::string names = opt->get_name(false, true);
    // Puts a space after each comma. For "-h,--help" the comma is at 2, the space goes in at 3,
    // and the search resumes at 4, just past it.
    for (std::size_t at = names.find(','); at != std::string::npos; at = names.find(',', at + 2))
      names.insert(at + 1, " ");
    out << ".TP\n.B " << roff(names);
    if (const std::string v = value_name(*opt); !v.empty()) out << " \\fI" << roff(v) << "\\fR";
    out << "\n" << roff(opt->get_description()) << "\n";
  }
  out << ".SH EXIT STATUS\n0 on a normal end; 1 when another copy runs on the same data directory; 2 for a "
         "bad "
         "command line, script or data file.\n"
      << ".SH ENVIRONMENT\n"
      << ".TP\n.B XDG_CONFIG_HOME\nThe player's settings and own controller mappings are read from "
         "\\fI$XDG_CONFIG_HOME/drift\\-missions\\fR (default \\fI~/.config/drift\\-missions\\fR).\n"
      << ".TP\n.B XDG_DATA_HOME\nStored progress, replays and ghosts go to "
         "\\fI$XDG_DATA_HOME/drift\\-missions\\fR (default \\fI~/.local/share/drift\\-missions\\fR), "
         "unless \\fB\\-\\-data\\-dir\\fR names another folder.\n"
      << ".TP\n.B XDG_STATE_HOME\nThe logs of the last three runs are kept in "
         "\\fI$XDG_STATE_HOME/drift\\-missions\\fR (default \\fI~/.local/state/drift\\-missions\\fR).\n"
      << ".TP\n.B XDG_DATA_DIRS\nSearched for \\fIdrift\\-missions\\fR data folders after the ones beside "
         "the program and the installed one.\n"
      << ".TP\n.B DM_DATA_DIR\nThe folder of the game's data files, as \\fB\\-\\-data\\-root\\fR.\n"
      << ".TP\n.B SDL_GAMECONTROLLERCONFIG\nGamepad mappings in SDL's format, one a line; they win over "
         "the shipped database and the player's own file for the same pad.\n"
      << ".SH FILES\n"
      << ".TP\n.I ~/.config/drift\\-missions/settings.toml\nThe player's settings: quality, volumes, "
         "camera shake, steering, the controls and their keys, the ghost; written by the options "
         "screen.\n"
      << ".TP\n.I ~/.config/drift\\-missions/gamecontrollerdb.txt\nThe player's own gamepad mappings, "
         "in SDL's format; they win over the shipped ones.\n"
      << ".TP\n.I ~/.local/share/drift\\-missions/progress.db\nStored progress (coins, vehicles, levels "
         "reached, switches): an SQLite file written at every change. A damaged one is moved aside as "
         "\\fIprogress.db.corrupt\\-TIME\\fR and play starts afresh.\n"
      << ".TP\n.I ~/.local/share/drift\\-missions/replays/\nThe recordings of the last five runs "
         "(\\fIrun\\-TIME.dmr\\fR) and of each personal best; \\fIghosts/\\fR beside it holds the "
         "best completed run of each level.\n"
      << ".TP\n.I ~/.local/state/drift\\-missions/\nThe logs of the last three runs.\n"
      << ".TP\n.I /usr/share/games/drift\\-missions/\nThe data files (\\fI*.toml\\fR, which may be "
         "edited; see \\fB\\-\\-data\\-root\\fR), models, sprites, the UI font and the shipped controller "
         "mappings; for a copy installed elsewhere, \\fIPREFIX/share/games/drift\\-missions/\\fR.\n";
  return out.str();
}

// Longest run or screenshot time: far past any play session, and well inside the clock's
// 64-bit nanoseconds (which end near 9.2e9 s).
constexpr double kMaxSeconds = 1e9;

// One numeric option with its allowed range; the maximum itself is allowed.
struct Bound {
  const char* option;
  double value;
  double min, max;
  bool min_open;  // the minimum itself is not allowed
};

// Every number must be finite and inside its range: NaN passes every comparison, so a
// check written as "below the minimum" lets it through, and --step nan never ends.
std::string out_of_range(const Bound& b) {
  // With min_open set, a value equal to the minimum fails: --seconds 0 gives "--seconds must be a
  // number above 0 and at most 1e+09 (got 0)". An empty result means the value is fine.
  const bool ok =
      std::isfinite(b.value) && (b.min_open ? b.value > b.min : b.value >= b.min) && b.value <= b.max;
  if (ok) return {};
  char text[160];
  std::snprintf(text, sizeof text, "%s must be a number %s %g and at most %g (got %g)", b.option,
                b.min_open ? "above" : "of at least", b.min, b.max, b.value);
  return text;
}
}  // namespace

std::string_view game_version() { return kVersion; }

Parsed parse_options(int argc, const char* const* argv) {
  std::vector<std::string> args;
  // Starts at 1 because argv[0] is the program's name, not an option.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parse_options(args);
}

Parsed parse_options(const std::vector<std::string>& args) { return parse(args, nullptr); }

std::string man_page() {
  std::string page;
  parse({}, &page);
  return page;
}

namespace {
Parsed parse(const std::vector<std::string>& args, std::string* man_page) {
  Parsed p;
  // CLI11 keeps references to these fields and to the locals below and writes to them during
  // cli.parse, so they must outlive it. An option that is not given leaves its variable alone, so
  // the value it holds beforehand is the default.
  eng::LaunchOptions& o = p.options;
  CLI::App cli{kSummary, "drift-missions"};
  cli.set_version_flag("--version", kVersion);
  // A placeholder only: cli.count decides whether --seconds was given, and without it o.seconds is
  // left untouched.
  double seconds = -1;
  std::string ads = "fill";
  std::string window;
  std::string quality = "medium";
  bool no_shake = false;
  cli.add_flag("--headless", o.headless, "Run without a window, with a fixed frame step");
  cli.add_option("--seconds", seconds, "Stop after this many seconds of (simulated) real time");
  cli.add_option("--step", o.step, "Headless frame step in seconds (default 1/60)");
  cli.add_option("--seed", o.seed, "Seed of the game's random numbers");
  cli.add_option("--data-dir", o.data_dir, "Directory of the stored progress");
  cli.add_option("--settings", o.settings_file,
                 "The settings file to read (default: settings.toml in the XDG config folder)");
  cli.add_option("--script", o.script, "Input script to play")->check(CLI::ExistingFile);
  cli.add_option("--log", o.log_file, "Also write log lines to this file");
  cli.add_flag("--prefs", p.print_prefs, "Print every stored key as KEY=VALUE and exit");
  cli.add_option("--scene", o.scene, "Start in this scene (a name of the build list, or demo)");
  cli.add_flag("--dev-keys", o.dev_keys, "Developer keys: H erases all stored progress");
  cli.add_flag("--fps", o.show_fps, "Show the frame-time overlay");
  cli.add_flag("--autopilot", o.autopilot, "Let the autopilot play: menus, zones, missions");
  cli.add_flag("--offline", o.offline, "Simulate no network connection");
  cli.add_option("--ads", ads, "Simulated ad networks: fill or nofill")
      ->check(CLI::IsMember({"fill", "nofill"}));
  cli.add_option("--ad-latency", o.ad_latency, "Seconds a simulated ad request takes")
      ->check(CLI::Range(0.0, 60.0));
  cli.add_option("--ad-seconds", o.ad_seconds, "Headless: seconds a full-screen test ad stays up")
      ->check(CLI::Range(0.0, 600.0));
  cli.add_flag("--no-store", o.no_store, "Simulate a device without the store's review service");
  cli.add_flag("--fullscreen", o.fullscreen, "Open the window full screen");
  cli.add_option("--window", window, "Window size as WIDTHxHEIGHT (default 1280x720)");
  cli.add_option("--fps-cap", o.fps_cap,
                 "Frames a second at most in a window (default: the display's rate; 0: no cap)")
      ->check(CLI::Range(0, 1000));
  cli.add_option("--screenshot", o.screenshot, "Write a PNG of the frame at --at seconds, then exit");
  cli.add_option("--quality", quality,
                 "What is drawn: low, medium or high (default: settings.toml's, else medium)")
      ->check(CLI::IsMember({"low", "medium", "high"}));
  cli.add_flag("--no-camera-shake", no_shake, "Keep the camera still on hard hits");
  cli.add_flag("--legacy-renderer", o.legacy_renderer,
               "Draw with the plain renderer (no shadows, sky or effects)");
  cli.add_option("--at", o.screenshot_at, "Seconds of real time for --screenshot")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--data-root", o.data_root,
                 "Folder of the game's data files (default: beside the program, then the installed ones)");
  cli.add_option("--log-level", o.log_level,
                 "Least level of the log lines shown and kept: debug, info, warning or error")
      ->check(CLI::IsMember({"debug", "info", "warning", "warn", "error"}));
  cli.add_flag("--log-times", o.log_times,
               "For debugging: the wall-clock time before each log line on stderr and in the run log");
  double speed = 0;
  cli.add_option("--record", p.record_file, "Also write this run's recording to this file");
  cli.add_option("--replay", p.replay_file, "Play a recording back (in a window, or with --headless)");
  cli.add_flag("--verify", p.verify, "With --replay: exit 0 only when the replay ends in the recorded state");
  cli.add_option("--speed", speed,
                 "With --replay: pace as a multiple of the recorded time (default 1 in a window, "
                 "as fast as possible headless)")
      ->check(CLI::Range(0.05, 64.0));
  std::string ghost;
  cli.add_option("--ghost", ghost,
                 "The best run's ghost car beside the player in a mission: on or off (without it, the ghost "
                 "setting of settings.toml)")
      ->check(CLI::IsMember({"on", "off"}));
  // Placed after the last option is declared, as an option added below this point would be missing
  // from the page.
  if (man_page) {
    *man_page = write_man_page(cli);
    return p;
  }
  // CLI11 reports help and version by throwing types derived from ParseError, so their handlers
  // must stand before the general one; otherwise --help would end with code 2.
  try {
    // This overload of CLI11's parse takes the arguments last first.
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
  // Fills in the shared result and returns a copy of it, so a failed check can be written as one
  // return statement.
  auto refuse = [&p](const std::string& why) {
    p.exit_now = 2;
    p.message = "drift-missions: " + why + "\nRun with --help for the options.\n";
    return p;
  };
  // These are checked even when the option was not given, so their defaults must lie inside the
  // ranges too.
  std::vector<Bound> bounds = {{"--step", o.step, 1e-4, 1.0, false},
                               {"--ad-latency", o.ad_latency, 0.0, 60.0, false},
                               {"--ad-seconds", o.ad_seconds, 0.0, 600.0, false},
                               {"--at", o.screenshot_at, 0.0, kMaxSeconds, false}};
  // Added only when given, because the -1 placeholder would fail the range.
  if (cli.count("--seconds")) bounds.push_back({"--seconds", seconds, 0.0, kMaxSeconds, true});
  for (const Bound& b : bounds)
    if (std::string why = out_of_range(b); !why.empty()) return refuse(why);
  if (cli.count("--seconds")) o.seconds = seconds;
  // A screenshot after the end of the run could never be taken.
  if (!o.screenshot.empty() && o.seconds && o.screenshot_at >= *o.seconds)
    return refuse("--at must be earlier than --seconds, or the screenshot is never taken");
  p.presentation.quality = eng::quality_from_name(quality).value_or(eng::Quality::Medium);
  p.presentation.camera_shake = no_shake ? 0.f : 1.f;
  // An absent --quality also ends up as medium, so this flag is what tells a typed medium from the
  // default.
  p.quality_given = cli.count("--quality") > 0;
  p.camera_shake_given = no_shake;
  // 0 means not given, as the allowed range starts at 0.05; p.speed then stays empty.
  if (speed > 0) p.speed = speed;
  // Stays empty without the option, which keeps "not given" apart from "off".
  if (cli.count("--ghost")) p.ghost = ghost == "on";
  if ((p.verify || p.speed) && p.replay_file.empty())
    return refuse("--verify and --speed go with --replay FILE");
  o.ads_fill = ads == "fill";
  if (!window.empty()) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    std::istringstream in(window);
    // "1280x720" reads as 1280, 'x', 720, and the read into extra must then fail because nothing
    // is left. "1280x720p" is refused since extra gets the 'p', and "1280x" since h cannot be
    // read. A number too large for int fails the read as well.
    if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || (in >> extra) || w < 320 || h < 240 || w > 16384 ||
        h > 16384) {
      p.exit_now = 2;
      p.message = "drift-missions: --window takes WIDTHxHEIGHT, at least 320x240 (got '" + window + "')\n";
      return p;
    }
    o.window_width = w;
    o.window_height = h;
  }
  // Full screen counts as a window choice made on the command line, even without a size.
  o.window_set = !window.empty() || o.fullscreen;
  if (!o.screenshot.empty() && o.screenshot_at <= 0 && !cli.count("--at")) o.screenshot_at = 0;
  return p;
}
}  // namespace

}  // namespace app
