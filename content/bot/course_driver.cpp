#include "content/bot/course_driver.h"

#include <algorithm>
#include <cmath>

#include "engine/core/fmath.h"
#include "engine/core/game.h"
#include "engine/physics/physics.h"
#include "engine/vehicle/vehicle.h"

namespace content {
namespace {

// The body's slip angle (degrees): + when it moves to the right of where it points; 0 below
// walking pace, where the direction of motion means nothing.
float slip_deg(const eng::Vehicle& v, const eng::Transform& t) {
  const eng::RigidBody* body = v.body();
  if (!body) return 0;
  eng::Vec3 vel = body->velocity();
  vel -= t.up() * glm::dot(vel, t.up());
  if (glm::length(vel) < 2.f) return 0;
  return glm::degrees(dm::atan2(glm::dot(vel, t.right()), glm::dot(vel, t.forward())));
}

}  // namespace

void CourseDriver::set_path(std::vector<eng::Vec2> points) {
  path = std::move(points);
  dist_.assign(path.size(), 0);
  for (std::size_t i = 1; i < path.size(); ++i) dist_[i] = dist_[i - 1] + glm::length(path[i] - path[i - 1]);
  index_ = 0;
  stuck_time_ = reverse_time_ = 0;
  drift_ = Drift::None;
  drift_time_ = drift_cooldown_ = 0;
  drifts_ = 0;
}

float CourseDriver::progress() const { return dist_.empty() ? 0 : dist_[std::min(index_, dist_.size() - 1)]; }

bool CourseDriver::finished() const { return !path.empty() && index_ + 1 >= path.size(); }

eng::Vehicle* CourseDriver::vehicle() const { return object().get<eng::Vehicle>(); }

std::size_t CourseDriver::nearest_ahead(eng::Vec2 p) {
  // Search a window ahead of the last match only, so a path that doubles back on itself (a
  // hairpin) never jumps to the wrong leg.
  std::size_t best = index_;
  float bestD = glm::length(path[index_] - p);
  for (std::size_t i = index_; i < path.size() && dist_[i] < dist_[index_] + 40; ++i) {
    const float d = glm::length(path[i] - p);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  index_ = best;
  return best;
}

float CourseDriver::turn_ahead(std::size_t from, float distance) const {
  // Largest heading change between the path here and any point up to distance ahead.
  if (from + 1 >= path.size()) return 0;
  const eng::Vec2 d0 =
      glm::normalize(path[std::min(from + 1, path.size() - 1)] - path[from] + eng::Vec2(1e-6f, 0));
  float worst = 0;
  for (std::size_t i = from + 1; i + 1 < path.size() && dist_[i] < dist_[from] + distance; ++i) {
    const eng::Vec2 d = path[i + 1] - path[i];
    if (glm::length(d) < 1e-4f) continue;
    const float c = std::clamp(glm::dot(d0, glm::normalize(d)), -1.f, 1.f);
    worst = std::max(worst, dm::acos(c));
  }
  return worst;
}

float CourseDriver::signed_turn(std::size_t from, float distance) const {
  if (from + 1 >= path.size()) return 0;
  std::size_t to = from + 1;
  while (to + 1 < path.size() && dist_[to] < dist_[from] + distance) ++to;
  const eng::Vec2 a = path[from + 1] - path[from];
  const eng::Vec2 b = path[std::min(to + 1, path.size() - 1)] - path[to];
  if (glm::length(a) < 1e-4f || glm::length(b) < 1e-4f) return 0;
  // x is right, z forward on the map: a turn from a to b is to the right when a x b < 0 in
  // the usual (x, y) sense.
  return dm::atan2(a.y * b.x - a.x * b.y, glm::dot(a, b));
}

bool CourseDriver::drift_step(std::size_t i, eng::Vec2 look, float dt) {
  eng::Vehicle* v = vehicle();
  const eng::Transform& t = object().transform();
  const float kmh = v->speed_kmh();
  const float slip = slip_deg(*v, t);
  const float rate = (slip - prev_slip_) / dt;
  prev_slip_ = slip;
  drift_cooldown_ = std::max(0.f, drift_cooldown_ - dt);
  drift_time_ += dt;
  const float lock = std::max(v->def.max_steer_deg, 1.f);
  // Where the road goes against where the car goes: + when the look-ahead point lies to the
  // right of the velocity.
  float aim = 0;
  if (const eng::RigidBody* body = v->body(); body && glm::length(body->velocity()) > 1.f) {
    const eng::Vec3 vel = body->velocity();
    const eng::Vec3 pos = t.position();
    const eng::Vec2 to = look - eng::Vec2(pos.x, pos.z);
    aim = glm::degrees(dm::atan2(vel.z * to.x - vel.x * to.y, vel.x * to.x + vel.z * to.y));
  }
  auto start = [&](Drift d) {
    drift_ = d;
    drift_time_ = 0;
  };
  // Steer where the car goes, a little throttle: the rear finds its grip again.
  auto recover = [&] {
    if (std::fabs(slip) < 8 || drift_time_ > 1.5f) {
      drift_ = Drift::None;
      drift_cooldown_ = 2.5f;
      return false;
    }
    v->set_controls(0.3f, std::clamp(slip * 1.3f / lock, -1.f, 1.f), false);
    return true;
  };
  switch (drift_) {
    case Drift::None: {
      if (!drift_corners || drift_cooldown_ > 0 || kmh < drift_entry_kmh - 8 || kmh > 120) return false;
      if (dist_.back() - dist_[i] < 60) return false;
      const float turn = glm::degrees(signed_turn(i, drift_turn_in_m + kmh / 3.6f * 0.3f));
      if (std::fabs(turn) < 40 || std::fabs(turn) > 150) return false;
      drift_dir_ = turn > 0 ? 1.f : -1.f;
      ++drifts_;
      start(Drift::Entry);
      [[fallthrough]];
    }
    case Drift::Entry:
      // Most of the lock into the corner on the handbrake until the tail is out.
      if (drift_dir_ * -slip < 0.55f * drift_angle_deg && drift_time_ < 0.6f) {
        v->set_controls(0.3f, 0.7f * drift_dir_, true);
        return true;
      }
      start(Drift::Hold);
      [[fallthrough]];
    case Drift::Hold: {
      // In a right-hand slide the car moves to the left of its nose: the angle is -slip.
      const float angle = drift_dir_ * -slip;
      const float spin = drift_dir_ * -rate;
      const float turning = drift_dir_ * aim;  // + while the road turns further than the car goes
      // The road still to turn through in the next 20 m, the corner's way.
      const float road = drift_dir_ * glm::degrees(signed_turn(i, 20));
      const bool corner_done = drift_time_ > 0.5f && road < 8 && turning < 6;
      // Turning far inside the road (the slide swung the car round too far): catch it.
      const bool too_far = drift_time_ > 0.3f && turning < -40;
      if (drift_time_ > 3 || angle > 75 || angle < 5 || kmh < 18 || corner_done || too_far) {
        start(Drift::Recover);
        return recover();
      }
      const float target = std::clamp(drift_angle_deg + 0.5f * turning, 12.f, 45.f);
      // The wheel along the velocity (angle degrees of counter-steer) and a PD correction on
      // the angle; more throttle, more angle.
      const float counter = angle + 1.0f * (angle - target) + 0.1f * spin;
      const float throttle = 0.55f + 0.05f * (target - angle);
      v->set_controls(std::clamp(throttle, 0.f, 1.f), std::clamp(-drift_dir_ * counter / lock, -1.f, 1.f),
                      false);
      return true;
    }
    case Drift::Recover:
      return recover();
  }
  return false;
}

void CourseDriver::physics_step() {
  eng::Vehicle* v = vehicle();
  if (!v) return;
  v->player_controlled = false;
  if (!driving || path.size() < 2) {
    v->set_controls(0, 0, false);
    return;
  }
  const float dt = game().clock().fixed_delta();
  const eng::Transform& t = object().transform();
  const eng::Vec3 pos3 = t.position();
  const eng::Vec2 pos{pos3.x, pos3.z};
  const std::size_t i = nearest_ahead(pos);
  const float speed = v->speed_kmh() / 3.6f;

  // Look-ahead point: further at speed, so the line stays smooth.
  const float look = 7.0f + speed * 0.45f;
  std::size_t j = i;
  while (j + 1 < path.size() && dist_[j] < dist_[i] + look) ++j;
  const eng::Vec3 local = t.inverse_transform_point({path[j].x, pos3.y, path[j].y});
  const float angle = dm::atan2(local.x, std::max(local.z, 0.1f));
  const float maxSteer = glm::radians(v->def.max_steer_deg);
  float steer = std::clamp(angle / maxSteer * 1.3f, -1.f, 1.f);

  // Target speed from the sharpest turn within braking distance.
  const float turn = turn_ahead(i, 12 + speed * 1.6f);
  const float k = std::clamp(turn / glm::radians(100.f), 0.f, 1.f);
  // Out for drift points, the corners are taken fast enough to slide through them.
  const float slowest = drift_corners ? std::max(min_speed_kmh, drift_entry_kmh) : min_speed_kmh;
  float target = (max_speed_kmh + (slowest - max_speed_kmh) * k) / 3.6f;
  // Facing away from the path (a spawn spot pointing the other way): turn round slowly.
  if (std::abs(angle) > 1.0f) target = min_speed_kmh / 3.6f;
  float throttle = std::clamp((target - speed) * 0.35f, -1.f, 1.f);

  // Stuck against something: back out for a second with the wheel turned the other way.
  if (reverse_time_ > 0) {
    reverse_time_ -= dt;
    v->set_controls(-1, -steer, false);
    return;
  }
  stuck_time_ = (speed < 1.0f && throttle > 0) ? stuck_time_ + dt : 0;
  if (stuck_time_ > 1.5f) {
    stuck_time_ = 0;
    reverse_time_ = 1.2f;
  }
  if (finished()) {
    throttle = -0.5f;
    steer = 0;
  } else if (drift_step(i, path[j], dt)) {
    return;
  }
  // Driving for grip: a slide nobody asked for is caught (the wheel along the velocity, off
  // the throttle), and the throttle is fed in no faster than the driven wheels can take it.
  const float slip = slip_deg(*v, t);
  if (std::fabs(slip) > 12 && speed > 3) {
    steer = std::clamp(slip / std::max(v->def.max_steer_deg, 1.f), -1.f, 1.f);
    throttle = std::min(throttle, 0.25f);
  }
  if (throttle > 0) throttle *= traction(*v, dt);
  v->set_controls(throttle, steer, false);
}

float CourseDriver::traction(const eng::Vehicle& v, float dt) {
  // The rear wheels' spin against the ground under them: past 15 % more, ease off quickly;
  // gripping, give it back over half a second.
  const float ground = std::max(
      std::fabs(glm::dot(v.body() ? v.body()->velocity() : eng::Vec3(0), object().transform().forward())),
      3.f);
  float spin = 0;
  for (std::size_t w = 2; w < 4; ++w) spin = std::max(spin, v.wheels()[w].spin * v.def.wheel_radius);
  const bool spinning = (spin - ground) / ground > 0.15f;
  traction_ = spinning ? std::max(0.2f, traction_ - 6 * dt) : std::min(1.f, traction_ + 2 * dt);
  return traction_;
}

void CourseDriver::on_disable() {
  if (eng::Vehicle* v = vehicle()) v->set_controls(0, 0, false);
}

}  // namespace content
