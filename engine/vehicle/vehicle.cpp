// The raycast vehicle. Each fixed step, before the world step, every wheel casts its
// suspension ray, and the wheel's spring, drive, brake and tyre forces are applied to the
// chassis body at the contact. The tyre is a grip ellipse: the force that would cancel the
// contact's lateral speed, plus the drive or brake force, limited together to grip x load.
// Pulling the handbrake cuts the rear grip, so the rear steps out and the rear wheels report
// sideways slip, which the drift scoring reads.
#include "engine/vehicle/vehicle.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game.h"
#include "engine/core/object.h"
#include "engine/core/presentation.h"
#include "engine/gfx/blob_shadow.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"

namespace eng {

namespace {

constexpr float kGravity = 9.81f;
// Below this contact speed (m/s) slip is measured against it, so a car at rest reads 0.
constexpr float kSlipSpeedFloor = 1.f;
constexpr float kTyreFriction = 1.1f;      // peak friction coefficient at grip 1
constexpr float kLateralStiffness = 0.6f;  // share of the lateral speed cancelled per step
constexpr float kStaticSag = 0.4f;         // suspension compression at rest, share of travel
constexpr float kDampingRatio = 0.7f;
constexpr float kRollInfluence = 0.15f;  // share of the tyre force's roll lever kept
constexpr float kSteerRateDegPerS = 160.f;
constexpr float kReverseTopKmh = 30.f;
constexpr float kRollingResistance = 0.015f;  // share of the load
// Past this drift angle the yaw is bled off so a slide stays catchable instead of a spin.
constexpr float kYawBleedAngleDeg = 35.f;
constexpr float kYawBleedRate = 12.f;         // 1/s, reached 15 degrees past the limit
constexpr float kHandbrakeForceShare = 0.5f;  // of the brake force, on the rear axle

Vec3 wheel_anchor(const VehicleDef& d, int i) {
  const float x = (i % 2 == 0) ? -d.track_half_width : d.track_half_width;
  const float z = i < 2 ? d.axle_front : d.axle_rear;
  return {x, d.wheel_y, z};
}

float clamp1(float v) { return std::isfinite(v) ? std::clamp(v, -1.f, 1.f) : 0.f; }

}  // namespace

struct Vehicle::Impl {
  Ref<RigidBody> body;
  float steer_deg = 0;
  std::array<float, 4> length{};       // current suspension length, for drawing
  std::array<float, 4> compression{};  // last step's, for the damper; 0 in the air
  TouchControls touch;
};

void Vehicle::set_controls(float throttle, float steer, bool handbrake) {
  throttle_ = clamp1(throttle);
  steer_ = clamp1(steer);
  handbrake_ = handbrake;
}

void Vehicle::set_touch(const TouchControls& touch) {
  if (impl_) impl_->touch = touch;
}

const TouchControls& Vehicle::touch() const {
  static const TouchControls none;
  return impl_ ? impl_->touch : none;
}

void Vehicle::set_input_gate(Object* gate) {
  input_gate_ = gate;
  gated_ = gate != nullptr;
}

bool Vehicle::input_open() const {
  if (!gated_) return true;
  const Object* gate = input_gate_.get();
  return gate && gate->active_in_hierarchy();
}

float Vehicle::speed_kmh() const {
  const RigidBody* b = body();
  return b ? glm::length(b->velocity()) * 3.6f : 0.f;
}

RigidBody* Vehicle::body() const { return impl_ ? impl_->body.get() : nullptr; }

void Vehicle::set_input_mode(int mode) {
  if (mode < 0 || mode > 2) return;
  mode_ = static_cast<InputMode>(mode);
}

void Vehicle::on_create() {
  impl_ = std::make_shared<Impl>();
  Object& o = object();
  shadow_ = o.get<BlobShadow>();
  if (!shadow_) shadow_ = &o.add<BlobShadow>();
  RigidBody* b = o.get<RigidBody>();
  if (!b) b = &o.add<RigidBody>();
  // A low centre of mass keeps the car on its wheels through a slide; a body that names
  // its own keeps it.
  if (b->center_of_mass == Vec3(0)) b->center_of_mass = Vec3(0, -def.half_extents.y * 0.6f, 0);
  b->mass = def.mass;
  impl_->body = b;
  // A chassis box unless the scene gave the car a solid collider (on it or a child).
  auto has_solid = [](auto& self, const Object& at) -> bool {
    for (Collider* c : at.get_all<Collider>())
      if (!c->is_trigger) return true;
    for (const Object* ch : at.transform().children())
      if (self(self, *ch)) return true;
    return false;
  };
  if (!has_solid(has_solid, o)) {
    o.add_with<Collider>([&](Collider& c) {
      c.shape = ColliderShape::Box;
      c.size = def.half_extents * 2.f;
    });
  }
  for (int i = 0; i < 4; ++i) impl_->length[static_cast<std::size_t>(i)] = def.suspension_rest;
}

void Vehicle::on_enable() {
  if (RigidBody* b = body()) b->mass = def.mass;
}

void Vehicle::on_disable() {
  applied_steer_ = 0;
  key_steer_ = 0;
  for (Wheel& w : wheels_) {
    w.grounded = false;
    w.sideways_slip = w.forward_slip = 0;
  }
  if (shadow_) shadow_->shown = false;
}

void Vehicle::on_destroy() { impl_.reset(); }

float Vehicle::applied_throttle() const { return impl_ ? current_controls().throttle : throttle_; }

Vehicle::Controls Vehicle::current_controls() const {
  Controls c{throttle_, steer_, handbrake_};
  if (!player_controlled) return c;
  if (!input_open()) return {0, 0, false};
  const DriveAxes axes = game().input().drive();
  const TouchControls& t = impl_->touch;
  float steer = axes.analog_steer;
  float keys = axes.key_steer;
  switch (mode_) {
    case InputMode::Buttons:
      keys += (t.right ? 1.f : 0.f) - (t.left ? 1.f : 0.f);
      break;
    case InputMode::SteeringWheel:
      steer += clamp1(t.wheel);
      break;
    case InputMode::Tilt:
      steer += clamp1(t.tilt);
      break;
  }
  c.throttle = clamp1(axes.throttle + (t.gas ? 1.f : 0.f) - (t.brake ? 1.f : 0.f));
  c.steer = clamp1(steer);
  c.keys = clamp1(keys);
  c.handbrake = axes.handbrake || t.handbrake;
  return c;
}

namespace {

// What every wheel of one step shares: the chassis' frame, its speed, the pedals.
struct StepFrame {
  float dt;
  RigidBody* body;
  Vec3 up, fwd, right, com, velocity;
  float speed, forward_speed, top;  // m/s
  float wheel_mass;                 // kg carried by one wheel
  float drive, brake;               // shares of the engine and brake force
  bool handbrake, parked;
  float travel, ray_length, stiffness, damping;
};

// Throttle against the motion brakes; from (near) rest it drives that way, forwards up to
// the top speed, backwards to a crawl.
void pedals(StepFrame& f, float throttle) {
  f.drive = f.brake = 0;
  if (throttle > 0) {
    if (f.forward_speed < -0.5f)
      f.brake = throttle;
    else
      f.drive = throttle * std::max(0.f, 1.f - (f.forward_speed / f.top) * (f.forward_speed / f.top));
  } else if (throttle < 0) {
    if (f.forward_speed > 0.5f) {
      f.brake = -throttle;
    } else {
      const float reverse_top = kReverseTopKmh / 3.6f;
      f.drive = throttle * std::max(0.f, 1.f - (-f.forward_speed / reverse_top)) * 0.6f;
    }
  }
}

// Spring and damper along the chassis' up axis; a tyre only pushes. The damper reads the
// change of compression, not the body's speed along up, which a rolled, sliding car would
// turn into a kick. Returns the load (N).
float suspension(const StepFrame& f, float compression, float& last) {
  const float rate = last > 0 ? (compression - last) / f.dt : 0.f;
  last = compression;
  const float load = f.stiffness * compression + f.damping * rate;
  return std::clamp(load, 0.f, f.wheel_mass * kGravity * 8);
}

// The tyre at one contact: drive or brake along the wheel, the force cancelling the
// lateral speed across it, both limited together to grip x load. Sets the wheel's slips.
void tyre(const StepFrame& f, const VehicleDef& def, Wheel& w, bool front, const RaycastHit& hit,
          float load) {
  const Vec3 n = hit.normal;
  const Vec3 pv = f.body->point_velocity(hit.point);
  const Vec3 wheel_fwd = quat_angle_axis(w.steer_deg, f.up) * f.fwd;
  Vec3 along = wheel_fwd - n * glm::dot(wheel_fwd, n);
  along = glm::length(along) < 1e-4f ? f.fwd : glm::normalize(along);
  const Vec3 across = glm::normalize(glm::cross(n, along));
  const float v_long = glm::dot(pv, along);
  const float v_lat = glm::dot(pv, across);

  const bool locked = f.handbrake && !front;
  const bool driven = front ? VehicleDef::drives_front : VehicleDef::drives_rear;
  float f_long = driven ? f.drive * def.engine_force * 0.5f : 0.f;
  const float stop_force = std::fabs(v_long) * f.wheel_mass / f.dt;  // what halts the wheel this step
  float resist = f.brake * def.brake_force * 0.25f + kRollingResistance * load;
  if (locked) resist += def.brake_force * kHandbrakeForceShare * 0.5f;
  if (f.parked) resist += load * kTyreFriction;  // hold still
  f_long -= std::copysign(std::min(resist, stop_force), v_long);

  float grip = kTyreFriction * std::max(def.grip, 0.f) * load;
  if (locked) grip *= std::clamp(def.handbrake_rear_grip, 0.f, 1.f);
  float f_lat = -v_lat * f.wheel_mass / f.dt * kLateralStiffness;
  const float total = std::sqrt(f_long * f_long + f_lat * f_lat);
  float tread = v_long;  // speed of the tyre's tread over the road
  if (total > grip && total > 0) {
    const float k = grip / total;
    if (!front && f.drive != 0 && std::fabs(f_long) > grip)
      tread = v_long + std::copysign(kSlipSpeedFloor, f_long);
    f_long *= k;
    f_lat *= k;
  }
  if (locked) tread = 0;

  // Applied near the centre of mass height: the full lever would roll the car over.
  const Vec3 lever = hit.point - f.com;
  const Vec3 at = hit.point - f.up * (glm::dot(lever, f.up) * (1 - kRollInfluence));
  f.body->add_force_at(along * f_long + across * f_lat, at);

  const float contact_speed = std::sqrt(v_long * v_long + v_lat * v_lat);
  w.sideways_slip = std::fabs(v_lat) / std::max(contact_speed, kSlipSpeedFloor);
  w.forward_slip = (tread - v_long) / std::max(std::fabs(v_long), kSlipSpeedFloor);
  w.spin_deg = std::fmod(w.spin_deg + glm::degrees(tread / std::max(def.wheel_radius, 0.05f) * f.dt), 360.f);
}

// Past the drift angle limit the yaw is bled. All of it, not only the part turning further
// into the slide: the tyres make the catch on their own once the grip is back, and a bled
// catch cannot overshoot into a slide the other way.
void bleed_yaw(const StepFrame& f) {
  const Vec3 planar = f.velocity - f.up * glm::dot(f.velocity, f.up);
  if (glm::length(planar) <= 3.f) return;
  const float angle = glm::degrees(std::atan2(std::fabs(glm::dot(planar, f.right)), glm::dot(planar, f.fwd)));
  if (angle <= kYawBleedAngleDeg || angle >= 180.f - kYawBleedAngleDeg) return;
  const Vec3 w = f.body->angular_velocity();
  const float yaw = glm::dot(w, f.up);
  const float rate = kYawBleedRate * std::min((angle - kYawBleedAngleDeg) / 15.f, 1.f);
  f.body->set_angular_velocity(w - f.up * (yaw * std::min(rate * f.dt, 1.f)));
}

}  // namespace

void Vehicle::physics_step() {
  RigidBody* b = body();
  if (!b || !b->is_active_and_enabled() || b->is_kinematic()) {
    on_disable();
    return;
  }
  Controls ctl = current_controls();
  pedal_ = ctl.throttle;
  const Transform& t = transform();
  const Quat rot = t.rotation();
  StepFrame f{};
  f.dt = game().clock().fixed_delta();
  f.body = b;
  f.up = rot * Vec3(0, 1, 0);
  f.fwd = rot * Vec3(0, 0, 1);
  f.right = rot * Vec3(1, 0, 0);
  f.com = b->world_center_of_mass();
  f.velocity = b->velocity();
  f.speed = glm::length(f.velocity);
  f.forward_speed = glm::dot(f.velocity, f.fwd);
  f.top = std::max(def.top_speed_kmh, 1.f) / 3.6f;
  key_steer_ = ramp_steer(key_steer_, ctl.keys, f.speed / f.top, f.dt, steer_ramp);
  ctl.steer = clamp1(ctl.steer + key_steer_);
  applied_steer_ = ctl.steer;
  f.wheel_mass = std::max(def.mass, 1.f) / 4;
  f.handbrake = ctl.handbrake;
  f.parked = ctl.throttle == 0 && f.speed < 0.5f;
  f.travel = std::max(def.suspension_rest, 0.05f);
  f.ray_length = f.travel + def.wheel_radius;
  f.stiffness = f.wheel_mass * kGravity / (kStaticSag * f.travel);
  f.damping = 2 * kDampingRatio * std::sqrt(f.stiffness * f.wheel_mass);
  pedals(f, ctl.throttle);

  // Steering eases towards the wanted angle; less lock at speed keeps a fast car stable.
  const float lock = def.max_steer_deg * std::clamp(1.f - 0.5f * f.speed / f.top, 0.5f, 1.f);
  const float max_turn = kSteerRateDegPerS * f.dt;
  impl_->steer_deg += std::clamp(ctl.steer * lock - impl_->steer_deg, -max_turn, max_turn);

  PhysicsWorld& world = scene().system<PhysicsWorld>();
  const RaycastFilter filter{.layer_mask = kAllLayers, .ignore = b, .hit_triggers = false};
  // The four rays are cast together: nothing they can meet moves between them.
  PhysicsWorld::Ray rays[4];
  for (std::size_t i = 0; i < 4; ++i)
    rays[i] = {t.transform_point(wheel_anchor(def, static_cast<int>(i))), -f.up, f.ray_length};
  std::optional<RaycastHit> hits[4];
  world.raycasts(rays, filter, hits);
  for (std::size_t i = 0; i < 4; ++i) {
    Wheel& w = wheels_[i];
    const bool front = i < 2;
    w.steer_deg = front ? impl_->steer_deg : 0.f;
    const Vec3 anchor = rays[i].origin;
    const auto& hit = hits[i];
    w.grounded = hit.has_value();
    if (!hit) {
      w.sideways_slip = w.forward_slip = 0;
      impl_->length[i] = f.travel;
      impl_->compression[i] = 0;
      continue;
    }
    w.contact_point = hit->point;
    impl_->length[i] = std::max(hit->distance - def.wheel_radius, 0.f);
    const float load = suspension(f, f.ray_length - hit->distance, impl_->compression[i]);
    b->add_force_at(f.up * load, anchor);
    tyre(f, def, w, front, *hit, load);
  }
  bleed_yaw(f);
}

void Vehicle::late_update() {
  const Transform& t = transform();
  const Quat rot = t.rotation();
  const Vec3 up = rot * Vec3(0, 1, 0);
  for (int i = 0; i < 4; ++i) {
    Wheel& w = wheels_[static_cast<std::size_t>(i)];
    const float len = impl_ ? impl_->length[static_cast<std::size_t>(i)] : def.suspension_rest;
    w.world_position = t.transform_point(wheel_anchor(def, i)) - up * len;
    w.world_rotation =
        rot * quat_angle_axis(w.steer_deg, Vec3(0, 1, 0)) * quat_angle_axis(w.spin_deg, Vec3(1, 0, 0));
  }
  update_shadow();
}

// The patch sits under the grounded wheels' contacts, turned with the body; with fewer than
// two wheels down the car is in the air and casts none.
void Vehicle::update_shadow() {
  if (!shadow_) return;
  Vec3 sum(0);
  int grounded = 0;
  for (const Wheel& w : wheels_)
    if (w.grounded) {
      sum += w.contact_point;
      ++grounded;
    }
  shadow_->shown = grounded >= 2;
  if (!shadow_->shown) return;
  const Vec3 f = transform().forward();
  shadow_->centre = sum / static_cast<float>(grounded) + Vec3(0, 0.04f, 0);
  shadow_->yaw = std::atan2(f.x, f.z);
  shadow_->size = {def.half_extents.x * 2 + 0.3f, 0.01f, def.half_extents.z * 2 + 0.3f};
}

// ---- FollowCamera ----

void FollowCamera::set_target(Object* object) { target = object; }

namespace {

// The resting place behind and above the target, looking along its planar forward.
Vec3 camera_spot(const FollowCamera& cam, const Transform& target) {
  Vec3 f = target.forward();
  f.y = 0;
  if (glm::length(f) < 1e-4f) f = Vec3(0, 0, 1);
  f = glm::normalize(f);
  return target.position() - f * cam.distance + Vec3(0, cam.height, 0);
}

}  // namespace

void FollowCamera::keep_clear(Vec3 wanted, float dt) {
  const Vec3 pivot = target->transform().position() + Vec3(0, look_height, 0);
  const Vec3 away = wanted - pivot;
  const float length = glm::length(away);
  if (length < 1e-4f) {
    transform().set_position(wanted);
    return;
  }
  const Vec3 dir = away / length;
  float clear = length;
  // Shown frames only: nothing of play reads the camera, and its object is left out of the
  // state hash.
  if (avoid_walls && frames_shown(game()))
    if (const auto* world = scene().find_system<PhysicsWorld>()) {
      const RaycastFilter filter{.layer_mask = kAllLayers,
                                 .ignore = target->get<RigidBody>(),
                                 .hit_triggers = false,
                                 .picture_only = true};
      if (const auto hit = world->raycast(pivot, dir, length + wall_margin, filter))
        clear = std::max(hit->distance - wall_margin, 0.3f);
    }
  // In at once, out smoothly: the same share of the gap closes per second.
  if (clear < free_length_ || dt <= 0)
    free_length_ = clear;
  else
    free_length_ += (clear - free_length_) * (1.f - std::exp(-std::max(pull_out_rate, 0.f) * dt));
  free_length_ = std::min(free_length_, length);
  transform().set_position(pivot + dir * free_length_);
}

void FollowCamera::snap() {
  if (!target) return;
  free_length_ = 1e9f;
  chase_ = camera_spot(*this, target->transform());
  chase_valid_ = true;
  keep_clear(chase_, 0);
  transform().look_at(target->transform().position() + Vec3(0, look_height, 0));
}

void FollowCamera::on_enable() {
  if (Camera* camera = object().get<Camera>()) camera->following = true;
}

void FollowCamera::on_disable() {
  if (Camera* camera = object().get<Camera>()) camera->following = false;
}

void FollowCamera::late_update() {
  if (!target) return;
  Camera* camera = object().get<Camera>();
  if (!camera) camera = &object().add<Camera>();
  // The scene may have added its Camera after this component, or none at all.
  camera->following = true;
  const Transform& tt = target->transform();
  const Vec3 spot = camera_spot(*this, tt);
  // Frame-rate independent catch-up: the same share of the gap closes per second.
  const float dt = game().clock().delta();
  const float k = 1.f - std::exp(-std::max(stiffness, 0.f) * dt);
  // The chase follows the unobstructed place; the walls only shorten the line to it.
  chase_ = chase_valid_ ? chase_ + (spot - chase_) * k
                        : transform().position() + (spot - transform().position()) * k;
  chase_valid_ = true;
  keep_clear(chase_, dt);
  transform().look_at(tt.position() + Vec3(0, look_height, 0));
  apply_feel();
}

void FollowCamera::add_shake(float strength) {
  if (!shake_enabled) return;
  shake_ = std::max(shake_, std::clamp(strength, 0.f, 1.f));
}

void FollowCamera::apply_feel() {
  Camera* cam = object().get<Camera>();
  if (!cam || !target) return;
  const Transform& tt = target->transform();
  float kmh = 0;
  if (const auto* v = target->get<Vehicle>()) kmh = v->speed_kmh();
  const float speed_share = full_fov_kmh > 0 ? std::clamp(kmh / full_fov_kmh, 0.f, 1.f) : 0.f;
  cam->fov_deg = base_fov_deg + fov_widen_deg * speed_share;

  // Looking back: the same height and distance, in front of the car, facing its tail.
  cam->view_override = game().input().action_held(Action::LookBack);
  if (cam->view_override) {
    Vec3 f = tt.forward();
    f.y = 0;
    f = glm::length(f) < 1e-4f ? Vec3(0, 0, 1) : glm::normalize(f);
    cam->view_eye = tt.position() + f * distance + Vec3(0, height, 0);
    cam->view_target = tt.position() + Vec3(0, look_height, 0);
  }

  const float dt = game().clock().unscaled_delta();
  if (!shake_enabled) shake_ = 0;
  shake_ = std::max(0.f, shake_ - dt / std::max(shake_seconds, 1e-3f));
  shake_phase_ += dt * 31.f;  // ~5 Hz wobble: reads as a jolt, not as a vibration
  const float a = shake_metres * shake_ * shake_;
  cam->view_offset = a * Vec3(std::sin(shake_phase_ * 1.3f), std::sin(shake_phase_ * 1.7f + 1.f),
                              std::sin(shake_phase_ * 0.9f + 2.f));
}

}  // namespace eng
