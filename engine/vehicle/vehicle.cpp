// The raycast vehicle. Each fixed step, before the world step, every wheel casts its
// suspension ray and its spring pushes the chassis. Then the tyres and the driveline run in
// substeps of the body step: each substep reads the contact speeds from a prediction of the
// chassis' velocity (started from the body's, moved on by every force of the step so far),
// turns them with the wheels' spin into slip, takes the tyre's force (tyre.h) and turns the
// wheels by the engine's, the brakes' and the tyre's torques. The forces of the substeps are
// applied to the body, averaged, for the world step. Small substeps keep the stiff parts
// (a tyre near zero slip, a wheel against its tyre) stable with plain sums; the wheel's spin
// is stepped semi-implicitly against its tyre's slope so a locked or spinning wheel settles
// without ringing.
#include "engine/vehicle/vehicle.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/fmath.h"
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
// Below this contact speed (m/s) the drift rules' slip is measured against it, so a car at
// rest reads 0.
constexpr float kSlipSpeedFloor = 1.f;
// Below this speed (m/s) the tyre's slips are measured against it: the slip of a crawling
// car stays finite and its force becomes a firm damper instead of a switch.
constexpr float kTyreSpeedFloor = 2.f;
constexpr int kSubsteps = 4;        // tyre and driveline steps per body step
constexpr float kStaticSag = 0.4f;  // suspension compression at rest, share of travel
constexpr float kDampingRatio = 0.7f;
constexpr float kRollInfluence = 0.15f;  // share of the tyre force's roll lever kept
constexpr float kSteerRateDegPerS = 160.f;
constexpr float kReverseTopKmh = 30.f;
constexpr float kReverseThrottle = 0.6f;
constexpr float kRollingResistance = 0.015f;  // share of the load
// The drag the game gives the body on the road (RigidBody::set_linear_drag), which the top
// speed is worked out against.
constexpr float kRoadBodyDrag = 0.01f;
// The engine's speed at the top speed in top gear, share of the redline: just below the
// limiter's cut.
constexpr float kTopSpeedRevShare = 0.955f;
// The air drag is worked out so the engine still has this share of the resistance to spare
// at the top speed: the limiter, not a slow approach, ends the climb there.
constexpr float kTopSpeedSpare = 1.3f;
// The brakes' anti-lock: the pedal's torque is let off for a substep when the wheel slips
// more than this share past its tyre's peak slip ratio (a locked front cannot steer).
constexpr float kAntiLockSlip = 1.3f;
// Steering at speed: the front tyres are never asked for more than this share of their peak
// slip angle, around the direction the front axle travels; at walking pace the full lock.
constexpr float kSteerSlipShare = 1.15f, kSteerSlipShareAtTop = 0.45f;
constexpr float kFullLockBelow = 3.f, kTyreLimitFrom = 15.f;  // m/s
// The clutch slips while the driven wheels turn slower than this share of the road's speed.
constexpr float kClutchTakeUp = 0.8f;
constexpr float kLaunchGripShare = 1.1f;  // see Substeps::launch_grip
constexpr float kGearSlideDeg = 8.f;      // past this slide angle the gearbox holds by the road's speed
constexpr float kSpinResyncSpeed = 2.f;   // m/s, see Impl::expected_forward
constexpr float kRadPerSToRpm = 60.f / (2 * 3.14159265f);

// The assist's two helps: the share of the front axle's slide angle steered for the driver,
// and the yaw check past a slide angle (degrees), with its strongest torque as a share of
// the car's weight acting at half the wheelbase.
struct AssistDef {
  float counter_share;
  // The same for the keys' and the buttons' on/off steering, which cannot hold a
  // counter-steer angle: with no key down the front wheels follow the front axle's travel by
  // this share, as a real car's caster lets a wheel the driver lets go of.
  float key_counter_share;
  // The slide's damper: a yaw torque against the change of the slide angle (not against the
  // angle itself), 1/s of the yaw inertia, between kSlideDampFrom and kSlideDampGone degrees
  // of slide; it steadies a slide the driver holds and leaves an overdone one to spin.
  float slide_damping;
  float yaw_check_deg;
  float yaw_check_torque;
  float fast_check_torque;   // the same, for the check at speed (below)
  float fast_counter_share;  // the counter-steer past half the top speed, where nobody drifts
};
// The fast yaw check's limit: this many g of path turn at the speed.
constexpr float kFastYawShare = 1.3f;
// Light leaves the steering to the driver and only guards late and softly against a spin;
// strong steers part of the counter-steer and checks the yaw early.
constexpr AssistDef kAssists[] = {
    {0, 0, 0, 180, 0, 0, 0}, {0, 0.8f, 4, 65, 0.08f, 0.12f, 0.12f}, {0.5f, 0.8f, 6, 38, 0.45f, 0.45f, 0.5f}};
// Degrees of slide: the damper fades in over the first two and out over the last two, so a
// slide pushed far past any drift's angle carries on into a spin.
constexpr float kSlideDampFrom = 3, kSlideDampFull = 8, kSlideDampUntil = 45, kSlideDampGone = 60;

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
  std::array<float, 4> spin{};  // rad/s, each wheel
  // The forward speed this step's forces lead to (m/s): a body set moving, stopped or
  // thrown by something else (a reset, a wall) has its wheels put back to the road's speed.
  float expected_forward = 0;
  bool expected_valid = false;
  std::array<float, 4> length{};       // current suspension length, for drawing
  std::array<float, 4> compression{};  // last step's, for the damper; 0 in the air
  TouchControls touch;
  float last_slide = std::numeric_limits<float>::quiet_NaN();  // degrees, see slide_damper

  // The tyres' tables (front, rear) for the data as it is now: made again only when the data
  // changes, which it does between steps in tests and tools, never in play.
  const std::array<TyreTable, 2>& tyres(const VehicleDef& d) {
    const float grip = std::max(d.grip, 0.f);
    TyreParams front = d.tyre_front, rear = d.tyre_rear;
    front.Dx *= grip;
    front.Dy *= grip;
    rear.Dx *= grip;
    rear.Dy *= grip;
    if (!tables || !(tables->at(0).params == front) || !(tables->at(1).params == rear))
      tables = std::make_unique<std::array<TyreTable, 2>>(std::array{tyre_table(front), tyre_table(rear)});
    return *tables;
  }
  std::unique_ptr<std::array<TyreTable, 2>> tables;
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
  if (impl_) {
    impl_->expected_valid = false;
    impl_->last_slide = std::numeric_limits<float>::quiet_NaN();
  }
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
  // The velocity along the ground (less its part along up), its length (m/s) and its angle
  // to the heading (degrees, + when it points right of it): the slide every assist reads.
  Vec3 planar;
  float planar_speed, slide_deg;
  float wheel_mass;            // kg carried by one wheel
  float drive = 0, brake = 0;  // 0..1: the throttle on the engine, the brake pedal
  bool reverse = false;        // the driver asks to go backwards
  bool handbrake = false, parked = false;
  float travel, ray_length, stiffness, damping;
};

// Throttle against the motion brakes; from (near) rest it drives that way, forwards up to
// the top speed, backwards to a crawl.
void pedals(StepFrame& f, float throttle) {
  if (throttle > 0) {
    if (f.forward_speed < -0.5f)
      f.brake = throttle;
    else
      f.drive = throttle;
  } else if (throttle < 0) {
    if (f.forward_speed > 0.5f) {
      f.brake = -throttle;
    } else {
      const float reverse_top = kReverseTopKmh / 3.6f;
      f.reverse = true;
      f.drive = -throttle * kReverseThrottle * std::clamp(1.f - (-f.forward_speed / reverse_top), 0.f, 1.f);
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

// What the data leaves to be worked out: the final drive that puts the top speed just under
// the limiter in top gear, and the air drag that the engine meets there.
struct Derived {
  float final_drive;
  float aero;
};

Derived derive(const VehicleDef& d) {
  const float r = std::max(d.wheel_radius, 0.05f);
  const float top = std::max(d.top_speed_kmh, 1.f) / 3.6f;
  const float top_gear = d.gearbox.ratios.empty() ? 1.f : std::max(d.gearbox.ratios.back(), 0.1f);
  const float wheel_rpm = top / r * kRadPerSToRpm;
  Derived out{d.gearbox.final_drive, d.aero_drag};
  if (out.final_drive <= 0)
    out.final_drive = kTopSpeedRevShare * d.engine.redline_rpm / (wheel_rpm * top_gear);
  if (out.aero <= 0) {
    const float rpm = wheel_rpm * top_gear * out.final_drive;
    const float push = curve_torque(d.engine, rpm) * top_gear * out.final_drive * d.gearbox.efficiency / r;
    const float resist = kRollingResistance * d.mass * kGravity + d.mass * kRoadBodyDrag * top;
    out.aero = std::max(push / kTopSpeedSpare - resist, 0.f) / (top * top);
  }
  return out;
}

// One grounded wheel through the substeps: where its force acts, its frame on the road,
// the effective masses of the chassis there, and the torques that turn it.
struct Contact {
  std::size_t index;
  bool front;
  Vec3 at, arm;               // force point, and it less the centre of mass
  Vec3 along, across;         // the wheel's heading on the road, and its axle
  float load;                 // N
  float mass_long, mass_lat;  // the chassis' effective mass at the point, each way
  float brake_torque;         // N m, the pedal's brakes
  float hold_torque;          // N m, the handbrake, the parking brake and the rolling resistance
  Vec3 impulse{0};            // N s summed over the substeps
  float v_long = 0, v_lat = 0;
  // The tyre's lengthwise force of the last substep, which turns the wheel in this one (a
  // substep late: one tyre evaluation a substep instead of two); NaN before the first.
  float last_long = std::numeric_limits<float>::quiet_NaN();
};

// The chassis' effective mass at a point along a direction: what a unit impulse there moves.
float effective_mass(const StepFrame& f, Vec3 arm, Vec3 dir) {
  const Vec3 t = glm::cross(arm, dir);
  const float inv = 1.f / std::max(f.body->mass, 1.f) + glm::dot(t, f.body->inverse_inertia_times(t));
  return 1.f / std::max(inv, 1e-6f);
}

// Steering eases towards the wanted angle. At speed the angle is kept where the front tyres
// can carry it: within their peak slip angle (a little past it) of the direction the front
// axle travels, so full lock at speed asks for the most grip, not for a slide of the front,
// and counter-steer into a slide stays free. The assist steers part of the front's slide
// angle while the driver's hands are off; keys: whether the steering is the on/off steering
// of the keys and the buttons alone; front_peak: the front tyres' peak slip angle (radians).
void steer_front(const StepFrame& f, const VehicleDef& def, DriftAssist assist, const Transform& t,
                 float input, bool keys, float front_peak, float& steer_deg) {
  const float lock = def.max_steer_deg;
  const Vec3 front_axle = t.transform_point({0, 0, def.axle_front});
  const Vec3 vf = f.body->point_velocity(front_axle);
  const float vf_fwd = glm::dot(vf, f.fwd);
  float wanted = input * lock;
  if (vf_fwd > kFullLockBelow) {
    const float travel = glm::degrees(dm::atan2(glm::dot(vf, f.right), vf_fwd));
    const AssistDef& a = kAssists[static_cast<int>(assist) % 3];
    // The assist's counter-steer fades out as the driver steers: it catches a slide the
    // driver lets go of and leaves a driver steering (either way) in charge.
    const float at_speed = std::clamp((vf_fwd / f.top - 0.5f) * 4, 0.f, 1.f);
    float counter = std::max(a.counter_share, a.fast_counter_share * at_speed);
    if (keys) counter = std::max(counter, a.key_counter_share);
    wanted += counter * travel * (1 - std::fabs(input));
    const float open = std::clamp((kTyreLimitFrom - vf_fwd) / (kTyreLimitFrom - kFullLockBelow), 0.f, 1.f);
    // The share of the peak narrows towards the top speed, where a little front slip already
    // asks the rear for all it has.
    const float fast =
        std::clamp((vf_fwd - kTyreLimitFrom) / std::max(f.top - kTyreLimitFrom, 1.f), 0.f, 1.f);
    const float share = kSteerSlipShare + (kSteerSlipShareAtTop - kSteerSlipShare) * fast;
    const float window = glm::degrees(front_peak) * share + 2 * lock * open;
    wanted = std::clamp(wanted, travel - window, travel + window);
  }
  wanted = std::clamp(wanted, -lock, lock);
  const float max_turn = kSteerRateDegPerS * f.dt;
  steer_deg += std::clamp(wanted - steer_deg, -max_turn, max_turn);
}

// The tyres and the driveline through the substeps of one body step (see the top of the
// file). accel and spin_accel: what the springs and gravity do to the chassis meanwhile.
struct Substeps {
  const StepFrame& f;
  const VehicleDef& def;
  const Derived& derived;
  const Gearbox& gearbox;
  std::array<float, 4>& spin;
  const std::array<TyreTable, 2>& tyres;  // front, rear, with the grip in
  Contact* at_wheel[4];
  std::size_t grounded;
  float engine_rpm = 0;
  Vec3 end_velocity{0};  // the prediction's at the end of the step

  void run(Vec3 accel, Vec3 spin_accel);

 private:
  float drive_torque(float& drive_inertia);
  float launch_rpm(const EngineDef& e) const;
  float launch_grip() const;
  Vec3 wheel(Contact& c, const TyreTable& tyres, float torque, float inertia, float h, Vec3 v, Vec3 w);
  void differential(float axle_torque, float inertia, float h);
};

// The engine's torque at the axle for this substep (N m, through the gear), and the inertia
// it adds to the driven axle. Below the revs a standing start needs, the clutch slips: the
// engine holds its launch revs and gives their torque, and adds no inertia.
float Substeps::launch_rpm(const EngineDef& e) const {
  return e.idle_rpm + f.drive * (0.45f * e.redline_rpm - e.idle_rpm);
}

float Substeps::drive_torque(float& drive_inertia) {
  const EngineDef& e = def.engine;
  const float ratio = gearbox.ratio(def.gearbox, derived.final_drive);
  const float wheels_rpm = 0.5f * (spin[2] + spin[3]) * ratio * kRadPerSToRpm;
  drive_inertia = 0;
  if (gearbox.shifting > 0 || ratio == 0) {
    engine_rpm = std::max(e.idle_rpm, wheels_rpm);
    return 0;
  }
  // The handbrake is pulled with the clutch down, as a driver does: the engine lets the
  // locked wheels go.
  if (f.handbrake) {
    engine_rpm = std::max(e.idle_rpm, launch_rpm(e));
    return 0;
  }
  const float launch = launch_rpm(e);
  // Driven wheels far slower than the road (let go of the handbrake) take up the clutch
  // again: it slips at the revs the road speed gives, so the tyres spin the wheels back up
  // against the engine's torque or drag, not against its flywheel.
  const float road_rpm =
      std::max(f.forward_speed, 0.f) / std::max(def.wheel_radius, 0.05f) * ratio * kRadPerSToRpm;
  float torque;
  if (ratio > 0 && wheels_rpm < kClutchTakeUp * road_rpm && road_rpm > launch) {
    engine_rpm = std::min(road_rpm, e.redline_rpm);
    torque = engine_torque(e, engine_rpm, f.drive);
  } else if (wheels_rpm >= launch) {
    engine_rpm = wheels_rpm;
    torque = engine_torque(e, wheels_rpm, f.drive);
    drive_inertia = e.inertia * ratio * ratio;
  } else {
    engine_rpm = std::max(launch, e.idle_rpm);
    torque = f.drive > 0 ? curve_torque(e, engine_rpm) * f.drive : 0.f;
    // A standing start is fed in as a driver feeds the clutch: no more torque than the
    // driven tyres can put down, so flooring it pulls away instead of lighting the tyres up.
    const float most = launch_grip() * std::max(def.wheel_radius, 0.05f) /
                       std::max(std::fabs(ratio) * def.gearbox.efficiency, 1e-3f);
    torque = std::min(torque, most);
  }
  return torque * ratio * def.gearbox.efficiency;
}

// What the driven tyres on the ground can push with at their loads now (N), a little past
// their peak so a launch still chirps them.
float Substeps::launch_grip() const {
  float grip = 0;
  for (std::size_t i = 2; i < 4; ++i)
    if (const Contact* c = at_wheel[i])
      grip += load_friction(tyres[1].params.Dx, c->load, tyres[1].params) * c->load;
  return kLaunchGripShare * grip;
}

// One wheel on the ground for one substep: its spin against the drive, the brakes and its
// tyre, then the tyre's force at the new spin. Returns the force (N, world).
Vec3 Substeps::wheel(Contact& c, const TyreTable& tyres, float torque, float inertia, float h, Vec3 v,
                     Vec3 w) {
  const TyreParams& p = tyres.params;
  const TyrePeaks& peaks = tyres.peaks;
  const float r = std::max(def.wheel_radius, 0.05f);
  const Vec3 pv = v + glm::cross(w, c.arm);
  c.v_long = glm::dot(pv, c.along);
  c.v_lat = glm::dot(pv, c.across);
  const float denom = std::max(std::fabs(c.v_long), kTyreSpeedFloor);
  const float alpha = dm::atan2(c.v_lat, denom);
  float& om = spin[c.index];
  if (!std::isfinite(c.last_long))
    c.last_long = tyre(alpha, (om * r - c.v_long) / denom, c.load, tyres).longitudinal;
  // The tyre's slope against the wheel's spin at zero slip, its steepest: stepping the spin
  // against it (backward Euler, linearised) cannot overshoot, however stiff the tyre.
  // Past the peak the curve flattens: deep in a slide (the normalised slip rho well over 1)
  // the slope falls at least as 1 / rho, and so does the damping, or a wheel let go in a
  // slide would take seconds to spin back up to the road.
  const float sx = (om * r - c.v_long) / denom / peaks.ratio, sy = alpha / peaks.angle;
  const float rho = std::sqrt(sx * sx + sy * sy);
  const float slope = load_friction(p.Dx, c.load, p) * c.load * p.Bx * p.Cx * r / denom / std::max(rho, 1.f);
  const float inv = h / (inertia + h * r * slope);
  const float free = om + (torque - r * c.last_long) * inv;
  const bool anti_lock =
      (om * r - c.v_long) / denom * std::copysign(1.f, c.v_long) < -kAntiLockSlip * peaks.ratio;
  // Brakes stop the wheel, never turn it back.
  const float hold = ((anti_lock ? 0.f : c.brake_torque) + c.hold_torque) * inv;
  om = std::fabs(free) <= hold ? 0.f : free - std::copysign(hold, free);
  const float slide = om * r - c.v_long;
  TyreForce force = tyre(alpha, slide / denom, c.load, tyres);
  c.last_long = force.longitudinal;
  const float share = 1.f / (static_cast<float>(grounded) * h);
  if (f.parked) {
    // Standing still: friction that cancels the contact's speed, up to what the tyre holds.
    const float hold_force = load_friction(p.Dy, c.load, p) * c.load;
    force.longitudinal = std::clamp(slide * c.mass_long * share, -hold_force, hold_force);
    force.lateral = std::clamp(-c.v_lat * c.mass_lat * share, -hold_force, hold_force);
  }
  // Never more than what stops the contact's sliding within the substep.
  const float cap_long = std::fabs(slide) * c.mass_long * share;
  const float cap_lat = std::fabs(c.v_lat) * c.mass_lat * share;
  force.longitudinal = std::clamp(force.longitudinal, -cap_long, cap_long);
  force.lateral = std::clamp(force.lateral, -cap_lat, cap_lat);
  return c.along * force.longitudinal + c.across * force.lateral;
}

// The differential's clutch pack works on the two rear wheels' speed difference: it passes
// torque from the faster to the slower up to its limit; locked, it evens them out.
void Substeps::differential(float axle_torque, float inertia, float h) {
  float limit = 0;
  switch (def.diff.type) {
    case DiffType::Open:
      return;
    case DiffType::Limited:
      limit = std::max(def.diff.preload, 0.f) + std::max(def.diff.lock, 0.f) * std::fabs(axle_torque);
      break;
    case DiffType::Locked:
      limit = 1e30f;
      break;
  }
  const float even = 0.5f * (spin[3] - spin[2]) * inertia / h;
  const float pass = std::clamp(even, -limit, limit);
  spin[3] -= pass * h / inertia;
  spin[2] += pass * h / inertia;
}

void Substeps::run(Vec3 accel, Vec3 spin_accel) {
  const float h = f.dt / kSubsteps;
  const float inv_mass = 1.f / std::max(f.body->mass, 1.f);
  Vec3 v = f.velocity, w = f.body->angular_velocity();
  for (int s = 0; s < kSubsteps; ++s) {
    float drive_inertia = 0;
    const float axle = drive_torque(drive_inertia);
    const float rear_inertia = std::max(def.wheel_inertia, 0.05f) + 0.5f * drive_inertia;
    Vec3 dv(0), dtorque(0);
    for (std::size_t i = 0; i < 4; ++i) {
      const bool driven = i >= 2;
      const float torque = driven ? 0.5f * axle : 0.f;
      const float inertia = driven ? rear_inertia : std::max(def.wheel_inertia, 0.05f);
      if (Contact* c = at_wheel[i]) {
        const Vec3 force = wheel(*c, driven ? tyres[1] : tyres[0], torque, inertia, h, v, w);
        c->impulse += force * h;
        dv += force * (h * inv_mass);
        dtorque += glm::cross(c->arm, force) * h;
      } else {
        spin[i] += torque * h / inertia;  // in the air only the engine turns it
        if (f.handbrake && driven) spin[i] = 0;
      }
    }
    differential(axle, rear_inertia, h);
    v += dv + accel * h;
    w += f.body->inverse_inertia_times(dtorque) + spin_accel * h;
  }
  end_velocity = v;
}

// The stability aid of the drift assist, as a yaw torque on the body (a couple of two
// opposite forces a metre either side of the centre of mass), never more than stops the yaw
// within the step:
// - past its slide angle, the yaw that turns the car further into the slide is checked by a
//   torque that grows over 15 degrees to its most; the most is far below what the tyres can
//   do, so a slide pushed on past it still spins;
// - fast (past half the top speed, where nobody drifts), the yaw past what the tyres can turn
//   the path by (a little over g / speed) is checked the same way: a lane change at the top
//   speed ends straight instead of in a tank-slapper.
void stability_aid(const StepFrame& f, const VehicleDef& def, DriftAssist assist) {
  const AssistDef& a = kAssists[static_cast<int>(assist) % 3];
  if (a.yaw_check_torque <= 0 && a.fast_check_torque <= 0) return;
  const float speed = f.planar_speed;
  if (speed <= 5.f) return;
  const float slide = f.slide_deg;
  const float yaw = glm::dot(f.body->angular_velocity(), f.up);
  // Each check's share of its strongest torque, as a share of the car's weight.
  float check = 0;
  if (std::fabs(slide) > a.yaw_check_deg && yaw * slide < 0)
    check = a.yaw_check_torque * std::min((std::fabs(slide) - a.yaw_check_deg) / 15.f, 1.f);
  const float fast = std::clamp((speed / f.top - 0.5f) * 4, 0.f, 1.f);
  const float turn = kFastYawShare * kGravity * std::max(def.grip, 0.1f) / speed;  // rad/s
  if (fast > 0 && std::fabs(yaw) > turn)
    check = std::max(check, a.fast_check_torque * fast * std::min((std::fabs(yaw) - turn) / turn, 1.f));
  if (check <= 0) return;
  const float wheelbase = std::max(def.axle_front - def.axle_rear, 0.5f);
  const float most = check * def.mass * kGravity * wheelbase * 0.5f;
  const float yaw_inertia = 1.f / std::max(glm::dot(f.up, f.body->inverse_inertia_times(f.up)), 1e-6f);
  const float torque = -std::copysign(std::min(most, std::fabs(yaw) * yaw_inertia / f.dt), yaw);
  const Vec3 force = f.right * (torque * 0.5f);
  f.body->add_force_at(force, f.com + f.fwd);
  f.body->add_force_at(-force, f.com - f.fwd);
}

// The assist's slide damper (see AssistDef): against the slide angle's change since the last
// step, a yaw torque of slide_damping x the yaw inertia x that rate, faded in with the angle,
// never more than stops the change within the step. last: the slide angle of the last step
// (degrees), NaN when there was none; it is set to this step's.
void slide_damper(const StepFrame& f, DriftAssist assist, std::size_t grounded, float& last) {
  const AssistDef& a = kAssists[static_cast<int>(assist) % 3];
  const float before = last;
  last = std::numeric_limits<float>::quiet_NaN();
  if (a.slide_damping <= 0 || f.planar_speed <= 5.f || grounded < 2) return;
  const float slide = f.slide_deg;
  last = slide;
  if (!std::isfinite(before)) return;
  float change = slide - before;
  change -= 360.f * std::round(change / 360.f);
  const float angle = std::fabs(slide);
  const float fade = std::clamp((angle - kSlideDampFrom) / (kSlideDampFull - kSlideDampFrom), 0.f, 1.f) *
                     std::clamp((kSlideDampGone - angle) / (kSlideDampGone - kSlideDampUntil), 0.f, 1.f);
  // The handbrake is the driver's own way to turn the car: while it is pulled the damper
  // stands aside, and a slide swung past the damper's range that way goes on into a spin.
  if (fade <= 0 || f.handbrake) return;
  const float rate = glm::radians(change) / f.dt;  // rad/s
  const float yaw_inertia = 1.f / std::max(glm::dot(f.up, f.body->inverse_inertia_times(f.up)), 1e-6f);
  // A growing angle (rate > 0, the velocity turning right of the heading) is met by turning the
  // heading right: a positive yaw torque about up.
  const float wanted = a.slide_damping * fade * rate * yaw_inertia;
  const float torque =
      std::copysign(std::min(std::fabs(wanted), std::fabs(rate) * yaw_inertia / f.dt), wanted);
  const Vec3 force = f.right * (torque * 0.5f);
  f.body->add_force_at(force, f.com + f.fwd);
  f.body->add_force_at(-force, f.com - f.fwd);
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
  f.planar = f.velocity - f.up * glm::dot(f.velocity, f.up);
  f.planar_speed = glm::length(f.planar);
  f.slide_deg = glm::degrees(dm::atan2(glm::dot(f.planar, f.right), glm::dot(f.planar, f.fwd)));
  f.top = std::max(def.top_speed_kmh, 1.f) / 3.6f;
  key_steer_ = ramp_steer(key_steer_, ctl.keys, f.speed / f.top, f.dt, steer_ramp);
  const bool key_steering = player_controlled && ctl.steer == 0;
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
  const Derived derived = derive(def);
  const float radius = std::max(def.wheel_radius, 0.05f);
  if (!impl_->expected_valid || std::fabs(f.forward_speed - impl_->expected_forward) > kSpinResyncSpeed) {
    impl_->spin.fill(f.forward_speed / radius);
    impl_->last_slide = std::numeric_limits<float>::quiet_NaN();  // set moving by something else
  }
  // The automatic reads its output shaft, the driven wheels' speed, as a real one does: a
  // wheel spinning in a slide keeps the engine in its band instead of dropping a gear into
  // the limiter.
  // A wheel held still by the handbrake reads the road's speed, so locking the rear does not
  // drop the box into first for the throttle to meet when it is let go.
  // In a slide the box goes by the road's speed instead, as a driver holds the gear through a
  // drift: changing up as the wheels spin would take away the torque that holds the angle.
  const bool sliding = f.planar_speed > 5.f && std::fabs(f.slide_deg) > kGearSlideDeg;
  const float road = std::fabs(f.forward_speed) / radius;
  const float wheels = sliding ? road : std::max(std::fabs(0.5f * (impl_->spin[2] + impl_->spin[3])), road);
  const float axle_rpm = std::fabs(wheels * kRadPerSToRpm * derived.final_drive);
  const int hold = sliding && !f.reverse ? slide_gear(def.gearbox, def.engine, axle_rpm) : 0;
  gearbox_.update(def.gearbox, def.engine, axle_rpm, f.drive, f.reverse, f.dt, hold);

  steer_front(f, def, assist, t, ctl.steer, key_steering, impl_->tyres(def)[0].peaks.angle, impl_->steer_deg);

  PhysicsWorld& world = scene().system<PhysicsWorld>();
  const RaycastFilter filter{.layer_mask = kAllLayers, .ignore = b, .hit_triggers = false};
  // The four rays are cast together: nothing they can meet moves between them.
  PhysicsWorld::Ray rays[4];
  for (std::size_t i = 0; i < 4; ++i)
    rays[i] = {t.transform_point(wheel_anchor(def, static_cast<int>(i))), -f.up, f.ray_length};
  std::optional<RaycastHit> hits[4];
  world.raycasts(rays, filter, hits);

  const float inv_mass = 1.f / std::max(b->mass, 1.f);
  Vec3 push(0), twist(0);  // the springs' force and torque, which the prediction carries
  std::array<Contact, 4> contacts{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    Wheel& w = wheels_[i];
    const bool front = i < 2;
    w.steer_deg = front ? impl_->steer_deg : 0.f;
    const Vec3 anchor = rays[i].origin;
    const auto& hit = hits[i];
    w.grounded = hit.has_value();
    if (!hit) {
      w.sideways_slip = w.forward_slip = 0;
      w.load = 0;
      impl_->length[i] = f.travel;
      impl_->compression[i] = 0;
      continue;
    }
    w.contact_point = hit->point;
    impl_->length[i] = std::max(hit->distance - def.wheel_radius, 0.f);
    const float load = suspension(f, f.ray_length - hit->distance, impl_->compression[i]);
    w.load = load;
    b->add_force_at(f.up * load, anchor);
    push += f.up * load;
    twist += glm::cross(anchor - f.com, f.up * load);

    Contact& c = contacts[n++];
    c.index = i;
    c.front = front;
    const Vec3 normal = hit->normal;
    const Vec3 wheel_fwd = quat_angle_axis(w.steer_deg, f.up) * f.fwd;
    Vec3 along = wheel_fwd - normal * glm::dot(wheel_fwd, normal);
    c.along = glm::length(along) < 1e-4f ? f.fwd : glm::normalize(along);
    c.across = glm::normalize(glm::cross(normal, c.along));
    // Applied near the centre of mass height: the full lever would roll the car over.
    const Vec3 lever = hit->point - f.com;
    c.at = hit->point - f.up * (glm::dot(lever, f.up) * (1 - kRollInfluence));
    c.arm = c.at - f.com;
    c.load = load;
    c.mass_long = effective_mass(f, c.arm, c.along);
    c.mass_lat = effective_mass(f, c.arm, c.across);
    const float share = front ? def.brake_front_share : 1 - def.brake_front_share;
    c.brake_torque = f.brake * def.brake_force * 0.5f * std::clamp(share, 0.f, 1.f) * radius;
    c.hold_torque = kRollingResistance * load * radius;
    // The handbrake and the parking brake hold far more than the tyre can push.
    if ((f.handbrake && !front) || f.parked) c.hold_torque += def.mass * kGravity * radius;
  }
  const Vec3 gravity = b->use_gravity ? world.gravity : Vec3(0);
  Substeps sub{f, def, derived, gearbox_, impl_->spin, impl_->tyres(def), {}, n};
  for (std::size_t k = 0; k < n; ++k) sub.at_wheel[contacts[k].index] = &contacts[k];
  sub.run(gravity + push * inv_mass, b->inverse_inertia_times(twist));
  engine_rpm_ = sub.engine_rpm;
  impl_->expected_forward = glm::dot(sub.end_velocity, f.fwd);
  impl_->expected_valid = true;

  for (std::size_t k = 0; k < n; ++k) {
    const Contact& c = contacts[k];
    b->add_force_at(c.impulse / f.dt, c.at);
    Wheel& w = wheels_[c.index];
    const float spin = impl_->spin[c.index];
    const float tread = spin * radius;
    const float contact_speed = std::sqrt(c.v_long * c.v_long + c.v_lat * c.v_lat);
    w.sideways_slip = std::fabs(c.v_lat) / std::max(contact_speed, kSlipSpeedFloor);
    w.forward_slip = (tread - c.v_long) / std::max(std::fabs(c.v_long), kSlipSpeedFloor);
  }
  for (std::size_t i = 0; i < 4; ++i) {
    Wheel& w = wheels_[i];
    if (!w.grounded) impl_->spin[i] *= 0.995f;  // a wheel in the air runs down slowly
    w.spin = impl_->spin[i];
    w.spin_deg = std::fmod(w.spin_deg + glm::degrees(w.spin * f.dt), 360.f);
  }
  // Air drag on the planar velocity, at the centre of mass.
  b->add_force(-f.planar * (f.planar_speed * derived.aero));
  stability_aid(f, def, assist);
  slide_damper(f, assist, n, impl_->last_slide);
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
  shadow_->yaw = dm::atan2(f.x, f.z);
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
    free_length_ += (clear - free_length_) * (1.f - dm::exp(-std::max(pull_out_rate, 0.f) * dt));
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
  const float k = 1.f - dm::exp(-std::max(stiffness, 0.f) * dt);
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
  cam->view_offset = a * Vec3(dm::sin(shake_phase_ * 1.3f), dm::sin(shake_phase_ * 1.7f + 1.f),
                              dm::sin(shake_phase_ * 0.9f + 2.f));
}

}  // namespace eng
