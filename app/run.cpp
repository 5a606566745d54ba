#include "app/run.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/log_files.h"
#include "app/replay_run.h"
#include "app/window_run.h"
#include "content/autopilot.h"
#include "content/ghost.h"
#include "content/replay_menu.h"
#include "content/scenes.h"
#include "engine/core/game.h"
#include "engine/input/script.h"
#include "engine/platform/data_dir.h"
#include "engine/platform/data_root.h"
#include "engine/platform/sdl_application.h"
#include "engine/platform/services.h"
#include "engine/store/open_store.h"
#include "engine/store/store.h"
#include "engine/ui/font.h"

namespace app {
namespace {

// Sets up the data search path from --data-root and the executable's folder. Returns the
// error text when --data-root names no folder.
std::string set_up_data_path(const eng::LaunchOptions& opt) {
  // Without SDL's answer the data path falls back on /proc/self/exe.
  if (const auto base = eng::sdl_base_path(); !base.empty()) eng::set_executable_dir(base);
  if (opt.data_root.empty()) return {};
  std::error_code ec;
  if (!std::filesystem::is_directory(opt.data_root, ec))
    return "--data-root " + opt.data_root + " is not a folder";
  eng::set_data_root_option(opt.data_root);
  return {};
}

// Where this run's recording goes: --record's file and a new run file in the replays
// folder, whose oldest runs past the kept number go.
std::vector<std::filesystem::path> recording_files(const Parsed& parsed, eng::Log& log) {
  std::vector<std::filesystem::path> files;
  if (!parsed.record_file.empty()) files.emplace_back(parsed.record_file);
  const std::filesystem::path dir = replays_dir(parsed.options.data_dir);
  if (dir.empty()) return files;
  if (const eng::UserDir made = eng::ensure_dir(dir); !made.ok()) {
    log.warn("Runs are not kept: " + made.error);
    return files;
  }
  prune_runs(dir, kKeptRuns - 1);
  files.push_back(next_run_file(dir, utc_stamp()));
  return files;
}

// Ghosts of the best runs live in the replays folder; a new best also keeps the run's
// recording there, as best-LEVEL-<UTC>.dmr.
void keep_ghosts(eng::Game& game, const Parsed& parsed, RunRecorder& recorder) {
  auto options = std::make_unique<content::GhostOptions>();
  options->show = parsed.ghost;
  const std::filesystem::path dir = replays_dir(parsed.options.data_dir);
  if (!dir.empty()) options->dir = dir / "ghosts";
  options->on_completed = [&recorder, dir](const std::string& level, float time, bool new_best) {
    recorder.note_mission(level, time);
    if (new_best && !dir.empty()) recorder.write(dir / ("best-" + level + "-" + utc_stamp() + ".dmr"));
  };
  game.set_service(std::move(options));
  auto library = std::make_unique<content::ReplayLibrary>();
  library->dir = dir;
  game.set_service(std::move(library));
}

}  // namespace

int run(const Parsed& parsed) {
  // A replay builds its own game from the recording and never opens the player's progress.
  if (!parsed.replay_file.empty()) return run_replay(parsed);
  const eng::LaunchOptions& opt = parsed.options;
  if (const std::string error = set_up_data_path(opt); !error.empty()) {
    std::fprintf(stderr, "drift-missions: %s\n", error.c_str());
    return 2;
  }
  // Faults opening the progress file are reported on stderr by this log; play goes on.
  eng::Log boot_log;
  eng::OpenedStore opened = eng::open_progress(opt.data_dir, &boot_log);
  if (opened.status == eng::OpenedStore::Status::AlreadyRunning) return 1;
  eng::Store* store = opened.store.get();

  if (parsed.print_prefs) {
    for (const auto& [key, value] : store->all()) std::printf("%s=%d\n", key.c_str(), value);
    return 0;
  }

  // A malformed script stops the run before the first frame.
  std::unique_ptr<eng::ScriptPlayer> script;
  if (!opt.script.empty()) {
    std::ifstream in(opt.script);
    if (!in) {
      std::fprintf(stderr, "drift-missions: cannot read script %s\n", opt.script.c_str());
      return 2;
    }
    eng::ScriptError err{};
    auto cmds = eng::parse_script(in, err);
    if (!cmds) {
      std::fprintf(stderr, "drift-missions: %s line %d: %s\n", opt.script.c_str(), err.line, err.message.c_str());
      return 2;
    }
    script = std::make_unique<eng::ScriptPlayer>(std::move(*cmds));
  }

  try {
    content::validate_content();
  } catch (const content::DataError& e) {
    std::fprintf(stderr, "drift-missions: %s\n", e.what());
    return 2;
  }
  // Without its font the UI would draw no text at all: stop here and say why.
  std::string font_path;
  try {
    font_path = eng::shipped_font_path();
  } catch (const eng::FontError& e) {
    std::fprintf(stderr, "drift-missions: %s\n", e.what());
    return 2;
  }

  eng::Game game(*store, eng::GameDef{.seed = opt.seed});
  // Made before anything of the game runs: it keeps the store's keys as they start.
  RunRecorder recorder(game, run_header(opt));
  game.set_service(std::make_unique<eng::LaunchOptions>(opt));
  eng::install_platform_services(game, opt);
  eng::application(game).opener = eng::sdl_open_url;
  game.log().set_level(eng::parse_log_level(opt.log_level).value_or(eng::LogLevel::Info));
  std::ofstream log_file;
  if (!opt.log_file.empty()) {
    log_file.open(opt.log_file, std::ios::app);
    if (!log_file) {
      std::fprintf(stderr, "drift-missions: cannot write log file %s\n", opt.log_file.c_str());
      return 2;
    }
    game.log().add_sink([&log_file](std::string_view line) { log_file << line << '\n' << std::flush; });
  }
  // Window runtime: every run also logs to a file of its own in the state directory.
  std::ofstream run_log;
  if (const eng::UserDir state = eng::state_dir(); state.ok()) {
    std::string error;
    if (open_run_log(state.path, run_log, error).empty())
      std::fprintf(stderr, "drift-missions: %s\n", error.c_str());
    else
      game.log().add_stream(run_log);
  }
  game.log().debug("Data files from " + eng::data_files_dir().string() + ", font " + font_path);
  content::add_scenes(game);
  recorder.keep_in(recording_files(parsed, game.log()));
  keep_ghosts(game, parsed, recorder);
  if (script) script->on_click = [&recorder](std::string_view name) { recorder.add_event(click_event(name)); };

  ScriptPoll script_poll;
  if (script) script_poll = [&](eng::Game& g, eng::Nanos delta) { script->apply(g, g.clock().real_ns() + delta); };

  int first = 0;
  if (!opt.scene.empty()) {
    first = game.scene_index(opt.scene);
    if (first < 0) {
      std::fprintf(stderr, "drift-missions: no scene named '%s'\n", opt.scene.c_str());
      return 2;
    }
  }
  try {
    game.load_scene_now(first);
    if (opt.autopilot) {
      auto& pilot = game.scene().create("Autopilot");
      pilot.keep_across_loads();
      pilot.add<content::Autopilot>();
    }
    // Window, headless, or headless because no window can open: window_run.h.
    FrameHooks hooks = recorder.hooks();
    hooks.between_frames = watch_from_library(game);
    const int frames_status = run_frames(game, opt, script_poll, hooks);
    recorder.save();
    if (frames_status != 0) return frames_status;
  } catch (const content::DataError& e) {
    std::fprintf(stderr, "drift-missions: %s\n", e.what());
    return 2;
  }
  return game.exit_status();
}

}  // namespace app
