// The Collider and RigidBody components: thin fronts that register with their scene's
// world and forward to the Bullet body once it exists.
#include <cmath>

#include "engine/core/object.h"
#include "engine/physics/bullet_world.h"

namespace eng {

namespace {

PhysicsWorld::Impl& world_of(Component& c) { return c.scene().system<PhysicsWorld>().impl(); }

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// ---- Collider ----

RigidBody* Collider::attached_body() const {
  // The search starts at the collider's own object, and the nearest RigidBody going up settles it.
  // If that one is disabled or has no Impl the result is null, even when a usable body sits
  // higher.
  for (Object* o = &object(); o; o = o->transform().parent())
    if (RigidBody* b = o->get<RigidBody>()) return b->is_active_and_enabled() && b->impl() ? b : nullptr;
  return nullptr;
}

void Collider::on_enable() {
  // Enabling again after a disable keeps the same Impl and registration; only a missing Impl or
  // one without a world is made and added anew.
  if (!impl_ || !impl_->world) {
    impl_ = std::make_shared<Impl>();
    world_of(*this).add(*this, *impl_);
  }
  impl_->world->mark(*impl_);
}

void Collider::on_disable() {
  // Disabling only marks the collider, which stays registered; the world's flush() carries out the
  // change later.
  if (impl_ && impl_->world) impl_->world->mark(*impl_);
}

void Collider::on_destroy() {
  // The world keeps raw pointers to the Impl, so it must let go of it before the reset.
  if (impl_ && impl_->world) impl_->world->remove(*impl_);
  impl_.reset();
}

// ---- RigidBody ----

void RigidBody::set_linear_drag(float drag) { drag_ = std::isfinite(drag) && drag > 0 ? drag : 0.f; }

void RigidBody::set_kinematic(bool kinematic) {
  // Setting the same value again must not reach the lines below, which would stop a moving body.
  if (kinematic == kinematic_) return;
  kinematic_ = kinematic;
  if (impl_) {
    // Either way the body stops: a kinematic body moves only with its transform, and a body
    // released from kinematic starts from rest.
    impl_->linear_velocity = impl_->angular_velocity = Vec3(0);
    if (impl_->world) impl_->world->set_kinematic(*impl_, kinematic);
  }
}

Vec3 RigidBody::velocity() const {
  if (impl_ && impl_->body) return from_bt(impl_->body->getLinearVelocity());
  return impl_ ? impl_->linear_velocity : Vec3(0);
}

void RigidBody::set_velocity(Vec3 v) {
  if (!finite(v) || kinematic_) return;
  if (!impl_) return;
  // Kept beside Bullet's own value, so a velocity set before the body is built isn't lost.
  impl_->linear_velocity = v;
  if (impl_->body) {
    impl_->body->setLinearVelocity(to_bt(v));
    // A sleeping body isn't moved by Bullet, so each change to its motion also wakes it.
    impl_->body->activate(true);
  }
}

Vec3 RigidBody::angular_velocity() const {
  if (impl_ && impl_->body) return from_bt(impl_->body->getAngularVelocity());
  return impl_ ? impl_->angular_velocity : Vec3(0);
}

void RigidBody::set_angular_velocity(Vec3 w) {
  if (!finite(w) || kinematic_ || !impl_) return;
  impl_->angular_velocity = w;
  if (impl_->body) {
    impl_->body->setAngularVelocity(to_bt(w));
    impl_->body->activate(true);
  }
}

void RigidBody::add_force(Vec3 force) {
  if (!finite(force) || kinematic_ || !impl_) return;
  if (impl_->body) {
    impl_->body->applyCentralForce(to_bt(force));
    impl_->body->activate(true);
  } else {
    // Calls made before the body exists add up here, in a sum separate from the impulses because a
    // force acts over a step and an impulse at once.
    impl_->pending_force += force;
  }
}

void RigidBody::add_impulse(Vec3 impulse) {
  if (!finite(impulse) || kinematic_ || !impl_) return;
  if (impl_->body) {
    impl_->body->applyCentralImpulse(to_bt(impulse));
    impl_->body->activate(true);
  } else {
    impl_->pending_impulse += impulse;
  }
}

void RigidBody::add_force_at(Vec3 force, Vec3 world_point) {
  if (!finite(force) || !finite(world_point) || kinematic_ || !impl_) return;
  if (!impl_->body) {
    // With no Bullet body there is no lever arm to work out, so the force is kept as a central one
    // and the point is dropped.
    impl_->pending_force += force;
    return;
  }
  // The offset runs from the centre of mass in world axes. A force (0, 10, 0) at offset (2, 0, 0)
  // gives a torque of (0, 0, 20).
  const btVector3 rel = to_bt(world_point) - impl_->body->getCenterOfMassPosition();
  impl_->body->applyForce(to_bt(force), rel);
  impl_->body->activate(true);
}

Vec3 RigidBody::point_velocity(Vec3 world_point) const {
  if (!impl_ || !impl_->body) return velocity();
  const btVector3 rel = to_bt(world_point) - impl_->body->getCenterOfMassPosition();
  // Linear velocity plus spin cross offset: a spin of (0, 2, 0) at offset (0, 0, 3) adds (6, 0,
  // 0).
  return from_bt(impl_->body->getVelocityInLocalPoint(rel));
}

Vec3 RigidBody::inverse_inertia_times(Vec3 torque) const {
  if (!impl_ || !impl_->body) return Vec3(0);
  return from_bt(impl_->body->getInvInertiaTensorWorld() * to_bt(torque));
}

Vec3 RigidBody::world_center_of_mass() const {
  if (impl_ && impl_->body) return from_bt(impl_->body->getCenterOfMassPosition());
  return transform().transform_point(center_of_mass);
}

void RigidBody::teleport(Vec3 position, Quat rotation) {
  if (!finite(position)) return;
  transform().set_position(position);
  transform().set_rotation(rotation);
  if (!impl_ || !impl_->body) return;
  // Derived from the object, so the transform has to be set first. Velocities are left alone: a
  // moving body keeps its speed across the teleport.
  const btTransform t = impl_->world->body_transform_from_object(*impl_);
  impl_->body->setWorldTransform(t);
  impl_->body->setInterpolationWorldTransform(t);
  impl_->body->activate(true);
  // Recorded as the world's own write, so this placement isn't later taken for a move by game
  // code. The local values are read back because the ones passed in go through the transform's
  // setters.
  impl_->written_position = transform().local_position();
  impl_->written_rotation = transform().local_rotation();
  // Nothing to blend across a teleport: both interpolation poses start here.
  impl_->prev_position = impl_->cur_position = impl_->written_position;
  impl_->prev_rotation = impl_->cur_rotation = impl_->written_rotation;
  impl_->has_pose = true;
  impl_->showing_blend = false;
  // Refreshes the body's broadphase box now, so that a ray cast before the next step looks for it
  // at the new place.
  impl_->world->world.updateSingleAabb(impl_->body.get());
}

void RigidBody::on_enable() {
  if (!impl_ || !impl_->world) {
    impl_ = std::make_shared<Impl>();
    world_of(*this).add(*this, *impl_);
  }
  impl_->world->mark(*impl_);
}

void RigidBody::on_disable() {
  if (impl_ && impl_->world) impl_->world->mark(*impl_);
}

void RigidBody::on_destroy() {
  // As with colliders, the world drops its raw pointers before the Impl goes.
  if (impl_ && impl_->world) impl_->world->remove(*impl_);
  impl_.reset();
}

}  // namespace eng
