#pragma once
// A scene: the objects of one loaded level, in creation order, and its per-scene systems
// (the physics world, the UI). Scenes are built by the builders of the game's build list.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace eng {

class Game;

// A per-scene service that joins the frame: the physics world, the UI mesh builder.
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  // Frame step 5, before the first fixed step of the frame.
  virtual void before_physics() {}
  // One fixed step of dt seconds of game time, after the components' physics_step.
  virtual void fixed_step(float /*dt*/) {}
  // Frame step 5, after the frame's fixed steps: alpha (0..1) is how far game time has gone
  // from the last step towards the next one.
  virtual void after_physics(float /*alpha*/) {}
  // Frame step 9, before rendering: rebuild what changed this frame.
  virtual void pre_render() {}
  // An object is about to be destroyed (its components still exist).
  virtual void object_destroyed(Object& /*object*/) {}
};

class Scene {
 public:
  Scene(Game& game, std::string name, int build_index);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int build_index() const { return build_index_; }
  Game& game() const { return game_; }
  // False while the builder runs: no hooks are called until the scene goes live.
  bool live() const { return live_; }

  // Creates an active object under parent (a root when nullptr), as its last child.
  Object& create(std::string name, Object* parent = nullptr);

  // The first active object of that exact name; inactive objects are not found.
  Object* find(std::string_view name) const;
  // Any object of that name, active or not (for builders and tests).
  Object* find_any(std::string_view name) const;
  // First component of type T that is enabled on an active object, in creation order.
  template <class T>
  T* find_first() const {
    for (Component* c : components_)
      if (c->is_active_and_enabled())
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> find_all(bool include_inactive = false) const {
    std::vector<T*> out;
    for (Component* c : components_)
      if (!c->destroyed_ && (include_inactive || c->is_active_and_enabled()))
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
  }

  // The scene's system of type T, made on first use.
  template <class T>
  T& system() {
    if (T* t = find_system<T>()) return *t;
    auto sys = std::make_unique<T>(*this);
    T& ref = *sys;
    systems_.push_back({typeid(T), std::move(sys)});
    return ref;
  }
  template <class T>
  T* find_system() const {
    for (auto& [type, sys] : systems_)
      if (type == typeid(T)) return static_cast<T*>(sys.get());
    return nullptr;
  }

  const std::vector<Component*>& components() const { return components_; }
  // The live components (enabled, on an active object) whose type overrides hook, in
  // creation order.
  const std::vector<Component*>& components_with(Hook hook) const {
    return hook_lists_[static_cast<std::size_t>(hook)];
  }
  // Changes each time a component joins or leaves that list, so a walk can tell.
  std::uint64_t hook_list_version(Hook hook) const { return hook_versions_[static_cast<std::size_t>(hook)]; }
  // The index of the first entry of the list created after c (c's own is below it).
  std::size_t hook_index_after(Hook hook, const Component& c) const;
  std::vector<Object*> roots() const;
  std::size_t object_count() const { return objects_.size(); }

 private:
  friend class Game;
  friend class Object;
  friend class Transform;
  friend class Component;

  void go_live();
  void activate_tree(Object& root);
  void deactivate_tree(Object& root);
  void create_and_enable(Component& c);
  void disable(Component& c);
  void attach_component(Object& o, std::unique_ptr<Component> c, const std::function<void()>& init,
                        HookSet hooks);
  void enlist(Component& c);
  void delist(Component& c);
  void mark_destroy(Object& o);
  void mark_destroy(Component& c);
  // Frame step 10: destroys everything marked.
  void destroy_pending();
  void destroy_object_now(Object& o);
  void destroy_everything(bool keep_survivors, std::vector<std::unique_ptr<Object>>& survivors);
  void adopt(std::unique_ptr<Object> root);
  void run_starts();
  // The name index: every object of the scene under its name, in creation order.
  void index_name(Object& o);
  void unindex_name(const Object& o);

  Game& game_;
  std::string name_;
  int build_index_;
  bool live_ = false;
  bool any_pending_destroy_ = false;
  std::vector<std::unique_ptr<Object>> objects_;
  // Look-ups by name are the autopilot's and the scripts' main work per frame: a scene of
  // a few thousand objects is not walked for each.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::vector<Object*>, NameHash, std::equal_to<>> by_name_;
  std::uint64_t next_object_order_ = 0;  // Object::order_, for the name index
  std::vector<Component*> components_;
  // components_ filtered by each hook and by being live, in the same order (creation order,
  // Component::order_): a component joins at on_enable and leaves at on_disable.
  std::array<std::vector<Component*>, static_cast<std::size_t>(Hook::Count)> hook_lists_;
  std::array<std::uint64_t, static_cast<std::size_t>(Hook::Count)> hook_versions_{};
  std::uint64_t next_order_ = 0;
  std::vector<Component*> pending_start_;
  std::vector<std::pair<std::type_index, std::unique_ptr<SceneSystem>>> systems_;
};

}  // namespace eng
