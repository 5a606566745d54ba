#include "app/replay_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <utility>

#include "ads/AdsScript.h"
#include "app/build_id.h"
#include "app/replay_overlay.h"
#include "content/bot/autopilot.h"
#include "content/data/models.h"
#include "content/features/ghost.h"
#include "content/features/guidance.h"
#include "content/features/replay_menu.h"
#include "content/scenes/scenes.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/input/input.h"
#include "engine/input/ui_input.h"
#include "engine/paths/data_root.h"
#include "engine/platform/data_dir.h"
#include "engine/platform/files/file_io.h"
#include "engine/platform/game_models.h"
#include "engine/render/renderer.h"
#include "engine/replay/state_hash.h"
#include "engine/sdl/events.h"
#include "engine/sdl/main_loop.h"
#include "engine/sdl/sdl_application.h"
#include "engine/sdl/sdl_input.h"
#include "engine/sdl/sdl_mixer.h"
#include "engine/sdl/window.h"
#include "engine/simulated/services.h"
#include "engine/ui/ui_system.h"
#include "stored_keys/StoredKeys.h"

namespace app {
namespace {

constexpr eng::Nanos kSecond = 1'000'000'000;
// A recording past this is no recording of ours (an hour is well under a megabyte).
constexpr std::size_t kMaxReplayFile = 256 * eng::kMiB;
constexpr std::size_t kMaxDataFile = 64 * eng::kMiB;

// 17 significant digits are enough to bring a double back bit for bit, so a value such as the step
// replays exactly as it ran.
std::string format_double(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Accepts "0" and "1" and nothing else; on false, out keeps its old value.
bool parse_bool(const std::string& s, bool& out) {
  if (s != "0" && s != "1") return false;
  out = s == "1";
  return true;
}

// The whole text must be the number: "1.5x" fails because the read stops before the end, and an
// empty text fails because nothing is read. On failure out may still have been written (1.5 in
// that example), so callers must drop it.
bool parse_double(const std::string& s, double& out) {
  std::istringstream in(s);
  in >> out;
  return !in.fail() && in.eof();
}

}  // namespace

// ---- Events ----

eng::ReplayEvent pointer_event(const eng::PointerAction& action, int screen_width, int screen_height) {
  // The position is kept in pixels together with the screen size it belongs to. apply_events uses
  // just the position, as playback sets the recorded screen size for the frame beforehand.
  eng::ReplayEvent e;
  const ReplayEventKind kind = action.kind == eng::PointerAction::Kind::Down ? ReplayEventKind::PointerDown
                               : action.kind == eng::PointerAction::Kind::Up ? ReplayEventKind::PointerUp
                                                                             : ReplayEventKind::PointerMove;
  e.kind = static_cast<std::uint32_t>(kind);
  e.x = action.position.x;
  e.y = action.position.y;
  e.w = static_cast<float>(screen_width);
  e.h = static_cast<float>(screen_height);
  return e;
}

// A command has no position, so x carries the arrow-key flag as 1 or 0; apply_events turns it back
// with a test against zero.
eng::ReplayEvent command_event(eng::UiCommand command, bool from_arrow_keys) {
  eng::ReplayEvent e;
  e.kind = static_cast<std::uint32_t>(ReplayEventKind::Command);
  e.code = static_cast<std::int32_t>(command);
  e.x = from_arrow_keys ? 1.f : 0.f;
  return e;
}

// The click is kept by the control's name rather than by a place on the screen, and apply_events
// presses it by that name.
eng::ReplayEvent click_event(std::string_view name) {
  eng::ReplayEvent e;
  e.kind = static_cast<std::uint32_t>(ReplayEventKind::Click);
  e.name = std::string(name);
  return e;
}

// Goes over the list once for each group of events instead of once in list order, so the outcome
// does not depend on how the groups are mixed in the recording. Without a scene the frame's events
// are dropped.
void apply_events(eng::Game& game, const std::vector<eng::ReplayEvent>& events) {
  if (!game.has_scene()) return;
  // The recorded frame's order: the devices' pointer actions reached the hit test first, then
  // the script's clicks, then the menu commands.
  for (const eng::ReplayEvent& e : events) {
    using Kind = eng::PointerAction::Kind;
    switch (static_cast<ReplayEventKind>(e.kind)) {
      case ReplayEventKind::PointerDown:
        game.input().add_pointer_action({Kind::Down, {e.x, e.y}});
        break;
      case ReplayEventKind::PointerUp:
        game.input().add_pointer_action({Kind::Up, {e.x, e.y}});
        break;
      case ReplayEventKind::PointerMove:
        game.input().add_pointer_action({Kind::Move, {e.x, e.y}});
        break;
      // Clicks and commands wait for their own loops below; a kind that no loop knows is passed
      // over.
      default:
        break;
    }
  }
  // Must come after the loop that queues the pointer actions and before the scripted clicks. Left
  // to the later read() in the poll_input hook, the clicks would overtake the pointer.
  eng::ui_input(game).read_pointer(game);
  for (const eng::ReplayEvent& e : events)
    if (static_cast<ReplayEventKind>(e.kind) == ReplayEventKind::Click)
      eng::ui_input(game).press(game, e.name);
  // The code is a number out of a file, so it is checked before the cast to UiCommand. The upper
  // end is Pause: a command numbered after it would be recorded but dropped here, so this bound
  // has to move with the enum.
  for (const eng::ReplayEvent& e : events)
    if (static_cast<ReplayEventKind>(e.kind) == ReplayEventKind::Command && e.code >= 0 &&
        e.code <= static_cast<std::int32_t>(eng::UiCommand::Pause))
      game.input().add_command({static_cast<eng::UiCommand>(e.code), e.x != 0});
}

// ---- What a recording must match ----

std::vector<eng::ReplayDataFile> data_file_hashes(const std::filesystem::path& dir) {
  std::vector<eng::ReplayDataFile> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    // The data files proper are read (and refused when bad) by their loaders; what cannot
    // be read here hashes as empty, which no recording of real data matches.
    const std::string bytes = eng::read_small_file(entry.path(), kMaxDataFile, "data file").bytes;
    eng::Hash64 h;
    h.bytes(bytes.data(), bytes.size());
    out.push_back({entry.path().filename().string(), h.value()});
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return out;
}

// Returns an empty text when the recording fits, otherwise the complaints joined by "; ". With a
// and b recorded, and a changed b and a new c here, it reports a missing, b different and c not
// there before. Another build of the same version is no mismatch here; open_replay deals with
// that.
std::string replay_mismatch(const eng::ReplayHeader& recorded, std::string_view version,
                            const std::vector<eng::ReplayDataFile>& files) {
  std::vector<std::string> faults;
  if (recorded.game_version != version)
    faults.push_back("it was recorded by " + recorded.game_version + ", this is " + std::string(version));
  auto find = [](const std::vector<eng::ReplayDataFile>& list, const std::string& name) {
    return std::find_if(list.begin(), list.end(), [&](const auto& f) { return f.name == name; });
  };
  // This direction finds files that are gone or changed; the loop after it finds those that exist
  // only here.
  for (const eng::ReplayDataFile& f : recorded.data_files) {
    const auto here = find(files, f.name);
    if (here == files.end())
      faults.push_back("data file " + f.name + " is missing here");
    else if (here->hash != f.hash)
      faults.push_back("data file " + f.name + " differs from the one it was recorded with");
  }
  for (const eng::ReplayDataFile& f : files)
    if (find(recorded.data_files, f.name) == recorded.data_files.end())
      faults.push_back("data file " + f.name + " was not there when it was recorded");
  std::string out;
  for (const std::string& f : faults) out += (out.empty() ? "" : "; ") + f;
  return out;
}

// The launch options that can change how a run goes, as text. options_from_settings demands these
// same keys, apart from "models", which create looks up itself; a key renamed here must be renamed
// there. The seed is not among them, having a field of its own in the header.
std::map<std::string, std::string> recorded_settings(const eng::LaunchOptions& o) {
  return {
      {"headless", o.headless ? "1" : "0"},
      {"step", format_double(o.step)},
      {"scene", o.scene},
      {"dev_keys", o.dev_keys ? "1" : "0"},
      {"autopilot", o.autopilot ? "1" : "0"},
      {"offline", o.offline ? "1" : "0"},
      {"ads_fill", o.ads_fill ? "1" : "0"},
      {"ad_latency", format_double(o.ad_latency)},
      {"ad_seconds", format_double(o.ad_seconds)},
      {"no_store", o.no_store ? "1" : "0"},
      // A run that draws dresses its scenes with models (objects of their own), so its
      // replay must read them too to reach the same state.
      {"models", !o.headless || !o.screenshot.empty() ? "1" : "0"},
  };
}

// Works on its own copy of the options and returns it, so a failure leaves nothing half set for
// the caller. A missing or unreadable setting gives nullopt with the reason in error; defaults are
// not filled in for it.
std::optional<eng::LaunchOptions> options_from_settings(const std::map<std::string, std::string>& settings,
                                                        eng::LaunchOptions o, std::string& error) {
  // The tables hold pointers into o, the by-value parameter, and so are good only within this
  // call.
  struct Flag {
    const char* key;
    bool* field;
  };
  struct Number {
    const char* key;
    double* field;
    double min, max;
  };
  const Flag flags[] = {{"headless", &o.headless}, {"dev_keys", &o.dev_keys}, {"autopilot", &o.autopilot},
                        {"offline", &o.offline},   {"ads_fill", &o.ads_fill}, {"no_store", &o.no_store}};
  // The limits are inclusive. A step of 0 is refused, so the replayed game is not set up with a
  // step that makes no progress.
  const Number numbers[] = {{"step", &o.step, 1e-4, 1.0},
                            {"ad_latency", &o.ad_latency, 0, 60},
                            {"ad_seconds", &o.ad_seconds, 0, 600}};
  // Sets error itself when the key is absent, so the callers below just return on null.
  auto value = [&](const char* key) -> const std::string* {
    const auto it = settings.find(key);
    if (it == settings.end()) error = "it does not say its launch setting '" + std::string(key) + "'";
    return it == settings.end() ? nullptr : &it->second;
  };
  for (const Flag& f : flags) {
    const std::string* v = value(f.key);
    if (!v) return std::nullopt;
    if (!parse_bool(*v, *f.field)) {
      error = "its launch setting " + std::string(f.key) + " is '" + *v + "'";
      return std::nullopt;
    }
  }
  for (const Number& n : numbers) {
    const std::string* v = value(n.key);
    if (!v) return std::nullopt;
    // Written as "not within the limits" rather than "below or above" so that a NaN, for which
    // both comparisons are false, is refused too.
    if (!parse_double(*v, *n.field) || !(*n.field >= n.min && *n.field <= n.max)) {
      error = "its launch setting " + std::string(n.key) + " is '" + *v + "'";
      return std::nullopt;
    }
  }
  // An empty scene name is valid: create takes it as the first scene.
  const std::string* scene = value("scene");
  if (!scene) return std::nullopt;
  o.scene = *scene;
  return o;
}

namespace {

// "user.<key>", or "user.<section>.<key>" for a key that more than one section has (the
// bindings' [keys] and [pad] both have a throttle).
std::string recorded_user_key(const eng::SettingDef& d, const std::vector<eng::SettingDef>& table) {
  // The count includes d itself, so 1 means the key is unique. A throttle in [keys] and [pad]
  // counts 2 and becomes "user.keys.throttle" and "user.pad.throttle". Giving a second section a
  // key that already exists therefore changes the recorded name of the first one as well, and
  // older recordings no longer supply it.
  const auto same =
      std::count_if(table.begin(), table.end(), [&](const eng::SettingDef& o) { return o.key == d.key; });
  std::string key = kUserSettingPrefix;
  if (same > 1) key.append(d.section).append(".");
  return key.append(d.key);
}

}  // namespace

// Writes the settings into the same map as the launch options, kept apart by the prefix;
// user_settings_from reads them back. The table holds pointers to fields that can be written, so
// it is made over a copy of the const settings.
void record_user_settings(const eng::UserSettings& user, std::map<std::string, std::string>& settings) {
  eng::UserSettings copy = user;
  const std::vector<eng::SettingDef> table = eng::settings_table(copy);
  for (const eng::SettingDef& d : table) {
    // One branch for each type a field can point to. The last uses std::get, which throws for a
    // type not handled above it; a new field type needs a branch here and in user_settings_from.
    std::string text;
    if (auto* b = std::get_if<bool*>(&d.field))
      text = **b ? "1" : "0";
    else if (auto* i = std::get_if<int*>(&d.field))
      text = std::to_string(**i);
    else if (auto* f = std::get_if<float*>(&d.field))
      text = format_double(static_cast<double>(**f));  // 17 digits: the float comes back exactly
    else
      text = *std::get<std::string*>(d.field);
    settings[recorded_user_key(d, table)] = text;
  }
}

// Starts from default settings and lays the recorded values over them. The first value that does
// not parse or is out of range ends it with nullopt and the reason in error.
std::optional<eng::UserSettings> user_settings_from(const std::map<std::string, std::string>& settings,
                                                    std::string& error) {
  eng::UserSettings s;
  const std::vector<eng::SettingDef> table = eng::settings_table(s);
  for (const eng::SettingDef& d : table) {
    const auto it = settings.find(recorded_user_key(d, table));
    // A setting the recording does not mention keeps its default, unlike a launch option, whose
    // absence is an error.
    if (it == settings.end()) continue;
    const std::string& v = it->second;
    bool ok = true;
    double number = 0;
    if (auto* b = std::get_if<bool*>(&d.field)) {
      ok = parse_bool(v, **b);
    } else if (auto* i = std::get_if<int*>(&d.field)) {
      // Read as a double so that "3.5" can be told from "3" by its floor. The limits are checked
      // before the cast, because converting a double that does not fit an int is undefined.
      ok = parse_double(v, number) && std::isfinite(number) && number == std::floor(number) &&
           number >= d.min && number <= d.max;
      if (ok) **i = static_cast<int>(number);
    } else if (auto* f = std::get_if<float*>(&d.field)) {
      // Held to its limits as a float, as it was written: 0.1 is a hair above 0.1f.
      // Near its limits first: a huge double has no float to become.
      ok = parse_double(v, number) && number >= d.min - 1 && number <= d.max + 1;
      // The cast is made only once the number is known to be near the limits; 0 stands in
      // otherwise and is not stored.
      const float value = ok ? static_cast<float>(number) : 0.f;
      // With a maximum of 0.1, the float 0.1f is written as 0.10000000149011612. Compared as
      // doubles that would be over the limit; as floats the two are equal.
      ok = ok && value >= static_cast<float>(d.min) && value <= static_cast<float>(d.max);
      if (ok) **f = value;
    } else {
      // An empty list of choices means that free text is accepted.
      ok = d.choices.empty() || std::find(d.choices.begin(), d.choices.end(), v) != d.choices.end();
      if (ok) *std::get<std::string*>(d.field) = v;
    }
    if (!ok) {
      // The prefix is cut off for the message, so "user.keys.throttle" is reported as
      // "keys.throttle".
      error = "its setting " +
              recorded_user_key(d, table).substr(std::string_view(kUserSettingPrefix).size()) + " is '" + v +
              "'";
      return std::nullopt;
    }
  }
  return s;
}

// ---- Recording ----

RunRecorder::RunRecorder(eng::Game& game, eng::ReplayHeader header)
    : wall_clock([] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
      }),
      game_(game),
      writer_(std::move(header)) {
  for (const auto& [key, value] : game.store().all()) writer_.header().stored[key] = value;
}

// The hooks capture this, so the recorder must outlive the loop that calls them and must not be
// moved. In each frame input_read has to run before frame_done, which closes the frame that
// input_read filled.
FrameHooks RunRecorder::hooks() {
  return {
      .input_read = [this](eng::Game& g) { input_read(g); },
      .frame_done = [this](eng::Game& g) { frame_done(g); },
  };
}

// Takes the input after it was read but before the game acts on it, which is the point where
// poll_input puts it back during playback.
void RunRecorder::input_read(eng::Game& game) {
  pending_.input = game.input().state();
  pending_.screen_width = game.gui().screen_width();
  pending_.screen_height = game.gui().screen_height();
  // The frame's events in the order the UI reads them: pointer actions, then the script's
  // clicks (already added by the script's observer), then menu commands.
  std::vector<eng::ReplayEvent> events;
  for (const eng::PointerAction& a : game.input().frame_pointer_actions())
    events.push_back(pointer_event(a, pending_.screen_width, pending_.screen_height));
  // pending_.events holds only the script's clicks so far. They go in after the pointer actions,
  // and the finished list then replaces them.
  events.insert(events.end(), pending_.events.begin(), pending_.events.end());
  for (const eng::UiCommandEvent& c : game.input().commands())
    events.push_back(command_event(c.command, c.from_arrow_keys));
  pending_.events = std::move(events);
}

void RunRecorder::frame_done(eng::Game& game) {
  // The vehicle driven, for the replay menu, from the first frame of play on: a run that
  // completes no mission (free roam) names its vehicle too.
  if (!vehicle_noted_ && game.has_scene() && game.scene().name() == content::kGameplayScene) {
    writer_.header().meta["vehicle"] = std::to_string(game.store().get(keys::SelectedCar));
    vehicle_noted_ = true;
  }
  // The headless demo brings its autopilot along inside the run loop, before any frame.
  if (writer_.frame_count() == 0 && game.has_scene() && game.scene().find_first<content::Autopilot>())
    writer_.header().settings["autopilot"] = "1";
  pending_.step = game.clock().real_delta_ns();
  writer_.add_frame(pending_);
  pending_ = {};
  const eng::Nanos now = game.clock().real_ns();
  if (now >= next_checkpoint_) {
    writer_.add_checkpoint(eng::hash_game_state(game));
    next_checkpoint_ = (now / kSecond + 1) * kSecond;
  }
  if (!files_.empty()) {
    const eng::Nanos wall = wall_clock();
    if (next_save_ < 0) {
      next_save_ = wall + kSaveEvery;
    } else if (wall >= next_save_) {
      save();
      next_save_ = wall + kSaveEvery;
    }
  }
  for (const std::filesystem::path& file : std::exchange(after_frame_, {})) write(file);
}

// Describes the run for whoever lists recordings; replay_mismatch and create do not look at it. A
// later mission overwrites an earlier one, so the header names the last.
void RunRecorder::note_mission(const std::string& level, float time) {
  auto& meta = writer_.header().meta;
  meta["level"] = level;
  meta["time"] = content::format_race_time(time);
  meta["vehicle"] = std::to_string(game_.store().get(keys::SelectedCar));
}

// Writes the whole recording so far to each file, not just what was added since the last save.
void RunRecorder::save() {
  for (const auto& f : files_) write(f);
}

// Closes the recording at the present state, which may be in the middle of a run: the result is a
// complete replay that ends here. Call it between frames, since the final hash has to belong to
// the last frame added.
std::vector<std::uint8_t> RunRecorder::bytes() {
  writer_.header().meta["length"] = content::format_race_time(game_.clock().real_time());
  return writer_.bytes(eng::hash_game_state(game_));
}

bool RunRecorder::write(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> data = bytes();
  std::string error;
  if (eng::write_file_atomically(
          path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), error))
    return true;
  // A name claimed for this recording and never written is given back.
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0 && !ec)
    std::filesystem::remove(path, ec);
  if (!failure_told_) {
    failure_told_ = true;
    game_.log().warn("Replay not saved: " + error);
  }
  return false;
}

// The part of the header known from the launch alone. The stored values come in through the
// recorder's constructor and the player's settings through record_user_settings. The build goes
// into settings, where build_difference looks for it.
eng::ReplayHeader run_header(const eng::LaunchOptions& options) {
  eng::ReplayHeader h;
  h.game_version = std::string(game_version());
  h.data_files = data_file_hashes(eng::data_files_dir());
  h.seed = options.seed;
  h.settings = recorded_settings(options);
  record_build(h.settings);
  h.meta["date"] = utc_stamp();
  return h;
}

// An empty path means that no data directory could be found, and callers must check for it before
// building file names on it.
std::filesystem::path replays_dir(const std::string& data_dir_override) {
  const eng::UserDir dir =
      eng::resolve_user_dir(eng::UserDirKind::Data, data_dir_override, eng::process_env());
  if (!dir.ok()) return {};
  return dir.path / "replays";
}

// 15 characters, year first and seconds last, so text order is time order; UTC keeps that true
// when local clocks change. prune_runs counts on this length.
std::string utc_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

std::filesystem::path claim_file(const std::filesystem::path& dir, std::string_view prefix,
                                 std::string_view stamp) {
  const std::string base = std::string(prefix) + std::string(stamp);
  // Two recordings in one second keep both: the later gets a counter. The name is created
  // exclusively, so two copies of the game starting together cannot both take it.
  constexpr int kMostTries = 10000;
  for (int n = 1; n <= kMostTries; ++n) {
    const std::filesystem::path path =
        dir / (n == 1 ? base + ".dmr" : base + "-" + std::to_string(n) + ".dmr");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

std::filesystem::path next_run_file(const std::filesystem::path& dir, std::string_view stamp) {
  return claim_file(dir, "run-", stamp);
}

// Deletes the oldest runs until keep are left. Files that do not match "run-*.dmr" are neither
// counted nor touched, so renaming a recording is enough to keep it.
void prune_runs(const std::filesystem::path& dir, int keep) {
  std::error_code ec;
  std::vector<std::filesystem::path> runs;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("run-") && name.ends_with(".dmr")) runs.push_back(entry.path());
  }
  if (static_cast<int>(runs.size()) <= keep) return;
  // The stamp sorts by time; a counter suffix sorts after its plain name.
  std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
    // 19 is the length of "run-" plus the 15-character stamp. Stems with the same stamp but
    // different lengths go by length, which puts "-2" before "-10" where text order would reverse
    // them.
    const std::string x = a.stem().string(), y = b.stem().string();
    return x.size() == y.size() ? x < y : x.substr(0, 19) == y.substr(0, 19) ? x.size() < y.size() : x < y;
  });
  // With 12 runs and keep at 10, indexes 0 and 1 are removed, the two oldest. A file that cannot
  // be removed is left and the loop goes on.
  for (std::size_t i = 0; i + static_cast<std::size_t>(keep) < runs.size(); ++i)
    std::filesystem::remove(runs[i], ec);
}

void prune_best_runs(const std::filesystem::path& dir, int keep) {
  // best-fire-3-20270104-101500.dmr, or -2, -3 ... after the stamp for a second one that second.
  static const std::regex kBest(R"(best-(.+)-(\d{8}-\d{6})(?:-(\d+))?\.dmr)");
  struct Best {
    std::string stamp;
    int counter;
    std::filesystem::path path;
  };
  std::map<std::string, std::vector<Best>> by_level;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    std::smatch m;
    if (!std::regex_match(name, m, kBest) || !entry.is_regular_file(ec)) continue;
    by_level[m[1].str()].push_back(
        {m[2].str(), m[3].matched ? std::atoi(m[3].str().c_str()) : 1, entry.path()});
  }
  for (auto& [level, runs] : by_level) {
    if (static_cast<int>(runs.size()) <= keep) continue;
    std::sort(runs.begin(), runs.end(), [](const Best& a, const Best& b) {
      return a.stamp != b.stamp ? a.stamp > b.stamp : a.counter > b.counter;  // newest first
    });
    for (std::size_t i = static_cast<std::size_t>(keep); i < runs.size(); ++i)
      std::filesystem::remove(runs[i].path, ec);
  }
}

void remove_stale_writes(const std::filesystem::path& dir) {
  // A write takes milliseconds; a minute-old temporary file is one whose writer was killed.
  eng::remove_stale_temp_files(dir, std::chrono::minutes(1));
}

// ---- Playback ----

ReplaySession::OwnAdManager::OwnAdManager() : kept(AdsScript::instance) { AdsScript::instance.reset(); }

// Puts back the global ad manager that the constructor set aside and cleared. Sessions that
// overlap must therefore end in the reverse order of their making, or the wrong one is left in
// place.
ReplaySession::OwnAdManager::~OwnAdManager() { AdsScript::instance = kept; }

// cursor_ is built from the member because the parameter has been moved from by then. Members
// initialise in the order they are declared, so replay_ has to stay declared before cursor_.
ReplaySession::ReplaySession(eng::Replay replay) : replay_(std::move(replay)), cursor_(replay_) {}

// The poll_input hook holds a plain pointer to this session, so it is taken off before the members
// go.
ReplaySession::~ReplaySession() {
  if (game_) game_->poll_input = nullptr;
}

// Checks the recording first, then builds a game in the order its parts depend on each other:
// stored values, services, scenes, models, first scene, autopilot, input hook. A failure returns
// null with the reason in error, and the half-built session is destroyed on the way out. A null
// shown means nobody watches: no UI meshes are built and the quality is low.
std::unique_ptr<ReplaySession> ReplaySession::create(eng::Replay replay, std::string& error,
                                                     const eng::PresentationSettings* shown) {
  error = replay_mismatch(replay.header, game_version(), data_file_hashes(eng::data_files_dir()));
  if (!error.empty()) return nullptr;
  // Starts from default options, not from those of the present command line, which must not leak
  // into the replayed run.
  const auto options = options_from_settings(replay.header.settings, eng::LaunchOptions{}, error);
  if (!options) return nullptr;
  auto user = user_settings_from(replay.header.settings, error);
  if (!user) return nullptr;
  try {
    content::validate_content();
  } catch (const content::DataError& e) {
    error = e.what();
    return nullptr;
  }
  // The parameter is empty from here on; what follows reads the recording from s->replay_.
  std::unique_ptr<ReplaySession> s(new ReplaySession(std::move(replay)));
  // Filled before the game is made on top of it, so that whatever the game reads at its start is
  // already the recorded value.
  for (const auto& [key, value] : s->replay_.header.stored) s->store_.set(key, value);
  eng::LaunchOptions opt = *options;
  opt.seed = s->replay_.header.seed;
  s->game_ = std::make_unique<eng::GameWithModels>(s->store_, eng::GameDef{.seed = opt.seed});
  eng::Game& game = *s->game_;
  game.set_service(std::make_unique<eng::LaunchOptions>(opt));
  // The recorded settings.toml, never written back (no file): the replayed options panel
  // changes them as the player did.
  game.audio().set_master(user->master_volume);
  game.set_service(std::make_unique<eng::UserSettings>(std::move(*user)));
  // Keys rebound when it was recorded: the recorded presses mean what they meant then.
  if (const auto k = s->replay_.header.settings.find("keys"); k != s->replay_.header.settings.end()) {
    // Begins with the default bindings and lays the recorded text over them. A recording without a
    // "keys" entry leaves the new game's own bindings alone.
    eng::Bindings b = eng::default_bindings();
    if (!eng::set_key_bindings_text(k->second, b)) {
      error = "its key bindings '" + k->second + "' are not ones this game reads";
      return nullptr;
    }
    game.input().set_bindings(b);
  }
  // A replay keeps no ghost and shows none unless its player asks (the window's replay).
  auto ghosts = std::make_unique<content::GhostOptions>();
  ghosts->show = ghosts->keep = false;
  game.set_service(std::move(ghosts));
  // No opener: a replay presses the link buttons again but never opens the browser.
  eng::install_platform_services(game, opt);
  game.log().set_level(eng::LogLevel::Warn);
  game.set_service(std::make_unique<eng::UiMeshes>()).build = shown != nullptr;
  auto look = std::make_unique<eng::PresentationSettings>(shown ? *shown : eng::PresentationSettings{});
  if (!shown) look->quality = eng::Quality::Low;
  game.set_service(std::move(look));
  content::add_scenes(game);
  // A recording without this entry is replayed without models. Loading them when the run had none
  // would add objects and change the hashed state.
  if (const auto m = s->replay_.header.settings.find("models");
      m != s->replay_.header.settings.end() && m->second == "1") {
    try {
      content::load_models(game);
    } catch (const content::DataError& e) {
      error = e.what();
      return nullptr;
    }
  }
  // An empty name means scene 0, while a name that is not found comes back negative and is
  // refused.
  const int first = opt.scene.empty() ? 0 : game.scene_index(opt.scene);
  if (first < 0) {
    error = "it starts in a scene named '" + opt.scene + "', which this game does not have";
    return nullptr;
  }
  try {
    game.load_scene_now(first);
  } catch (const content::DataError& e) {
    error = e.what();
    return nullptr;
  }
  // Created after the first scene is loaded, because it is put into that scene, and kept across
  // later loads. The flag may come from the launch options or from frame_done, which sets it when
  // an autopilot was present at the first frame.
  if (opt.autopilot) {
    auto& pilot = game.scene().create("Autopilot");
    pilot.keep_across_loads();
    pilot.add<content::Autopilot>();
  }
  // A plain pointer rather than s, which is handed to the caller; the session itself does not move
  // when its unique_ptr does.
  ReplaySession* self = s.get();
  // The recorded presses first, then the input exactly as the recorded input step left it.
  game.poll_input = [self](eng::Game& g) {
    // frame_ is whatever step() read last. State and screen size are set before apply_events, so
    // its hit test runs at the recorded size; read() comes last and takes up the commands it
    // queued.
    g.input().set_state(self->frame_.input);
    g.gui().set_screen_size(self->frame_.screen_width, self->frame_.screen_height);
    apply_events(g, self->frame_.events);
    eng::ui_input(g).read(g);
  };
  return s;
}

// Plays one recorded frame; false means that none were left and the game did not move. frame_ must
// be filled before frame() is called, since poll_input reads it from inside that call.
bool ReplaySession::step() {
  if (!cursor_.next(frame_)) return false;
  game_->frame(frame_.step);
  const auto& checkpoints = replay_.checkpoints;
  // A loop, as more than one checkpoint can lie at or before this frame. They are used up in
  // order, and one whose frame has already gone by is skipped without a comparison.
  while (next_checkpoint_ < checkpoints.size() &&
         checkpoints[next_checkpoint_].frame <= cursor_.frames_read()) {
    const eng::ReplayCheckpoint& c = checkpoints[next_checkpoint_++];
    // Only the first difference is kept, since later ones usually follow from it. Once the run has
    // parted, no more hashing is done.
    if (parting_ || c.frame != cursor_.frames_read()) continue;
    const std::uint64_t here = eng::hash_game_state(*game_);
    if (here != c.hash) parting_ = Parting{c.frame, eng::to_seconds(game_->clock().real_ns()), c.hash, here};
  }
  return true;
}

// Hashes the state as it is now, so it can be held against the recorded final hash only after
// step() has returned false.
std::uint64_t ReplaySession::final_hash() { return eng::hash_game_state(*game_); }

// Swaps the output under a running game; a null mixer closes the sound. The playing loops are
// looked up while the old mixer is still in place and started again after the swap.
void ReplaySession::hear(std::unique_ptr<eng::Mixer> mixer, const eng::VolumeMix& mix) {
  // Loops already sounding (the engine of a car on the road when the watching starts) go
  // on in the new mixer; one-shots have had their moment.
  std::vector<eng::AudioSource*> looping;
  if (game_->has_scene())
    for (eng::AudioSource* a : game_->scene().find_all<eng::AudioSource>())
      if (a->loop && a->is_playing()) looping.push_back(a);
  game_->audio().set_mix(mix);
  game_->audio().set_mixer(std::move(mixer));
  for (eng::AudioSource* a : looping) a->play();
}

// False until the last frame has been played. A run that parted and came back to the same final
// state does not count as a match.
bool ReplaySession::matches() { return finished() && !parting_ && final_hash() == replay_.final_hash; }

ReplayOpening::ReplayOpening(eng::Replay replay, const eng::PresentationSettings* shown)
    : replay_(std::move(replay)), shown_(shown), differs_(build_difference(replay_.header.settings)) {
  if (differs_.empty()) {
    done_ = same_ = true;
    return;
  }
  probe_ = ReplaySession::create(replay_, error_);
  if (!probe_) done_ = true;
}

bool ReplayOpening::advance(std::uint64_t frames) {
  if (done_) return true;
  for (std::uint64_t n = 0; n < frames; ++n)
    if (probe_->parting() || !probe_->step()) {
      same_ = probe_->matches();
      parting_ = probe_->parting();
      probe_.reset();  // gone before the next one is made: each keeps the ad manager before it
      done_ = true;
      break;
    }
  return done_;
}

std::unique_ptr<ReplaySession> ReplayOpening::take(std::string& error, std::string& note) {
  note.clear();
  if (!error_.empty()) {
    error = error_;
    return nullptr;
  }
  if (!same_) {
    error = "it was recorded by another build of " + std::string(game_version()) + " (" + differs_ +
            ") and plays otherwise here";
    if (parting_)
      error +=
          ": it parts from the recording at " + std::to_string(static_cast<long>(parting_->second)) + " s";
    return nullptr;
  }
  if (!differs_.empty()) note = "it was recorded by another build (" + differs_ + ") and plays the same here";
  return ReplaySession::create(std::move(replay_), error, shown_);
}

std::unique_ptr<ReplaySession> open_replay(eng::Replay replay, std::string& error, std::string& note,
                                           const eng::PresentationSettings* shown) {
  ReplayOpening opening(std::move(replay), shown);
  while (!opening.advance(UINT64_MAX)) {
  }
  return opening.take(error, note);
}

namespace {

std::optional<eng::Replay> load_replay_file(const std::string& path, std::string& error) {
  const eng::FileRead read = eng::read_small_file(path, kMaxReplayFile, "recording");
  if (!read.ok()) {
    // The caller's line names the file.
    error = "cannot read it: " + read.error.substr(std::min(read.error.size(), path.size() + 2));
    return std::nullopt;
  }
  const std::vector<std::uint8_t> bytes(read.bytes.begin(), read.bytes.end());
  return eng::parse_replay(bytes, error);
}

// Headless: as fast as it goes, or paced to the recording's time over speed when asked.
class HeadlessReplay final : public eng::FrameLoop {
 public:
  HeadlessReplay(ReplaySession& s, std::optional<double> speed)
      : s_(s), speed_(speed), next_(std::chrono::steady_clock::now().time_since_epoch().count()) {}
  bool frame() override {
    if (!s_.step()) return false;
    if (speed_)
      next_ += static_cast<std::int64_t>(static_cast<double>(s_.game().clock().real_delta_ns()) / *speed_);
    return true;
  }
  eng::Nanos next_start() const override { return speed_ ? next_ : 0; }

 private:
  ReplaySession& s_;
  const std::optional<double> speed_;
  eng::Nanos next_;
};

void play_headless(ReplaySession& s, std::optional<double> speed) {
  HeadlessReplay frames(s, speed);
  eng::run_main_loop(frames);
}

// Must stay in rising order with 1 at index 2: play_in_window searches it from below and starts
// from that index.
constexpr double kSpeeds[] = {0.25, 0.5, 1, 2, 4, 8, 16};

// A camera of the watcher's own, put on the scene's camera only while a frame is drawn: the
// replayed game never sees it, so watching freely changes nothing of the replay.
struct FreeCamera {
  eng::Vec3 position{0, 10, -10};
  float yaw = 0, pitch = -0.3f;  // radians; yaw 0 looks along +Z
  std::array<bool, 6> moving{};  // W S A D Q E, by their place on the keyboard

  eng::Quat rotation() const {
    return glm::angleAxis(yaw, eng::Vec3(0, 1, 0)) * glm::angleAxis(-pitch, eng::Vec3(1, 0, 0));
  }
  void take_from(const eng::Transform& t) {
    position = t.position();
    const eng::Vec3 f = t.forward();
    yaw = std::atan2(f.x, f.z);
    pitch = std::asin(std::clamp(f.y, -1.f, 1.f));
  }
  void move(float seconds) {
    const eng::Quat q = rotation();
    const eng::Vec3 forward = q * eng::Vec3(0, 0, 1), right = q * eng::Vec3(1, 0, 0);
    const float step = 25.f * seconds;  // metres a second
    if (moving[0]) position += forward * step;
    if (moving[1]) position -= forward * step;
    if (moving[2]) position -= right * step;
    if (moving[3]) position += right * step;
    if (moving[4]) position.y -= step;
    if (moving[5]) position.y += step;
  }
  void hold(const eng::Input& keys) {
    constexpr std::array<eng::Key, 6> kMoves{eng::Key::W, eng::Key::S, eng::Key::A,
                                             eng::Key::D, eng::Key::Q, eng::Key::E};
    for (std::size_t i = 0; i < kMoves.size(); ++i) moving[i] = keys.key_held(kMoves[i]);
  }
};

// Null when there is no scene, or no camera in it; both callers go on without one.
eng::Object* scene_camera_object(eng::Game& game) {
  if (!game.has_scene()) return nullptr;
  auto* c = game.scene().find_first<eng::Camera>();
  return c ? &c->object() : nullptr;
}

void draw_replay(ReplaySession& s, eng::Window& window, eng::Renderer& renderer, const FreeCamera* free,
                 const ReplayView& view) {
  eng::Game& game = s.game();
  eng::Object* cam = free ? scene_camera_object(game) : nullptr;
  const eng::Vec3 kept_position = cam ? cam->transform().local_position() : eng::Vec3{};
  const eng::Quat kept_rotation = cam ? cam->transform().local_rotation() : eng::Quat{};
  if (cam) {
    cam->transform().set_position(free->position);
    cam->transform().set_rotation(free->rotation());
  }
  const eng::UiInput& ui = eng::ui_input(game);
  // The HUD laid out for this window, whatever the screen it was recorded on, with the
  // viewer's badge and end card over it.
  with_window_layout(game, window.width(), window.height(), [&] {
    if (game.has_scene())
      if (auto* g = game.scene().find_first<content::Guidance>()) g->lay_out();
    const eng::Gui::Mark mark = game.gui().mark();
    add_replay_overlay(game.gui(), view, window.width(), window.height());
    renderer.draw(game, window.width(), window.height(),
                  {.pressed = ui.pressed(), .focused = ui.focused(game)});
    game.gui().drop_after(mark);
  });
  if (cam) {
    cam->transform().set_local_position(kept_position);
    cam->transform().set_local_rotation(kept_rotation);
  }
  window.swap();
}

// The frames of a replay in a window: one recorded frame or several (at high speed) per
// drawn frame, paced to the recording's time over the chosen speed, under the REPLAY badge.
// At the end a card offers WATCH AGAIN (Enter, or a click), which runs the recording afresh
// in s, and BACK, or EXIT when exits (Escape, at any time, or a click).
class ReplayWatch final : public eng::FrameLoop {
 public:
  static constexpr std::chrono::milliseconds kCheckSlice{10};  // of each frame, for the unseen check

  ReplayWatch(std::unique_ptr<ReplaySession>& s, const eng::PresentationSettings* shown, eng::Window& window,
              eng::Renderer& renderer, eng::SdlInput& devices, double speed, bool follow,
              const eng::VolumeMix& mix, bool exits)
      : s_(s),
        shown_(shown),
        window_(window),
        renderer_(renderer),
        devices_(devices),
        mix_(mix),
        rate_(speed),
        free_(!follow),
        exits_(exits) {
    for (int i = 0; i < static_cast<int>(std::size(kSpeeds)); ++i)
      if (kSpeeds[i] <= speed) speed_index_ = i;
    hear();
    last_ = std::chrono::steady_clock::now();
  }
  ~ReplayWatch() override {
    // The device closes before the replayed scene's sources go with its game.
    if (s_) s_->hear(nullptr, mix_);
    window_.set_title("Drift Missions");
  }
  ReplayWatch(const ReplayWatch&) = delete;
  ReplayWatch& operator=(const ReplayWatch&) = delete;

  // What ended the watch: Leave, or None while it goes on. A WATCH AGAIN that could not open
  // the recording afresh ends it with error set and s empty.
  ReplayChoice choice() const { return choice_; }
  const std::string& error() const { return error_; }

  bool frame() override {
    if (quit_) return false;
    if (reopening_) return reopen_more();
    controls();
    if (quit_) return false;
    if (choice_ == ReplayChoice::Again) {
      again();
      return reopen_more();
    }
    ReplaySession& s = *s_;
    eng::Game& game = s.game();
    const auto now = std::chrono::steady_clock::now();
    const double real = static_cast<double>(
        std::min<std::chrono::nanoseconds>(now - last_, std::chrono::milliseconds(100)).count());
    last_ = now;
    if (!paused_ && !s.finished()) {
      budget_ns_ += real * rate_;
      // At high speed several recorded frames run per drawn one; a slow machine drops the
      // backlog instead of falling ever further behind.
      for (int n = 0; budget_ns_ > 0 && n < 256 && s.step(); ++n)
        budget_ns_ -= static_cast<double>(game.clock().real_delta_ns());
      budget_ns_ = std::min(budget_ns_, 1e8);
    }
    if (free_ && !cam_placed_) {
      // The free camera starts where the following one is.
      if (eng::Object* o = scene_camera_object(game)) cam_.take_from(o->transform());
      cam_placed_ = true;
    }
    if (free_) cam_.move(static_cast<float>(real * 1e-9));
    show_title();
    draw_replay(s, window_, renderer_, free_ ? &cam_ : nullptr, view());
    return true;
  }

 private:
  void hear() {
    std::string no_sound;
    std::vector<std::string> library;  // the sound library's own lines: the notice below says it
    if (auto device = eng::SdlMixer::open(no_sound, &library))
      s_->hear(std::move(device), mix_);
    else
      std::fprintf(stderr, "drift-missions: the replay plays without sound: %s\n", no_sound.c_str());
  }

  ReplayView view() const {
    return {.seconds = s_->game().clock().real_time(),
            .rate = rate_,
            .paused = paused_,
            .finished = s_->finished(),
            .free_camera = free_,
            .exits = exits_};
  }

  // A fresh run of the same recording, from its start: opened a slice of each frame (a
  // recording of another build is replayed unseen first), the window answering meanwhile.
  void again() {
    choice_ = ReplayChoice::None;
    eng::Replay replay = s_->replay();
    s_->hear(nullptr, mix_);
    s_.reset();  // gone before the next is made: each keeps the ad manager before it
    reopening_.emplace(std::move(replay), shown_);
  }

  bool reopen_more() {
    const auto until = std::chrono::steady_clock::now() + kCheckSlice;
    bool known = reopening_->advance(64);
    while (!known && std::chrono::steady_clock::now() < until) known = reopening_->advance(64);
    if (!known) {
      keys_.begin_frame();
      const eng::WindowEvents events = eng::poll_events(window_, devices_, keys_);
      if (events.quit || keys_.key_down(eng::Key::Escape)) {
        error_ = "given up while it was checked";
        reopening_.reset();
        leave();
        return false;
      }
      return true;
    }
    std::string note;
    s_ = reopening_->take(error_, note);
    reopening_.reset();
    if (!s_) {
      leave();
      return false;
    }
    hear();
    paused_ = false;
    cam_placed_ = false;
    budget_ns_ = 0;
    last_ = std::chrono::steady_clock::now();
    return true;
  }

  void leave() {
    quit_ = true;
    choice_ = ReplayChoice::Leave;
  }

  // Space pauses, . steps one frame, Right/+ and Left/- change the speed, C switches the
  // camera, W A S D Q E and a dragged mouse move the free one, Escape (or closing the window)
  // ends; at the end Enter watches again.
  void controls() {
    keys_.begin_frame();
    const eng::WindowEvents events = eng::poll_events(window_, devices_, keys_);
    if (events.quit || keys_.key_down(eng::Key::Escape)) return leave();
    const auto typed = [&](char c) { return events.typed.find(c) != std::string::npos; };
    if (s_->finished() && (keys_.key_down(eng::Key::Return))) {
      choice_ = ReplayChoice::Again;
      return;
    }
    for (const eng::PointerAction& a : keys_.take_pointer_actions()) {
      if (a.kind != eng::PointerAction::Kind::Down) continue;
      const ReplayChoice c = end_card_choice(view(), window_.width(), window_.height(), a.position);
      if (c == ReplayChoice::Leave) return leave();
      if (c == ReplayChoice::Again) {
        choice_ = c;
        return;
      }
    }
    if (free_) {
      cam_.yaw -= events.drag.x * 0.005f;
      cam_.pitch = std::clamp(cam_.pitch - events.drag.y * 0.005f, -1.5f, 1.5f);
    }
    if (keys_.key_down(eng::Key::Space)) paused_ = !paused_;
    if (typed('.')) {
      // One recorded frame, then held there.
      paused_ = true;
      s_->step();
    }
    if (keys_.key_down(eng::Key::C)) free_ = !free_;
    const int last = static_cast<int>(std::size(kSpeeds)) - 1;
    if (keys_.key_down(eng::Key::Right) || typed('=') || typed('+'))
      set_speed(std::min(speed_index_ + 1, last));
    if (keys_.key_down(eng::Key::Left) || typed('-')) set_speed(std::max(speed_index_ - 1, 0));
    cam_.hold(keys_);
  }
  void set_speed(int index) {
    speed_index_ = index;
    rate_ = kSpeeds[index];
  }
  void show_title() {
    // A recording of this version made by another build of it may play otherwise: say so.
    char parted[64] = "";
    if (const auto& p = s_->parting())
      std::snprintf(parted, sizeof parted, "  (differs from the run from %.0f s)", p->second);
    char buf[224];
    std::snprintf(buf, sizeof buf, "Drift Missions replay  %.0f s  x%g%s  %s camera (C)%s%s",
                  s_->game().clock().real_time(), rate_, paused_ ? "  paused" : "",
                  free_ ? "free" : "following", parted, s_->finished() ? "  (the end)" : "");
    if (title_ != buf) window_.set_title(title_ = buf);
  }

  std::unique_ptr<ReplaySession>& s_;
  const eng::PresentationSettings* shown_;
  eng::Window& window_;
  eng::Renderer& renderer_;
  eng::SdlInput& devices_;
  const eng::VolumeMix mix_;
  eng::Input keys_;  // the watcher's keys, apart from the replayed game's input
  int speed_index_ = 2;
  double rate_;
  bool paused_ = false, quit_ = false, free_;
  const bool exits_;
  ReplayChoice choice_ = ReplayChoice::None;
  std::string error_;
  std::optional<ReplayOpening> reopening_;  // while WATCH AGAIN opens the recording afresh
  FreeCamera cam_;
  bool cam_placed_ = false;
  std::chrono::steady_clock::time_point last_;
  double budget_ns_ = 0;
  std::string title_;
};

}  // namespace

namespace {

// In a window of its own (--replay FILE): paced to the recording's time.
int play_window(std::unique_ptr<ReplaySession>& s, const std::string& file, const eng::LaunchOptions& cli,
                const eng::PresentationSettings& shown, double speed, const eng::VolumeMix& mix) {
  std::string error;
  auto window = eng::Window::open(
      {.width = cli.window_width, .height = cli.window_height, .fullscreen = cli.fullscreen}, error);
  std::unique_ptr<eng::Renderer> renderer;
  if (window) renderer = eng::Renderer::create(error);
  if (!renderer) {
    std::fprintf(stderr, "drift-missions: no window for the replay (%s); replaying headless\n",
                 error.c_str());
    play_headless(*s, std::nullopt);
    return 0;
  }
  eng::SdlInput devices;
  {
    // Watched again from the start as often as asked: a fresh run of the same recording.
    ReplayWatch watch(s, &shown, *window, *renderer, devices, speed, true, mix, true);
    eng::run_main_loop(watch);
    if (!s) {
      std::fprintf(stderr, "drift-missions: cannot replay %s again: %s\n", eng::escape_controls(file).c_str(),
                   eng::escape_controls(watch.error()).c_str());
      return 2;
    }
  }
  // Left early: the rest still runs, as the headless replay does (unpaced), so the end state
  // and its check are the recording's.
  play_headless(*s, std::nullopt);
  return 0;
}

// A replay chosen in the replay menu, watched in the game's window: the game watched from
// is silent meanwhile (its music would play on under the replay's), the replay sounds under
// its player's volumes, and the game gets its volume back and its keys let go (keys held
// when the replay began were let go during it, out of this game's sight) once it ends. A
// recording of another build is first replayed unseen, a slice of each frame, so the window
// goes on answering meanwhile (Escape gives up) while the game's last picture stays.
class LibraryWatch final : public eng::FrameLoop {
 public:
  LibraryWatch(std::string name, eng::Replay replay, eng::Window& window, eng::Renderer& renderer,
               eng::SdlInput& devices, bool follow, eng::Game& watcher)
      : name_(std::move(name)),
        window_(window),
        renderer_(renderer),
        devices_(devices),
        follow_(follow),
        watcher_(watcher),
        volume_(watcher.audio().volume()),
        shown_(shown_by(watcher)),
        opening_(std::in_place, std::move(replay), &shown_) {}
  ~LibraryWatch() override {
    watch_.reset();
    session_.reset();
    opening_.reset();
    watcher_.audio().set_volume(volume_);
    watcher_.input().release_all();
  }
  LibraryWatch(const LibraryWatch&) = delete;
  LibraryWatch& operator=(const LibraryWatch&) = delete;

  bool frame() override {
    if (opening_) return open_more();
    if (watch_->frame()) return true;
    if (!session_) watcher_.log().warn("Cannot replay " + name_ + " again: " + watch_->error());
    return false;
  }

 private:
  static eng::PresentationSettings shown_by(eng::Game& watcher) {
    const auto* shown = watcher.find_service<eng::PresentationSettings>();
    return shown ? *shown : eng::PresentationSettings{};
  }

  bool open_more() {
    const auto until = std::chrono::steady_clock::now() + ReplayWatch::kCheckSlice;
    bool known = opening_->advance(64);
    while (!known && std::chrono::steady_clock::now() < until) known = opening_->advance(64);
    if (!known) {
      keys_.begin_frame();
      const eng::WindowEvents events = eng::poll_events(window_, devices_, keys_);
      return !events.quit && !keys_.key_down(eng::Key::Escape);
    }
    std::string error, note;
    session_ = opening_->take(error, note);
    opening_.reset();
    if (!session_) {
      watcher_.log().warn("Cannot replay " + name_ + ": " + error);
      return false;
    }
    if (!note.empty()) watcher_.log().line("Replay " + name_ + ": " + note);
    watcher_.audio().set_volume(0);
    watch_.emplace(session_, &shown_, window_, renderer_, devices_, 1.0, follow_, watcher_.audio().mix(),
                   false);
    return true;
  }

  const std::string name_;
  eng::Window& window_;
  eng::Renderer& renderer_;
  eng::SdlInput& devices_;
  const bool follow_;
  eng::Game& watcher_;
  const float volume_;
  const eng::PresentationSettings shown_;
  std::optional<ReplayOpening> opening_;  // until the recording is known to play here
  eng::Input keys_;                       // the watcher's keys while the check runs
  std::unique_ptr<ReplaySession> session_;
  std::optional<ReplayWatch> watch_;
};

}  // namespace

FrameHooks::Watch watch_from_library(eng::Game& game) {
  return [&game](eng::Window& window, eng::Renderer& renderer,
                 eng::SdlInput& devices) -> std::unique_ptr<eng::FrameLoop> {
    auto* library = game.find_service<content::ReplayLibrary>();
    if (!library || !library->pending) return nullptr;
    const content::ReplayLibrary::Watch watch = *library->pending;
    library->pending.reset();
    const std::string name = watch.file.filename().string();
    std::string error;
    auto replay = load_replay_file(watch.file.string(), error);
    if (!replay) {
      game.log().warn("Cannot replay " + name + ": " + error);
      return nullptr;
    }
    return std::make_unique<LibraryWatch>(name, std::move(*replay), window, renderer, devices, watch.follow,
                                          game);
  };
}

int run_replay(const Parsed& parsed) {
  const eng::LaunchOptions& cli = parsed.options;
  if (const auto base = eng::sdl_base_path(); !base.empty()) eng::set_executable_dir(base);
  if (!cli.data_root.empty()) eng::set_data_root_option(cli.data_root);
  std::string error;
  auto replay = load_replay_file(parsed.replay_file, error);
  std::unique_ptr<ReplaySession> session;
  std::string note;
  const bool in_window = !cli.headless && eng::missing_display_reason().empty();
  if (replay)
    session = open_replay(std::move(*replay), error, note, in_window ? &parsed.presentation : nullptr);
  if (!session) {
    std::fprintf(stderr, "drift-missions: cannot replay %s: %s\n",
                 eng::escape_controls(parsed.replay_file).c_str(), eng::escape_controls(error).c_str());
    return 2;
  }
  if (!note.empty()) std::printf("Replay %s: %s\n", parsed.replay_file.c_str(), note.c_str());
  if (!in_window)
    play_headless(*session, parsed.speed);
  else if (play_window(session, parsed.replay_file, cli, parsed.presentation, parsed.speed.value_or(1.0),
                       parsed.presentation.volumes) != 0)
    return 2;
  const std::uint64_t hash = session->final_hash();
  std::printf("Replay %s: %" PRIu64 " frames, %.2f s, final state %s (recorded %s)\n",
              parsed.replay_file.c_str(), session->frames_run(), session->game().clock().real_time(),
              eng::hash_hex(hash).c_str(), eng::hash_hex(session->replay().final_hash).c_str());
  if (const auto& p = session->parting())
    std::printf("The run parts from the recording at %.0f s (frame %" PRIu64 "): state %s, recorded %s\n",
                p->second, p->frame, eng::hash_hex(p->replayed).c_str(), eng::hash_hex(p->recorded).c_str());
  if (!parsed.verify) return 0;
  if (session->matches()) {
    std::printf("The replay matches the recording\n");
    return 0;
  }
  std::printf("The replay does not match the recording\n");
  return 1;
}

}  // namespace app
