#pragma once
// Recording runs and playing recordings back.
//
// Every run is recorded: after each frame's input step the input model's state, the 2D
// layer's presses and, after the frame, its real step; the run's start (seed, stored
// settings, launch settings) and a hash of the state once a second of real time. The file
// goes to --record FILE and to the replays folder under the data directory, which keeps
// the last few runs. A replay builds the same game from the recording alone (its store is
// in memory: a replay never touches the player's progress) and feeds the frames back.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "app/replay_overlay.h"
#include "app/window_run.h"
#include "engine/core/game.h"
#include "engine/core/ref.h"
#include "engine/fx/quality.h"
#include "engine/platform/launch_options.h"
#include "engine/platform/user_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/ui_batch.h"
#include "engine/replay/replay_file.h"
#include "engine/sdl/sdl_input.h"
#include "engine/sdl/window.h"
#include "engine/store/store.h"

class AdsScript;

namespace app {

// ---- The 2D layer's presses as a recording carries them ----
// Pointer actions and menu commands are events of the input model, read by the UI's hit test
// like any device's; a script's click is a press at a button's centre, by name.
enum class ReplayEventKind : std::uint32_t {
  PointerDown = 1,  // x, y in screen pixels of a w x h screen
  PointerUp = 2,
  Command = 3,  // code: the UiCommand; x: 1 when it came from the arrow keys
  Click = 4,    // name: the button's object
  PointerMove = 5,
};
eng::ReplayEvent pointer_event(const eng::PointerAction& action, int screen_width, int screen_height);
eng::ReplayEvent command_event(eng::UiCommand command, bool from_arrow_keys);
eng::ReplayEvent click_event(std::string_view name);
// Puts a recorded frame's events back: pointer actions and commands into the input model
// (the UI reads them as it read the devices'), clicks pressed through the hit test. Unknown
// kinds are ignored.
void apply_events(eng::Game& game, const std::vector<eng::ReplayEvent>& events);

// ---- What a recording must match ----
// Every regular file of dir (the data files folder), by name, with the hash of its bytes.
std::vector<eng::ReplayDataFile> data_file_hashes(const std::filesystem::path& dir);
// Why a recording cannot be replayed by this game (another version, other data files), in
// words naming each difference; empty when it can.
std::string replay_mismatch(const eng::ReplayHeader& recorded, std::string_view version,
                            const std::vector<eng::ReplayDataFile>& files);

// Launch settings that shape a run, as text, and back onto a copy of base.
std::map<std::string, std::string> recorded_settings(const eng::LaunchOptions& options);
std::optional<eng::LaunchOptions> options_from_settings(const std::map<std::string, std::string>& settings,
                                                        eng::LaunchOptions base, std::string& error);

// The player's settings.toml as a recording carries them, "user.<key>" = value ("user.
// <section>.<key>" for a key two sections share), and back
// onto the defaults. Several shape the run (the keys' steering, which parts of the HUD
// exist), so a replay is made with the recorded ones, never the watcher's own. A recording
// that carries none (made before they were recorded) gets the defaults; a value past its
// limits is refused with its key in error.
inline constexpr const char* kUserSettingPrefix = "user.";
void record_user_settings(const eng::UserSettings& user, std::map<std::string, std::string>& settings);
std::optional<eng::UserSettings> user_settings_from(const std::map<std::string, std::string>& settings,
                                                    std::string& error);

// ---- Recording ----
class RunRecorder {
 public:
  // header: version, data files, seed, settings; the store's keys are taken here, so make
  // the recorder before anything of the game has run.
  RunRecorder(eng::Game& game, eng::ReplayHeader header);
  // The hooks of the run loops that feed this recorder.
  FrameHooks hooks();
  // For a script's own presses of buttons by name.
  void add_event(const eng::ReplayEvent& event) { pending_.events.push_back(event); }

  void input_read(eng::Game& game);
  void frame_done(eng::Game& game);

  // A completed mission, for the replay menu: the level ("fire-3"), its time, the vehicle.
  void note_mission(const std::string& level, float time);
  // Files the recording is kept in: written by save() at the end (hooks()'s run_over), and while the run
  // lasts every kSaveEvery of the wall clock (not of game time: a headless hour that runs in a second is
  // written once, a window run loses at most that much to a crash).
  void keep_in(std::vector<std::filesystem::path> files) { files_ = std::move(files); }
  static constexpr eng::Nanos kSaveEvery = 300'000'000'000;
  void save();
  // The wall clock the autosave reads (a monotonic clock; tests set their own).
  std::function<eng::Nanos()> wall_clock;

  eng::ReplayWriter& writer() { return writer_; }
  // The file as it stands, ending at the state after the last frame.
  std::vector<std::uint8_t> bytes();
  // Writes the file whole (a temporary beside it, then renamed). A failure is logged on
  // the game's log the first time only and play goes on; returns whether it was written.
  bool write(const std::filesystem::path& path);
  // The same once the frame now running has ended and been recorded: a recording ends at a
  // frame's end, so its final state is one a replay reaches (a completed mission is told
  // in the middle of its frame).
  void write_after_frame(std::filesystem::path path) { after_frame_.push_back(std::move(path)); }

 private:
  eng::Game& game_;
  eng::ReplayWriter writer_;
  eng::ReplayFrame pending_;
  eng::Nanos next_checkpoint_ = 1'000'000'000;
  eng::Nanos next_save_ = -1;                // on the wall clock; -1 until the first frame
  std::uint64_t saved_frames_ = UINT64_MAX;  // frame count of the last save(); none yet
  std::vector<std::filesystem::path> files_;
  std::vector<std::filesystem::path> after_frame_;
  bool failure_told_ = false;
  bool vehicle_noted_ = false;
};

// The replays folder (DATA_DIR/replays): the last kKeptRuns runs as run-<UTC>.dmr.
inline constexpr int kKeptRuns = 5;
std::filesystem::path replays_dir(const std::string& data_dir_override);
// A fresh name for this run's file, and removal of the oldest runs past kKeptRuns.
std::filesystem::path next_run_file(const std::filesystem::path& dir, std::string_view utc_stamp);
// DIR/PREFIX<stamp>.dmr, or with "-2", "-3", ... after the stamp when that name is taken,
// created empty at once so that no other run (of this game or another copy) takes it
// before it is written. Empty when no name could be created.
std::filesystem::path claim_file(const std::filesystem::path& dir, std::string_view prefix,
                                 std::string_view utc_stamp);
void prune_runs(const std::filesystem::path& dir, int keep);
// Each level's personal bests, best-LEVEL-<UTC>[-N].dmr: the newest keep of each level stay
// (the newest is the run its ghost was made from), the older ones go.
inline constexpr int kKeptBestRuns = 3;
void prune_best_runs(const std::filesystem::path& dir, int keep);
// What a folder of ours holds after kills in the middle of writes: temporary files of
// writes that never finished, removed when they are older than a write can take.
void remove_stale_writes(const std::filesystem::path& dir);
// "20261223-171500" of the current UTC time.
std::string utc_stamp();

// The header of a run the game is about to play: this game's version and data files, the
// seed and launch settings, the start time.
eng::ReplayHeader run_header(const eng::LaunchOptions& options);

// ---- Playback ----
// A game built from a recording alone, stepped one recorded frame at a time.
class ReplaySession {
 public:
  // Checks the recording against this game; on a mismatch or a fault returns null with
  // the reason (the caller exits with status 2). shown: how a replay watched in a window is
  // drawn (the watcher's quality and volumes); null for a headless one, which draws nothing
  // and so keeps the least of what is only ever drawn (no label meshes, the fewest
  // particles). Neither touches the state a replay reproduces.
  static std::unique_ptr<ReplaySession> create(eng::Replay replay, std::string& error,
                                               const eng::PresentationSettings* shown = nullptr);
  ~ReplaySession();

  eng::Game& game() { return *game_; }
  const eng::Replay& replay() const { return replay_; }
  // Runs the next frame; false once every frame has run.
  bool step();
  bool finished() const { return cursor_.frames_read() == replay_.frame_count; }
  std::uint64_t frames_run() const { return cursor_.frames_read(); }

  // The first recorded state hash this run did not reproduce; nullopt while all matched.
  struct Parting {
    std::uint64_t frame;
    double second;  // real time of the run at that frame
    std::uint64_t recorded, replayed;
  };
  const std::optional<Parting>& parting() const { return parting_; }
  // After the last frame: the state's hash and whether it is the recorded one.
  std::uint64_t final_hash();
  bool matches();

  // The replayed game's sounds (engine, tyres, chimes, music) through mixer, a window's
  // audio device, under the watcher's volumes mix; the recorded master volume and the game's
  // own sound switch, replayed with the rest, still mute what they muted in play. A replay
  // is silent until told (the null mixer); hear(nullptr, ...) makes it silent again.
  void hear(std::unique_ptr<eng::Mixer> mixer, const eng::VolumeMix& mix);

 private:
  // The ad manager is one a process by the game's own rule (a second one removes itself and
  // the game's rules reach the live one): while a replayed game lives, it has its own, and
  // the game it was watched from gets its own back afterwards. Without this a replay
  // watched from inside the game drove the watching game's ads, parted from its recording,
  // and left the watching game's own recording unable to replay.
  struct OwnAdManager {
    OwnAdManager();
    ~OwnAdManager();
    OwnAdManager(const OwnAdManager&) = delete;
    OwnAdManager& operator=(const OwnAdManager&) = delete;
    eng::Ref<AdsScript> kept;
  };

  ReplaySession(eng::Replay replay);
  OwnAdManager ads_;  // first: it outlives the replayed game
  eng::Replay replay_;
  eng::FrameCursor cursor_;
  eng::MemoryStore store_;
  std::unique_ptr<eng::Game> game_;
  eng::ReplayFrame frame_;
  std::size_t next_checkpoint_ = 0;
  std::optional<Parting> parting_;
};

// How a recording is opened to be watched or checked. Refused, with the reason in error, on
// another version or other data files; one made by another build of this version (another
// commit, compiler, flags or physics library) is first replayed out of sight and opened only
// when it reaches the state it recorded, with note saying so. Same source built the same way
// again is the same build; a build from edited files counts as another.
std::unique_ptr<ReplaySession> open_replay(eng::Replay replay, std::string& error, std::string& note,
                                           const eng::PresentationSettings* shown = nullptr);

// open_replay a piece at a time, for a run that goes on drawing meanwhile: advance() replays
// at most frames more of the unseen check and says whether the answer is known; take() then
// gives the session, or null with error, and note, as open_replay does.
class ReplayOpening {
 public:
  explicit ReplayOpening(eng::Replay replay, const eng::PresentationSettings* shown = nullptr);
  bool advance(std::uint64_t frames);
  std::unique_ptr<ReplaySession> take(std::string& error, std::string& note);

 private:
  eng::Replay replay_;
  const eng::PresentationSettings* shown_;
  std::string differs_;  // how the recording's build differs from this one; empty: it is this one
  std::unique_ptr<ReplaySession> probe_;
  std::string error_;
  bool done_ = false, same_ = false;
  std::optional<ReplaySession::Parting> parting_;
};

// The window run's hook that plays what the replay menu asked to watch, then returns to the
// game where it was; failing to open the recording is logged and the game goes on.
FrameHooks::Watch watch_from_library(eng::Game& game);

// --replay FILE [--verify] [--speed S]: plays it headless or in a window; returns the
// process status (2: refused, 1: --verify found another state, 0 otherwise).
int run_replay(const Parsed& parsed);

}  // namespace app
