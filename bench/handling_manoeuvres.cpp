#include "bench/handling_manoeuvres.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "bench/handling_rig.h"
#include "engine/vehicle/vehicle.h"

namespace handling {
namespace {

constexpr int kPerSecond = 50;  // rig steps

int g_assist = -1;  // DriftAssist, or -1 for the one the scene gave the car

void prepare(Rig& rig) {
  if (g_assist >= 0) rig.vehicle().assist = static_cast<eng::DriftAssist>(g_assist);
}

float median(std::vector<float> v) {
  if (v.empty()) return kNone;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Throttle that holds a speed (P loop on km/h), never braking.
float cruise(const Rig& rig, float kmh) { return std::clamp((kmh - rig.speed_kmh()) * 0.15f, 0.f, 1.f); }

// A mean over the last n samples.
class Window {
 public:
  explicit Window(std::size_t n) : n_(n) {}
  void add(float v) {
    values_.push_back(v);
    sum_ += v;
    if (values_.size() > n_) {
      sum_ -= values_.front();
      values_.pop_front();
    }
  }
  bool full() const { return values_.size() == n_; }
  float mean() const {
    return values_.empty() ? 0.f : static_cast<float>(sum_ / static_cast<double>(values_.size()));
  }

 private:
  std::size_t n_;
  std::deque<float> values_;
  double sum_ = 0;
};

}  // namespace

void set_assist(int assist) { g_assist = assist; }

Acceleration accelerate(int vehicle) {
  Rig rig(vehicle);
  prepare(rig);
  Acceleration out;
  rig.drive(1, 0, false);
  std::vector<float> speeds;  // one a second
  for (int i = 1; i <= 150 * kPerSecond; ++i) {
    rig.step();
    const float v = rig.speed_kmh();
    out.top_kmh = std::max(out.top_kmh, v);
    if (std::isnan(out.to_100_s) && v >= 100) out.to_100_s = static_cast<float>(rig.time());
    if (i % kPerSecond) continue;
    speeds.push_back(v);
    // Done once the last 5 s added less than 0.1 km/h.
    if (speeds.size() > 5 && v - speeds[speeds.size() - 6] < 0.1f) break;
  }
  return out;
}

float braking_distance(int vehicle) {
  Rig rig(vehicle);
  prepare(rig);
  rig.place({0, 0, 0}, 0, 100);
  for (int i = 0; i < 2 * kPerSecond; ++i) {
    rig.drive(cruise(rig, 101), 0, false);
    rig.step();
  }
  const float v0 = rig.speed_kmh();
  const eng::Vec3 from = rig.position();
  rig.drive(-1, 0, false);
  for (int i = 0; i < 20 * kPerSecond && rig.forward_kmh() > 0.3f; ++i) rig.step();
  const eng::Vec3 d = rig.position() - from;
  // Scaled to exactly 100 km/h (distance goes with the square of the speed).
  return std::sqrt(d.x * d.x + d.z * d.z) * (100.f / v0) * (100.f / v0);
}

Skidpad skidpad(int vehicle) {
  constexpr float kRadius = 40;
  Rig rig(vehicle);
  prepare(rig);
  // A right-hand circle round (kRadius, 0), starting at the origin heading +z.
  const eng::Vec2 centre{kRadius, 0};
  rig.place({0, 0, 0}, 0, 20);
  struct Sample {
    float g, steer, slip;
  };
  std::vector<Sample> samples;
  Window g(kPerSecond / 2), steer(kPerSecond / 2), slip(kPerSecond / 2);
  float target = 20, off_line = 0, last_course = rig.course_deg();
  for (int i = 0; i < 120 * kPerSecond; ++i) {
    const eng::Vec3 p = rig.position();
    const eng::Vec2 rel = eng::Vec2(p.x, p.z) - centre;
    const float r = glm::length(rel);
    // Pure pursuit of a point ahead on the circle (clockwise seen from above: +x is right).
    const float ahead = std::max(8.f, rig.speed_kmh() / 3.6f * 0.6f) / kRadius;
    const float a = std::atan2(rel.y, rel.x) - ahead;
    const eng::Vec2 aim = centre + kRadius * eng::Vec2(std::cos(a), std::sin(a));
    const float h = glm::radians(rig.heading_deg());
    const eng::Vec2 to = aim - eng::Vec2(p.x, p.z);
    const float bearing = std::atan2(to.x, to.y) - h;
    const float err = std::atan2(std::sin(bearing), std::cos(bearing));
    const float lock = std::max(rig.vehicle().def.max_steer_deg, 1.f);
    // Steer by the bearing (twice it: pure pursuit's arc) plus the distance off the circle.
    const float want = glm::degrees(2 * err) + (kRadius - r) * -1.5f;
    target += 1.2f / kPerSecond;  // km/h a second
    rig.drive(std::clamp((target - rig.speed_kmh()) * 0.3f, 0.f, 1.f), std::clamp(want / lock, -1.f, 1.f),
              false);
    rig.step();
    off_line = std::fabs(r - kRadius) > 3 ? off_line + kStep : 0;
    if (off_line > 1 || !rig.upright()) break;
    // The path's own curvature (the turn of the velocity), not the body's yaw, which a car
    // rotating into a slide would add.
    const float course = rig.course_deg();
    float turned = course - last_course;
    turned -= 360.f * std::round(turned / 360.f);
    last_course = course;
    g.add(rig.speed_kmh() / 3.6f * glm::radians(turned) / kStep / kG);
    steer.add(rig.front_steer_deg());
    slip.add(rig.front_slip_deg());
    if (i > 4 * kPerSecond && g.full() && std::fabs(r - kRadius) < 1.5f)
      samples.push_back({g.mean(), steer.mean(), slip.mean()});
  }
  Skidpad out;
  std::size_t peak = 0;
  for (std::size_t i = 0; i < samples.size(); ++i)
    if (samples[i].g > samples[peak].g) peak = i;
  if (samples.empty()) return out;
  out.max_g = samples[peak].g;
  // Least squares of steer on g, in the linear range (0.15 g to 85 % of the maximum).
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < peak; ++i) {
    const Sample& s = samples[i];
    if (s.g < 0.15f || s.g > 0.85f * out.max_g) continue;
    n += 1, sx += s.g, sy += s.steer, sxx += s.g * s.g, sxy += s.g * s.steer;
  }
  if (n > 10 && sxx * n - sx * sx > 1e-6)
    out.understeer = static_cast<float>((n * sxy - sx * sy) / (n * sxx - sx * sx));
  // From the first sample at half the maximum to the first at 98 % of it: a plateau past
  // the peak (the slide) is no part of the build.
  std::size_t half = peak, near = peak;
  for (std::size_t i = peak + 1; i-- > 0;) {
    if (samples[i].g >= 0.5f * out.max_g) half = i;
    if (samples[i].g >= 0.98f * out.max_g) near = i;
  }
  out.limit_build_deg = samples[near].slip - samples[half].slip;
  return out;
}

namespace {

// One drift run's driver: throttle, steering and handbrake from the slide as it is now.
struct Command {
  float throttle, steer;
  bool handbrake;
};

struct PdGains {
  float kp, kd, kt, base;  // kp 1/1, kd s, kt 1/deg, base throttle
};

struct KeyGains {
  float band, lead, throttle_band;  // deg, s, deg
};

// The shared shape of a drift run: 0.5 s straight at the entry speed, a handbrake flick into
// a left-hand slide (full left lock with the handbrake until 60 % of the target angle, at
// most 1.5 s), then the driver for up to 8 s. A run ends when it has held, spun (past 100
// degrees) or stopped.
template <typename Entry, typename Loop>
bool drift_run(Rig& rig, float entry_kmh, float target, Entry&& entry, Loop&& loop, float& speed_change) {
  rig.place({0, 0, 0}, 0, entry_kmh);
  for (int i = 0; i < kPerSecond / 2; ++i) {
    entry(false);
    rig.step();
  }
  for (int i = 0; i < 3 * kPerSecond / 2 && rig.slip_deg() < 0.6f * target; ++i) {
    entry(true);
    rig.step();
  }
  float prev = rig.slip_deg(), held = 0, held_from = 0;
  for (int i = 0; i < 8 * kPerSecond; ++i) {
    const float slip = rig.slip_deg();
    const float rate = (slip - prev) / kStep;
    prev = slip;
    loop(slip, rate);
    rig.step();
    const float now = rig.slip_deg();
    if (std::fabs(now - target) <= 10) {
      if (held == 0) held_from = rig.speed_kmh();
      held += kStep;
      if (held >= 3 - 1e-4f) {
        speed_change = (rig.speed_kmh() - held_from) / 3;
        return true;
      }
    } else {
      held = 0;
    }
    if (std::fabs(now) > 100 || rig.speed_kmh() < 10 || !rig.upright()) return false;
  }
  return false;
}

// Counts one run of a driver grid: held or not, and its speed change when it held.
void count_run(DriftHold& out, std::vector<float>& changes, bool held, float change) {
  ++out.runs;
  if (!held) return;
  ++out.held;
  changes.push_back(change);
}

std::vector<float> entry_speeds(bool quick) {
  if (quick) return {60, 90};
  return {50, 62, 74, 86, 98, 110};
}

}  // namespace

DriftHold drift_hold_pd(int vehicle, float target, bool quick) {
  DriftHold out;
  std::vector<float> changes;
  const std::vector<float> kps = quick ? std::vector<float>{1} : std::vector<float>{0.5f, 1, 2};
  const std::vector<float> kds = quick ? std::vector<float>{0.1f} : std::vector<float>{0.03f, 0.1f, 0.25f};
  const std::vector<float> kts = quick ? std::vector<float>{0.05f} : std::vector<float>{0.02f, 0.05f, 0.12f};
  const std::vector<float> bases = quick ? std::vector<float>{0.6f} : std::vector<float>{0.4f, 0.7f, 1.f};
  for (float speed : entry_speeds(quick))
    for (float kp : kps)
      for (float kd : kds)
        for (float kt : kts)
          for (float base : bases) {
            Rig rig(vehicle);
            prepare(rig);
            const PdGains k{kp, kd, kt, base};
            const float lock = std::max(rig.vehicle().def.max_steer_deg, 1.f);
            auto entry = [&](bool flick) {
              if (flick)
                rig.drive(0, -1, true);
              else
                rig.drive(cruise(rig, speed), 0, false);
            };
            // A left-hand slide has the velocity right of the heading (slip > 0); steering
            // right (+) is the counter-steer. The wheel points along the velocity (slip
            // degrees of counter-steer), plus the PD correction; more throttle, more angle.
            auto loop = [&](float slip, float rate) {
              const float steer = slip + k.kp * (slip - target) + k.kd * rate;
              const float throttle = k.base + k.kt * (target - slip);
              rig.drive(std::clamp(throttle, 0.f, 1.f), std::clamp(steer / lock, -1.f, 1.f), false);
            };
            float change = 0;
            const bool held = drift_run(rig, speed, target, entry, loop, change);
            count_run(out, changes, held, change);
          }
  out.speed_change = median(changes);
  return out;
}

DriftHold drift_hold_keys(int vehicle, float target, bool quick) {
  DriftHold out;
  std::vector<float> changes;
  const std::vector<float> bands = quick ? std::vector<float>{5} : std::vector<float>{3, 6, 10};
  const std::vector<float> leads = quick ? std::vector<float>{0.1f} : std::vector<float>{0, 0.1f, 0.25f};
  const std::vector<float> tbands = quick ? std::vector<float>{0} : std::vector<float>{-5, 0, 5};
  for (float speed : entry_speeds(quick))
    for (float band : bands)
      for (float lead : leads)
        for (float tband : tbands) {
          Rig rig(vehicle);
          prepare(rig);
          const KeyGains k{band, lead, tband};
          auto entry = [&](bool flick) {
            if (flick)
              rig.keys(false, false, true, false, true);
            else
              rig.keys(rig.speed_kmh() < speed, false, false, false, false);
          };
          // D counter-steers (less angle), A steers in (more), neither leaves the wheel to the
          // car (the assist's caster lets it follow the front's travel); W (more angle) while
          // the angle is short of the target.
          auto loop = [&](float slip, float rate) {
            const float ahead = slip + k.lead * rate;
            const bool d = ahead > target + k.band;
            const bool a = ahead < target - k.band;
            rig.keys(slip < target + k.throttle_band, false, a, d, false);
          };
          float change = 0;
          const bool held = drift_run(rig, speed, target, entry, loop, change);
          count_run(out, changes, held, change);
        }
  out.speed_change = median(changes);
  return out;
}

ThrottleAuthority throttle_authority(int vehicle) {
  constexpr float kEntry = 80, kAngle = 25;
  float slip[2], change[2];
  for (int full = 0; full < 2; ++full) {
    Rig rig(vehicle);
    prepare(rig);
    rig.place({0, 0, 0}, 0, kEntry);
    for (int i = 0; i < kPerSecond / 2; ++i) {
      rig.drive(cruise(rig, kEntry), 0, false);
      rig.step();
    }
    for (int i = 0; i < 3 * kPerSecond / 2 && rig.slip_deg() < 0.6f * kAngle; ++i) {
      rig.drive(0, -1, true);
      rig.step();
    }
    // The slide is first held at the angle for 1.5 s by the PD driver (middle gains), so both
    // runs start from the same settled slide rather than from the flick's swing.
    const float lock = std::max(rig.vehicle().def.max_steer_deg, 1.f);
    float prev = rig.slip_deg(), steer = 0;
    for (int i = 0; i < 3 * kPerSecond / 2; ++i) {
      const float s = rig.slip_deg(), rate = (s - prev) / kStep;
      prev = s;
      steer = std::clamp((s + (s - kAngle) + 0.1f * rate) / lock, -1.f, 1.f);
      rig.drive(std::clamp(0.7f + 0.05f * (kAngle - s), 0.f, 1.f), steer, false);
      rig.step();
    }
    // Then 0.6 s at full or no throttle with the wheel held where the driver left it.
    const float s0 = rig.slip_deg(), v0 = rig.speed_kmh();
    for (int i = 0; i < 3 * kPerSecond / 5; ++i) {
      rig.drive(full ? 1.f : 0.f, steer, false);
      rig.step();
    }
    slip[full] = rig.slip_deg() - s0;
    change[full] = (rig.speed_kmh() - v0) / 0.6f;
  }
  return {slip[1] - slip[0], change[1] - change[0]};
}

float lane_change(int vehicle, float top_kmh) {
  Rig rig(vehicle);
  prepare(rig);
  rig.place({0, 0, 0}, 0, top_kmh);
  for (int i = 0; i < kPerSecond; ++i) {
    rig.keys(true, false, false, false, false);
    rig.step();
  }
  for (int i = 0; i < 3 * kPerSecond / 5; ++i) {
    rig.keys(true, false, false, true, false);
    rig.step();
  }
  for (int i = 0; i < 3 * kPerSecond / 5; ++i) {
    rig.keys(true, false, true, false, false);
    rig.step();
  }
  float calm = 0;
  for (int i = 0; i < 10 * kPerSecond; ++i) {
    rig.keys(true, false, false, false, false);
    rig.step();
    calm = std::fabs(rig.yaw_rate()) < 0.05f ? calm + kStep : 0;
    if (calm >= 0.5f - 1e-4f) return static_cast<float>(i + 1) * kStep - 0.5f;
  }
  return kNone;
}

}  // namespace handling
