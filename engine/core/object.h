#pragma once
// Scene objects: name, tag, own active flag, transform and components. An object is active
// in the hierarchy when it and all its parents are active. Objects are owned by their scene;
// game code holds them through Ref<Object>.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/hooks.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {

class Component;
class Game;
class Object;
class Scene;

// Told when an object's local placement or its parent changes, from inside the change.
// One listener an object (the scene's physics world uses it to follow static colliders that
// game code moves, instead of polling hundreds of them every step). turned_in_place: only
// the object's rotation changed, so its own origin is where it was (what hangs below it has
// moved all the same).
class TransformListener {
 public:
  virtual void transform_changed(Object& object, bool turned_in_place) = 0;

 protected:
  ~TransformListener() = default;
};

// Local position, rotation and scale relative to the parent; children kept in order.
class Transform {
 public:
  explicit Transform(Object& owner) : owner_(owner) {}

  Object& object() const { return owner_; }
  Object* parent() const { return parent_; }
  // Re-parents under parent (nullptr for a root), appended as its last child. With
  // keep_world the world placement stays as it was.
  void set_parent(Object* parent, bool keep_world = false);
  int child_count() const { return static_cast<int>(children_.size()); }
  Object* child(int index) const;
  const std::vector<Object*>& children() const { return children_; }
  Object* find_child(std::string_view name) const;  // direct children, active or not

  Vec3 local_position() const { return local_position_; }
  Quat local_rotation() const { return local_rotation_; }
  Vec3 local_scale() const { return local_scale_; }
  void set_local_position(Vec3 p) {
    local_position_ = p;
    touched();
  }
  void set_local_rotation(Quat q) {
    local_rotation_ = glm::normalize(q);
    touched(true);
  }
  void set_local_scale(Vec3 s) {
    local_scale_ = s;
    touched();
  }
  Vec3 local_euler() const;
  void set_local_euler(Vec3 degrees);

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossy_scale() const;
  void set_position(Vec3 p);
  void set_rotation(Quat q);
  Vec3 euler() const;
  void set_euler(Vec3 degrees);

  // World-space axes of the object.
  Vec3 forward() const;
  Vec3 right() const;
  Vec3 up() const;

  // Rotates by Euler angles in degrees, about the local axes (self) or the world axes.
  void rotate(Vec3 degrees, bool world_space = false);
  // Rotates about axis through point by angle_deg degrees (position and rotation change).
  void rotate_around(Vec3 point, Vec3 axis, float angle_deg);
  // Turns the object so its forward points at target.
  void look_at(Vec3 target, Vec3 world_up = Vec3(0, 1, 0));

  // Local-to-world matrix.
  Mat4 world_matrix() const;
  Vec3 transform_point(Vec3 local) const;
  Vec3 inverse_transform_point(Vec3 world) const;
  Vec3 transform_direction(Vec3 local) const;

 private:
  friend class Object;
  friend class Scene;
  // Forgets the world placement here and below, and tells the object's transform listener,
  // if any (turned: only the rotation changed).
  void touched(bool turned = false);
  void forget_world();
  // Works the world placement out from the parent's, if it was forgotten.
  void refresh_world() const;
  Object& owner_;
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  Vec3 local_position_{0, 0, 0};
  Quat local_rotation_{1, 0, 0, 0};
  Vec3 local_scale_{1, 1, 1};
  // The world placement, kept from its first use after a change here or above until the
  // next: the same sums as working it out on every call, so the same bits, but once. While
  // an object's is not known, none below it is known either.
  mutable Vec3 world_position_{0, 0, 0};
  mutable Quat world_rotation_{1, 0, 0, 0};
  mutable Vec3 world_scale_{1, 1, 1};
  mutable bool world_known_ = false;
};

class Object : public Lifetime {
 public:
  Object(Scene& scene, std::string name);
  ~Object() override;

  const std::string& name() const { return name_; }
  // Renaming keeps the scene's look-up by name current.
  void set_name(std::string name);
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  // Exact, case-sensitive comparison.
  bool compare_tag(std::string_view tag) const { return tag_ == tag; }
  // Physics layer, 0 to 31 (layer 2 is skipped by ray casts).
  int layer() const { return layer_; }
  void set_layer(int layer) { layer_ = layer; }

  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const;
  void set_active(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  Scene& scene() const { return *scene_; }
  Game& game() const;

  // Adds a component. When the object is already active in a running scene the component's
  // on_create and on_enable run at once, after init (if given) has set its fields.
  template <class T, class... Args>
  T& add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attach(std::move(c), nullptr, hooks_of<T>());
    return ref;
  }
  template <class T, class Init>
  requires std::is_invocable_v<Init, T&> T& add_with(Init&& init) {
    auto c = std::make_unique<T>();
    T& ref = *c;
    auto fn = [&] { init(ref); };
    attach(std::move(c), fn, hooks_of<T>());
    return ref;
  }

  // First component of type T on this object, enabled or not; nullptr when none.
  template <class T>
  T* get() const {
    // Play asks the same objects for the same components every frame; the last answers are
    // kept until a component is added or removed.
    const char* key = &kLookupKey<std::remove_cv_t<T>>;
    for (const Found& f : found_)
      if (f.key == key) return static_cast<T*>(f.component);
    T* found = nullptr;
    for (auto& c : components_)
      if ((found = dynamic_cast<T*>(c.get()))) break;
    found_[found_next_] = {key, const_cast<std::remove_cv_t<T>*>(found)};
    found_next_ = static_cast<std::uint8_t>((found_next_ + 1) % found_.size());
    return found;
  }
  template <class T>
  std::vector<T*> get_all() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // First T on this object or its descendants (depth first, in child order).
  template <class T>
  T* get_in_children(bool include_inactive = false) const {
    if (include_inactive || active_in_hierarchy())
      if (T* t = get<T>()) return t;
    for (Object* ch : transform_.children_)
      if (T* t = ch->get_in_children<T>(include_inactive)) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Marks the object (and its children) for destruction at the end of the frame.
  void destroy();
  bool destroy_pending() const { return destroy_pending_; }

  // The one listener told of this object's transform changes (nullptr for none).
  void set_transform_listener(TransformListener* listener) { transform_listener_ = listener; }
  TransformListener* transform_listener() const { return transform_listener_; }

  // Keeps the object (a root) alive across scene loads.
  void keep_across_loads();
  bool kept_across_loads() const { return keep_; }

 private:
  friend class Scene;
  friend class Transform;
  void attach(std::unique_ptr<Component> c, const std::function<void()>& init, HookSet hooks);
  void forget_lookups() { found_ = {}; }

  template <class T>
  static inline char kLookupKey = 0;  // only its address is used: one per component type
  struct Found {
    const char* key = nullptr;
    void* component = nullptr;  // the T* found (nullptr for none)
  };

  Scene* scene_;
  std::string name_;
  std::uint64_t order_ = 0;  // creation order in its scene, for the scene's name index
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_self_ = true;
  bool destroy_pending_ = false;
  bool keep_ = false;
  TransformListener* transform_listener_ = nullptr;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  mutable std::array<Found, 3> found_{};
  mutable std::uint8_t found_next_ = 0;
};

inline void Transform::forget_world() {
  if (!world_known_) return;
  world_known_ = false;
  for (Object* c : children_) c->transform_.forget_world();
}

inline void Transform::touched(bool turned) {
  forget_world();
  if (owner_.transform_listener_) owner_.transform_listener_->transform_changed(owner_, turned);
}

}  // namespace eng
