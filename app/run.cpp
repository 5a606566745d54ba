#include "app/run.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/log_files.h"
#include "app/window_run.h"
#include "content/autopilot.h"
#include "content/scenes.h"
#include "engine/core/game.h"
#include "engine/input/script.h"
#include "engine/platform/data_dir.h"
#include "engine/platform/services.h"
#include "engine/platform/user_settings.h"
#include "engine/store/open_store.h"
#include "engine/store/store.h"

namespace app {
namespace {

// settings.toml from --settings or the XDG config folder; each fault of the file is told
// with its line. A window run with no file yet writes the commented defaults, so the player
// finds one to edit.
std::unique_ptr<eng::UserSettings> load_settings(const eng::LaunchOptions& opt) {
  std::filesystem::path path = opt.settings_file;
  if (path.empty()) {
    const eng::UserDir where = eng::resolve_settings_file(eng::process_env());
    if (!where.ok()) {
      std::fprintf(stderr, "drift-missions: settings: %s; using the defaults\n", where.error.c_str());
      return std::make_unique<eng::UserSettings>();
    }
    path = where.path;
  }
  auto settings = std::make_unique<eng::UserSettings>(eng::load_user_settings(path));
  for (const eng::SettingsProblem& p : settings->problems)
    std::fprintf(stderr, "drift-missions: %s:%d: %s\n", path.c_str(), p.line, p.message.c_str());
  std::error_code ec;
  if (!opt.headless && opt.settings_file.empty() && !std::filesystem::exists(path, ec)) {
    std::string error;
    if (!eng::save_user_settings(path, *settings, error))
      std::fprintf(stderr, "drift-missions: settings: %s\n", error.c_str());
  }
  return settings;
}

}  // namespace

int run(const Parsed& parsed) {
  const eng::LaunchOptions& opt = parsed.options;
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

  std::unique_ptr<eng::UserSettings> settings = load_settings(opt);
  eng::Game game(*store, eng::GameDef{.seed = opt.seed});
  game.set_service(std::make_unique<eng::LaunchOptions>(opt));
  game.audio().set_master(settings->master_volume);
  game.set_service(std::move(settings));
  eng::install_platform_services(game, opt);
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
      game.log().add_sink([&run_log](std::string_view line) { run_log << line << '\n' << std::flush; });
  }
  content::add_scenes(game);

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
    const int frames_status = run_frames(game, opt, script_poll);
    if (frames_status != 0) return frames_status;
  } catch (const content::DataError& e) {
    std::fprintf(stderr, "drift-missions: %s\n", e.what());
    return 2;
  }
  return game.exit_status();
}

}  // namespace app
