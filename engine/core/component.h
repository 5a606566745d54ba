#pragma once
// Components: the game's behaviour. A component has public fields the scene sets, private
// run-time fields, and hooks the engine calls. It runs only while it is enabled and its
// object is active in the hierarchy.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/sequence.h"

namespace eng {

class Collider;
struct Collision;
class Hash64;
struct PointerEvent;
class Gui;
struct TextMesh;

class Component : public Lifetime {
 public:
  Component() = default;
  ~Component() override = default;

  Object& object() const { return *object_; }
  Transform& transform() const { return object_->transform(); }
  Scene& scene() const { return object_->scene(); }
  Game& game() const { return object_->game(); }

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  bool is_active_and_enabled() const { return enabled_ && !destroyed_ && object_->active_in_hierarchy(); }

  // Marks this component alone for destruction at the end of the frame.
  void destroy();

  // One plain log line through the game's log.
  void log(std::string_view line) const;

  // Starts a sequence under a name (may be empty) and runs it up to its first wait.
  void start_sequence(std::string name, Sequence seq);
  void start_sequence(Sequence seq) { start_sequence({}, std::move(seq)); }
  // Stops every running sequence of this component started under name.
  void stop_sequence(std::string_view name);
  void stop_all_sequences();
  bool sequence_running(std::string_view name) const;

  // Calls fn once, after seconds of game time, under name (a delayed call).
  void invoke(std::string name, double seconds, std::function<void()> fn);
  void cancel_invoke(std::string_view name);
  void cancel_all_invokes();
  bool invoking(std::string_view name) const;

  // Hooks the engine calls.
  // Once, when the object is first active in the hierarchy (before any frame).
  virtual void on_create() {}
  // Each time the component becomes enabled and active.
  virtual void on_enable() {}
  // Once, on the first frame it is active, before its first update.
  virtual void on_start() {}
  virtual void update() {}
  virtual void late_update() {}
  // Before each fixed physics step (0.02 s of game time).
  virtual void physics_step() {}
  virtual void on_disable() {}
  virtual void on_destroy() {}
  virtual void on_trigger_enter(Collider& /*other*/) {}
  virtual void on_trigger_exit(Collider& /*other*/) {}
  virtual void on_collision_enter(const Collision& /*collision*/) {}
  virtual void on_pointer_down(const PointerEvent& /*event*/) {}
  virtual void on_pointer_up(const PointerEvent& /*event*/) {}
  virtual void on_gui(Gui& /*gui*/) {}
  // The text mesh of a label on this object was rebuilt; effects edit its vertices here.
  virtual void on_mesh_rebuild(TextMesh& /*mesh*/) {}

  // What this component shows, for the key that tells an unchanged picture from a changed
  // one (the window's frame pacer): a component that is drawn adds the fields it is drawn
  // by. False when its look changes by itself from frame to frame (a shine's sweep, an
  // animation in motion), so that no key can stand for the picture.
  virtual bool add_look(Hash64& /*key*/) const { return true; }

 private:
  friend class Object;
  friend class Scene;
  friend class Game;
  friend class Scheduler;
  Object* object_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  bool destroy_pending_ = false;
  // True between on_enable and on_disable.
  bool live_enabled_ = false;
  // The per-frame hooks its type overrides (hooks.h).
  HookSet hooks_ = kAllHooks;
  // Its place in the scene's creation order, which the per-hook lists keep.
  std::uint64_t order_ = 0;
};

}  // namespace eng
