#pragma once
// The game: the build list of scenes, the loaded scene, the clock, the services every
// component reaches (log, store, input, audio, random, the immediate pass) and the frame.
// The core knows the store, the input, the audio and the immediate pass only by name and by
// the ports the frame drives (frame_ports.h): they are handed in at construction by the
// layer that assembles the game, and outlive it.
//
// One frame, in this order:
//  1. Deliver platform callbacks: the scheduler's timed deliveries due by the last frame's
//     real time, then work posted since the last frame.
//  2. Read input.
//  3. Advance the clock.
//  4. on_start for components active for the first time.
//  5. Physics: for each fixed step due, physics_step on components, then the scene systems'
//     fixed step (world step, trigger and collision events).
//  6. update.
//  7. Resume due sequences; run due delayed calls (both from the one Scheduler).
//  8. late_update.
//  9. Scene systems' pre_render (UI meshes), the on_gui pass, then the render hook.
// 10. Destroy objects marked for destruction; carry out a requested scene load.
// While the clock is held only steps 1 to 3 and 9 run.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/frame_ports.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/scheduler.h"
#include "engine/core/services.h"

namespace eng {

class Store;
class Input;
class Audio;
class Gui;

// The models a game runs on, each seen both as itself (what components call) and as the
// port the frame drives. Made where the concrete types are known:
// GameModels(store, input, audio, gui).
struct GameModels {
  template <class S, class I, class A, class G>
  GameModels(S& store_model, I& input_model, A& audio_model, G& gui_model)
      : store(store_model),
        input(input_model),
        audio(audio_model),
        gui(gui_model),
        input_port(input_model),
        audio_port(audio_model),
        gui_port(gui_model) {}
  Store& store;
  Input& input;
  Audio& audio;
  Gui& gui;
  InputPort& input_port;
  AudioPort& audio_port;
  GuiPort& gui_port;
};

struct SceneEntry {
  std::string name;
  std::function<void(Scene&)> build;
};

struct GameDef {
  std::uint64_t seed = 0;
  // Most physics steps run in one frame; a longer frame drops the backlog instead of
  // spiralling.
  int max_physics_steps = 8;
  // Calls every hook on every component, as the frame once did, instead of only on the
  // components that override it. Nothing else changes; kept for the benchmark that measures
  // the difference.
  bool walk_every_component = false;
};

class Game {
 public:
  explicit Game(GameModels models, GameDef def = {});
  virtual ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  Log& log() { return log_; }
  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  Random& random() { return random_; }
  Store& store() { return models_.store; }
  Input& input() { return models_.input; }
  Audio& audio() { return models_.audio; }
  Gui& gui() { return models_.gui; }

  // Build list: a scene's build index is its position.
  void add_scene(std::string name, std::function<void(Scene&)> build);
  const std::vector<SceneEntry>& build_list() const { return build_list_; }
  int scene_index(std::string_view name) const;  // -1 when not in the list

  // Requests a load, carried out at the end of the frame. Unknown names or indices are
  // logged and ignored. Returns whether the request was taken.
  bool load_scene(std::string_view name);
  bool load_scene(int index);
  // Loads at once (start-up and tests).
  void load_scene_now(int index);
  // A scene built from a function, outside the build list (tests, the demo).
  void load_scene_now(std::string name, const std::function<void(Scene&)>& build);
  bool has_scene() const { return scene_ != nullptr; }
  Scene& scene() { return *scene_; }
  // Scenes built so far: a new value says a new scene is in, whatever its name.
  std::uint64_t scenes_loaded() const { return scenes_loaded_; }
  std::optional<int> pending_load() const { return pending_load_; }

  // Runs one frame of real_delta real time.
  void frame(Nanos real_delta);
  void frame_seconds(double real_delta) { frame(to_nanos(real_delta)); }

  // Queues fn to run on the main thread at the start of the next frame (platform callbacks).
  // Safe to call from any thread.
  void post(std::function<void()> fn);

  void request_quit(int status = 0);
  bool quit_requested() const { return quit_; }
  int exit_status() const { return exit_status_; }

  // Backend hooks: input polling (step 2) and drawing (end of step 9).
  std::function<void(Game&)> poll_input;
  std::function<void(Game&)> render;

  // Game-wide services by type (ad networks, the review service, ...). service<T>() throws
  // MissingService, naming the type, when none is installed.
  Services& services() { return services_; }
  template <class T>
  T* find_service() const {
    return services_.find<T>();
  }
  template <class T>
  T& service() {
    return services_.get<T>();
  }
  template <class T>
  T& set_service(std::unique_ptr<T> s) {
    return services_.set(std::move(s));
  }

  // The one scheduler of timed work: sequences, delayed calls and the platform's deliveries.
  Scheduler& scheduler() { return scheduler_; }
  const Scheduler& scheduler() const { return scheduler_; }
  // Component forwards its sequences and delayed calls here.
  void start_sequence(Component& owner, std::string name, Sequence seq) {
    scheduler_.start_sequence(owner, std::move(name), std::move(seq));
  }
  void stop_sequences(const Component* owner, std::string_view name, bool all_names) {
    scheduler_.stop_sequences(owner, name, all_names);
  }
  bool sequence_running(const Component* owner, std::string_view name) const {
    return scheduler_.sequence_running(owner, name);
  }
  void invoke(Component& owner, std::string name, double seconds, std::function<void()> fn) {
    scheduler_.invoke(owner, std::move(name), seconds, std::move(fn));
  }
  void cancel_invokes(const Component* owner, std::string_view name, bool all_names) {
    scheduler_.cancel_invokes(owner, name, all_names);
  }
  bool invoking(const Component* owner, std::string_view name) const {
    return scheduler_.invoking(owner, name);
  }
  void end_sequences_of(const Component* owner) { scheduler_.end_sequences_of(owner); }
  void end_invokes_of(const Component* owner) { scheduler_.end_invokes_of(owner); }
  std::size_t running_sequence_count() const { return scheduler_.running_sequence_count(); }

 private:
  void do_load(int index);
  void switch_scene(std::string name, int index, const std::function<void(Scene&)>& build);
  void deliver_posted();
  // Step 9: UI meshes, the immediate pass, the mixer and the render hook.
  void draw(Scene& s);
  template <class Fn>
  void call_hook(Scene& s, Hook hook, Fn&& fn);

  GameModels models_;
  GameDef def_;
  Log log_;
  Clock clock_;
  Random random_;
  std::vector<SceneEntry> build_list_;
  std::unique_ptr<Scene> scene_;
  std::uint64_t scenes_loaded_ = 0;
  std::optional<int> pending_load_;
  Nanos physics_ns_ = 0;
  bool quit_ = false;
  int exit_status_ = 0;
  Scheduler scheduler_;
  Services services_;
  struct Posted;
  std::unique_ptr<Posted> posted_;
};

}  // namespace eng
