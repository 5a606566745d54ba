#include "app/run.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "app/log_files.h"
#include "app/replay_run.h"
#include "app/window_run.h"
#include "content/bot/autopilot.h"
#include "content/data/models.h"
#include "content/features/ghost.h"
#include "content/features/player_settings.h"
#include "content/features/replay_menu.h"
#include "content/features/save_notice.h"
#include "content/scenes/scenes.h"
#include "effects/FPSDisplay.h"
#include "engine/core/game.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/input/script.h"
#include "engine/paths/data_root.h"
#include "engine/platform/data_dir.h"
#include "engine/platform/files/file_io.h"
#include "engine/platform/game_models.h"
#include "engine/platform/open_store.h"
#include "engine/platform/user_settings.h"
#include "engine/replay/state_hash.h"
#include "engine/sdl/sdl_application.h"
#include "engine/simulated/services.h"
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

// Stops the run with an error on stderr; 2 is the status of bad options and bad data.
int fail(const std::string& text) {
  std::fprintf(stderr, "drift-missions: %s\n", eng::escape_controls(text).c_str());
  return 2;
}

// Reads and parses --script. A malformed script stops the run before the first frame: the
// error text then says why.
std::unique_ptr<eng::ScriptPlayer> read_script(const std::string& path, std::string& error) {
  // Read whole before a line is parsed: a read error partway must stop the run, not cut
  // the script short. A script is a few hundred lines.
  const eng::FileRead read = eng::read_small_file(path, 4 * eng::kMiB, "script");
  if (!read.ok()) {
    error = "cannot read script " + read.error;
    return nullptr;
  }
  std::istringstream in(read.bytes);
  eng::ScriptError err{};
  auto cmds = eng::parse_script(in, err);
  if (!cmds) {
    error = path + " line " + std::to_string(err.line) + ": " + err.message;
    return nullptr;
  }
  return std::make_unique<eng::ScriptPlayer>(std::move(*cmds));
}

// The data files and the UI font, checked before the game is made. Without its font the UI
// would draw no text at all: stop and say why.
std::string check_content(std::string& font_path) {
  try {
    content::validate_content();
  } catch (const content::DataError& e) {
    return e.what();
  }
  try {
    font_path = eng::shipped_font_path();
  } catch (const eng::FontError& e) {
    return e.what();
  }
  return {};
}

// The services the platform gives the game, the log level and the name the store asks a
// rating for.
void set_up_game(eng::Game& game, const Parsed& parsed, const eng::UserSettings& settings) {
  const eng::LaunchOptions& opt = parsed.options;
  game.set_service(std::make_unique<eng::LaunchOptions>(opt));
  auto& presentation = game.set_service(std::make_unique<eng::PresentationSettings>(parsed.presentation));
  content::fill_presentation(presentation, settings,
                             {.quality = parsed.quality_given, .camera_shake = parsed.camera_shake_given});
  game.audio().set_mix(presentation.volumes);
  game.audio().set_master(settings.master_volume);
  eng::install_platform_services(game, opt);
  eng::application(game).opener = eng::sdl_open_url;
  game.log().set_level(eng::parse_log_level(opt.log_level).value_or(eng::LogLevel::Info));
  game.log().set_time_prefix(opt.log_times);
  if (eng::ReviewService* store = eng::review_service(game)) store->app_name = "Drift Missions";
}

// --log, and the run's own log file in the state directory. Returns the error text when
// --log cannot be written.
std::string open_logs(eng::Game& game, const eng::LaunchOptions& opt, std::ofstream& log_file,
                      std::ofstream& run_log) {
  if (!opt.log_file.empty()) {
    // Each run's file holds that run alone: lines of an older run would read as this one's.
    log_file.open(opt.log_file, std::ios::trunc);
    if (!log_file) return "cannot write log file " + opt.log_file;
    game.log().add_sink([&log_file](std::string_view line) { log_file << line << '\n' << std::flush; });
  }
  // Window runtime: every run also logs to a file of its own in the state directory.
  if (const eng::UserDir state = eng::state_dir(); state.ok()) {
    std::string error;
    if (open_run_log(state.path, run_log, error).empty())
      std::fprintf(stderr, "drift-missions: %s\n", eng::escape_controls(error).c_str());
    else
      game.log().add_stream(run_log);
  }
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
  prune_best_runs(dir, kKeptBestRuns);
  remove_stale_writes(dir);
  remove_stale_writes(dir / "ghosts");
  if (std::filesystem::path run = next_run_file(dir, utc_stamp()); !run.empty())
    files.push_back(std::move(run));
  else
    log.warn("Runs are not kept: cannot create a file in " + dir.string());
  return files;
}

// Ghosts of the best runs live in the replays folder; a new best also keeps the run's
// recording there, as best-LEVEL-<UTC>.dmr (a counter after the stamp for a second best
// within the same second).
void keep_ghosts(eng::Game& game, const Parsed& parsed, RunRecorder& recorder) {
  auto options = std::make_unique<content::GhostOptions>();
  options->show = parsed.ghost;
  const std::filesystem::path dir = replays_dir(parsed.options.data_dir);
  if (!dir.empty()) options->dir = dir / "ghosts";
  options->on_completed = [&recorder, dir](const std::string& level, float time, bool new_best) {
    recorder.note_mission(level, time);
    if (!new_best || dir.empty()) return;
    if (std::filesystem::path file = claim_file(dir, "best-" + level + "-", utc_stamp()); !file.empty())
      recorder.write_after_frame(std::move(file));
  };
  game.set_service(std::move(options));
  auto library = std::make_unique<content::ReplayLibrary>();
  library->dir = dir;
  game.set_service(std::move(library));
}

// The build-list index of --scene (0 without it); -1 for a name the list does not have.
int first_scene(eng::Game& game, const eng::LaunchOptions& opt) {
  return opt.scene.empty() ? 0 : game.scene_index(opt.scene);
}

// Loads the first scene, adds the overlays and the autopilot, and runs the frames.
int play(eng::Game& game, const eng::LaunchOptions& opt, const ScriptPoll& script_poll, int first,
         RunRecorder& recorder, const SaveNoticeDef& notice) {
  game.load_scene_now(first);
  add_run_overlays(game, opt);
  add_save_notice(game, notice);
  if (opt.autopilot) {
    auto& pilot = game.scene().create("Autopilot");
    pilot.keep_across_loads();
    pilot.add<content::Autopilot>();
  }
  // A screenshot that was asked for and never written is a failed run, whatever ended it
  // first (a script's quit, the game's own end).
  bool shot_written = false;
  // Window, headless, or headless because no window can open: window_run.h.
  FrameHooks hooks = recorder.hooks();
  hooks.watch = watch_from_library(game);
  hooks.screenshot_written = [&shot_written](const std::string&) { shot_written = true; };
  const int frames_status = run_frames(game, opt, script_poll, hooks);
  recorder.save();
  if (frames_status != 0) return frames_status;
  if (!opt.screenshot.empty() && !shot_written) {
    std::fprintf(stderr,
                 "drift-missions: no screenshot was taken: the run ended at %.3f s, before --at %g s\n",
                 game.clock().real_time(), opt.screenshot_at);
    return 1;
  }
  return game.exit_status();
}

// settings.toml from --settings or the XDG config folder; each fault of the file is told
// with its line. A window run with no file yet writes the commented defaults, so the player
// finds one to edit.
std::unique_ptr<eng::UserSettings> load_settings(const eng::LaunchOptions& opt) {
  std::filesystem::path path = opt.settings_file;
  if (path.empty()) {
    const eng::UserDir where = eng::resolve_settings_file(eng::process_env());
    if (!where.ok()) {
      std::fprintf(stderr, "drift-missions: settings: %s; using the defaults\n",
                   eng::escape_controls(where.error).c_str());
      return std::make_unique<eng::UserSettings>();
    }
    path = where.path;
    // A save killed halfway leaves its temporary file; another copy of the game may be
    // saving right now, so only an old one goes.
    eng::remove_stale_temp_files(path.parent_path(), std::chrono::hours(1), path.filename().string());
  }
  auto settings = std::make_unique<eng::UserSettings>(eng::load_user_settings(path));
  for (const eng::SettingsProblem& p : settings->problems)
    std::fprintf(stderr, "drift-missions: %s:%d: %s\n", eng::escape_controls(path.string()).c_str(), p.line,
                 eng::escape_controls(p.message).c_str());
  std::error_code ec;
  if (!opt.headless && opt.settings_file.empty() && !std::filesystem::exists(path, ec)) {
    std::string error;
    if (!eng::save_user_settings(path, *settings, error))
      std::fprintf(stderr, "drift-missions: settings: %s\n", eng::escape_controls(error).c_str());
  }
  return settings;
}

}  // namespace

void add_save_notice(eng::Game& game, const SaveNoticeDef& def) {
  auto& o = game.scene().create("SaveNotice");
  // Not part of the play: a replay, which saves nothing, shows none.
  o.set_tag(std::string(eng::kUnrecordedTag));
  o.keep_across_loads();
  // Made inactive so that its fields are set before on_create reads them.
  o.set_active(false);
  auto& notice = o.add<content::SaveNotice>();
  notice.progressNotSavedAtStart = def.not_saved;
  notice.storeLog = def.store_log;
  o.set_active(true);
}

void add_run_overlays(eng::Game& game, const eng::LaunchOptions& options) {
  if (!options.show_fps || !game.has_scene()) return;
  // Kept across loads, so every scene shows it, the boot splash included.
  auto& fps = game.scene().create("FPSDisplay");
  fps.keep_across_loads();
  fps.add<FPSDisplay>();
}

int run(const Parsed& parsed) {
  // A replay builds its own game from the recording and never opens the player's progress.
  if (!parsed.replay_file.empty()) return run_replay(parsed);
  const eng::LaunchOptions& opt = parsed.options;
  if (const std::string error = set_up_data_path(opt); !error.empty()) return fail(error);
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

  std::unique_ptr<eng::ScriptPlayer> script;
  if (!opt.script.empty()) {
    std::string error;
    script = read_script(opt.script, error);
    if (!script) return fail(error);
  }
  std::string font_path;
  if (const std::string error = check_content(font_path); !error.empty()) return fail(error);

  eng::GameWithModels game(*store, eng::GameDef{.seed = opt.seed});
  // Made before anything of the game runs: it keeps the store's keys as they start.
  RunRecorder recorder(game, run_header(opt));
  // The player's settings.toml, under what the command line says.
  std::unique_ptr<eng::UserSettings> settings = load_settings(opt);
  record_user_settings(*settings, recorder.writer().header().settings);
  set_up_game(game, parsed, *settings);
  game.input().set_bindings(settings->bindings());
  // The recording keeps the keys pressed; rebound keys go with it so its replay drives alike.
  if (const std::string keys = eng::key_bindings_text(settings->bindings());
      keys != eng::key_bindings_text(eng::default_bindings()))
    recorder.writer().header().settings["keys"] = keys;
  game.set_service(std::move(settings));
  std::ofstream log_file, run_log;
  if (const std::string error = open_logs(game, opt, log_file, run_log); !error.empty()) return fail(error);
  game.log().debug("Data files from " + eng::data_files_dir().string() + ", font " + font_path);
  content::add_scenes(game);
  recorder.keep_in(recording_files(parsed, game.log()));
  keep_ghosts(game, parsed, recorder);
  if (script)
    script->on_click = [&recorder](std::string_view name) { recorder.add_event(click_event(name)); };

  ScriptPoll script_poll;
  if (script)
    script_poll = [&](eng::Game& g, eng::Nanos delta) { script->apply(g, g.clock().real_ns() + delta); };

  const int first = first_scene(game, opt);
  if (first < 0) return fail("no scene named '" + opt.scene + "'");
  // A run that draws reads every model: a missing or malformed one stops it, as bad data
  // does. In a window they are read behind the splash, which needs none (the first scene
  // that places one waits for them, and the window stops on a fault as soon as it is
  // known); a headless screenshot reads them first. Headless runs draw nothing and read none.
  try {
    if (!opt.headless)
      content::start_loading_models(game);
    else if (!opt.screenshot.empty())
      content::load_models(game);
    return play(game, opt, script_poll, first, recorder,
                {.not_saved = opened.status != eng::OpenedStore::Status::Ok, .store_log = &boot_log});
  } catch (const content::DataError& e) {
    return fail(e.what());
  }
}

}  // namespace app
