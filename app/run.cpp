#include "app/run.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/log_files.h"
#include "app/window_run.h"
#include "content/autopilot.h"
#include "content/models.h"
#include "content/scenes.h"
#include "effects/FPSDisplay.h"
#include "engine/core/game.h"
#include "engine/core/object.h"
#include "engine/platform/game_models.h"
#include "engine/input/script.h"
#include "engine/platform/data_dir.h"
#include "engine/paths/data_root.h"
#include "engine/platform/sdl_application.h"
#include "engine/platform/services.h"
#include "engine/platform/open_store.h"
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

}  // namespace

void add_run_overlays(eng::Game& game, const eng::LaunchOptions& options) {
  if (!options.show_fps || !game.has_scene()) return;
  // Kept across loads, so every scene shows it, the boot splash included.
  auto& fps = game.scene().create("FPSDisplay");
  fps.keep_across_loads();
  fps.add<FPSDisplay>();
}

int run(const Parsed& parsed) {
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
    // Progress that could not be read at all is not "nothing stored": the log line above
    // says why, and the status says it failed.
    if (opened.status == eng::OpenedStore::Status::InMemory) return 1;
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
      std::fprintf(stderr, "drift-missions: %s line %d: %s\n", opt.script.c_str(), err.line,
                   err.message.c_str());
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

  eng::GameWithModels game(*store, eng::GameDef{.seed = opt.seed});
  game.set_service(std::make_unique<eng::LaunchOptions>(opt));
  game.set_service(std::make_unique<eng::PresentationSettings>(parsed.presentation));
  game.audio().set_mix(parsed.presentation.volumes);
  eng::install_platform_services(game, opt);
  eng::application(game).opener = eng::sdl_open_url;
  game.log().set_level(eng::parse_log_level(opt.log_level).value_or(eng::LogLevel::Info));
  if (eng::ReviewService* store = eng::review_service(game)) store->app_name = "Drift Missions";
  std::ofstream log_file;
  if (!opt.log_file.empty()) {
    // Each run's file holds that run alone: lines of an older run would read as this one's.
    log_file.open(opt.log_file, std::ios::trunc);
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

  ScriptPoll script_poll;
  if (script)
    script_poll = [&](eng::Game& g, eng::Nanos delta) { script->apply(g, g.clock().real_ns() + delta); };

  int first = 0;
  if (!opt.scene.empty()) {
    first = game.scene_index(opt.scene);
    if (first < 0) {
      std::fprintf(stderr, "drift-missions: no scene named '%s'\n", opt.scene.c_str());
      return 2;
    }
  }
  // A run that draws reads every model first: a missing or malformed one stops it here,
  // as bad data does. Headless runs draw nothing and read none.
  if (!opt.headless || !opt.screenshot.empty()) {
    try {
      content::load_models(game);
    } catch (const content::DataError& e) {
      std::fprintf(stderr, "drift-missions: %s\n", e.what());
      return 2;
    }
  }
  try {
    game.load_scene_now(first);
    add_run_overlays(game, opt);
    if (opt.autopilot) {
      auto& pilot = game.scene().create("Autopilot");
      pilot.keep_across_loads();
      pilot.add<content::Autopilot>();
    }
    // A screenshot that was asked for and never written is a failed run, whatever ended it
    // first (a script's quit, the game's own end).
    auto shot_written = std::make_shared<bool>(false);  // the sink may outlive this block
    if (!opt.screenshot.empty())
      game.log().add_sink([shot_written](std::string_view line) {
        if (line.starts_with("Screenshot written to ")) *shot_written = true;
      });
    // Window, headless, or headless because no window can open: window_run.h.
    const int frames_status = run_frames(game, opt, script_poll);
    if (frames_status != 0) return frames_status;
    if (!opt.screenshot.empty() && !*shot_written) {
      std::fprintf(stderr,
                   "drift-missions: no screenshot was taken: the run ended at %.3f s, before --at %g s\n",
                   game.clock().real_time(), opt.screenshot_at);
      return 1;
    }
  } catch (const content::DataError& e) {
    std::fprintf(stderr, "drift-missions: %s\n", e.what());
    return 2;
  }
  return game.exit_status();
}

}  // namespace app
