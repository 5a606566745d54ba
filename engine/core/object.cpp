/*
 * Places objects in a parent-child tree and keeps their activity in step with it. Setters store
 * local values and end in touched, which drops the cached world placement here and below and tells
 * the object's listener; getters rebuild it on demand through refresh_world. World-space setters
 * first convert into the parent's space. When a change flips an object's effective activity in a
 * live scene, the scene is asked to activate or deactivate the subtree.
 */
#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/game.h"
#include "engine/core/scene.h"

namespace eng {

// ---- Transform ----

void Transform::set_parent(Object* parent, bool keep_world) {
  if (parent == parent_) return;
  // Refuse cycles: a parent cannot be one of our descendants.
  for (Object* p = parent; p; p = p->transform_.parent_)
    if (p == &owner_) return;
  // Taken before relinking, while the old parent chain still defines the world pose and the
  // effective activity.
  const Vec3 wp = position();
  const Quat wr = rotation();
  const bool was_active = owner_.active_in_hierarchy();
  if (parent_) std::erase(parent_->transform_.children_, &owner_);
  parent_ = parent;
  if (parent_) parent_->transform_.children_.push_back(&owner_);
  if (keep_world) {
    set_position(wp);
    set_rotation(wr);
  }
  touched();
  const bool now_active = owner_.active_in_hierarchy();
  if (owner_.scene_->live() && was_active != now_active) {
    if (now_active)
      owner_.scene_->activate_tree(owner_);
    else
      owner_.scene_->deactivate_tree(owner_);
  }
}

Object* Transform::child(int index) const {
  if (index < 0 || index >= child_count()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

Object* Transform::find_child(std::string_view name) const {
  for (Object* c : children_)
    if (c->name() == name) return c;
  return nullptr;
}

Vec3 Transform::local_euler() const { return euler_from_quat(local_rotation_); }
void Transform::set_local_euler(Vec3 degrees) {
  local_rotation_ = quat_from_euler(degrees);
  touched(true);
}

// The climb stops at the first known ancestor. A known object implies known ancestors, which lets
// forget_world stop at an unknown one. Unrotated, a parent at x = 10 with scale 2 puts a child at
// local x = 1 at 10 + 2 * 1 = 12.
void Transform::refresh_world() const {
  if (world_known_) return;
  if (!parent_) {
    world_position_ = local_position_;
    world_rotation_ = local_rotation_;
    world_scale_ = local_scale_;
  } else {
    const Transform& p = parent_->transform_;
    p.refresh_world();
    world_position_ = p.world_position_ + p.world_rotation_ * (p.world_scale_ * local_position_);
    // Renormalised so rounding errors do not build up down a deep chain.
    world_rotation_ = glm::normalize(p.world_rotation_ * local_rotation_);
    world_scale_ = p.world_scale_ * local_scale_;
  }
  world_known_ = true;
}

Vec3 Transform::position() const {
  refresh_world();
  return world_position_;
}

Quat Transform::rotation() const {
  refresh_world();
  return world_rotation_;
}

Vec3 Transform::lossy_scale() const {
  refresh_world();
  return world_scale_;
}

void Transform::set_position(Vec3 p) {
  if (!parent_) {
    local_position_ = p;
    touched();
    return;
  }
  const Transform& pt = parent_->transform_;
  Vec3 s = pt.lossy_scale();
  // A zero parent scale would divide by zero, so that axis counts as 1. With an unrotated parent
  // at x = 10 and scale 2, p.x = 14 gives local (14 - 10) / 2 = 2.
  for (int i = 0; i < 3; ++i)
    if (s[i] == 0) s[i] = 1;
  local_position_ = (glm::inverse(pt.rotation()) * (p - pt.position())) / s;
  touched();
}

void Transform::set_rotation(Quat q) {
  q = glm::normalize(q);
  local_rotation_ = parent_ ? glm::normalize(glm::inverse(parent_->transform_.rotation()) * q) : q;
  touched(true);
}

Vec3 Transform::euler() const { return euler_from_quat(rotation()); }
void Transform::set_euler(Vec3 degrees) { set_rotation(quat_from_euler(degrees)); }

Vec3 Transform::forward() const { return rotation() * Vec3(0, 0, 1); }
Vec3 Transform::right() const { return rotation() * Vec3(1, 0, 0); }
Vec3 Transform::up() const { return rotation() * Vec3(0, 1, 0); }

void Transform::rotate(Vec3 degrees, bool world_space) {
  const Quat q = quat_from_euler(degrees);
  // Multiplying on the left turns about the world axes, on the right about the object's own.
  if (world_space)
    set_rotation(q * rotation());
  else
    set_local_rotation(local_rotation_ * q);
}

void Transform::rotate_around(Vec3 point, Vec3 axis, float angle_deg) {
  const Quat q = quat_angle_axis(angle_deg, axis);
  // Moving leaves the rotation alone, so the turn below still starts from the old one. 90 degrees
  // about +Y through the origin takes (0, 0, 1) to (1, 0, 0).
  set_position(point + q * (position() - point));
  set_rotation(q * rotation());
}

void Transform::look_at(Vec3 target, Vec3 world_up) {
  Vec3 dir = target - position();
  if (glm::length(dir) < 1e-6f) return;
  dir = glm::normalize(dir);
  Vec3 up = world_up;
  // Nearly parallel vectors have a cross product near zero, which cannot be normalised reliably.
  // Looking straight up with the default world_up uses +Z instead, giving right = (-1, 0, 0).
  if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = Vec3(0, 0, 1);
  // Our forward is +Z, so build a basis with Z along dir.
  const Vec3 right = glm::normalize(glm::cross(up, dir));
  const Vec3 u = glm::cross(dir, right);
  glm::mat3 m(right, u, dir);
  set_rotation(glm::quat_cast(m));
}

Mat4 Transform::world_matrix() const {
  // Scaling the rotation's columns applies scale before rotation, the order transform_point uses.
  Mat4 m = glm::mat4_cast(rotation());
  const Vec3 s = lossy_scale();
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = Vec4(position(), 1);
  return m;
}

Vec3 Transform::transform_point(Vec3 local) const {
  return position() + rotation() * (lossy_scale() * local);
}

Vec3 Transform::inverse_transform_point(Vec3 world) const {
  Vec3 s = lossy_scale();
  for (int i = 0; i < 3; ++i)
    if (s[i] == 0) s[i] = 1;
  return (glm::inverse(rotation()) * (world - position())) / s;
}

Vec3 Transform::transform_direction(Vec3 local) const { return rotation() * local; }

// ---- Object ----

Object::Object(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)), transform_(*this) {}

void Object::set_name(std::string name) {
  if (name == name_) return;
  // Called while name_ still holds the old name; indexing again waits until the new one is set.
  scene_->unindex_name(*this);
  name_ = std::move(name);
  scene_->index_name(*this);
}

Object::~Object() = default;

Game& Object::game() const { return scene_->game(); }

bool Object::active_in_hierarchy() const {
  for (const Object* o = this; o; o = o->transform_.parent_)
    if (!o->active_self_) return false;
  return true;
}

void Object::set_active(bool active) {
  if (active == active_self_) return;
  // Under an inactive parent the flag changes but the effective activity stays false, so there is
  // nothing to switch.
  const bool parent_active = !transform_.parent_ || transform_.parent_->active_in_hierarchy();
  active_self_ = active;
  if (!parent_active || !scene_->live()) return;
  if (active)
    scene_->activate_tree(*this);
  else
    scene_->deactivate_tree(*this);
}

void Object::attach(std::unique_ptr<Component> c, const std::function<void()>& init, HookSet hooks) {
  scene_->attach_component(*this, std::move(c), init, hooks);
}

void Object::destroy() { scene_->mark_destroy(*this); }

void Object::keep_across_loads() {
  // Only a root survives on its own; a child goes with its root.
  if (transform_.parent_) transform_.set_parent(nullptr, true);
  keep_ = true;
}

}  // namespace eng
