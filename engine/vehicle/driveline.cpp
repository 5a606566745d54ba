/*
 * Works out the engine's torque and chooses the gearbox's gear. The gear is judged by the driven
 * wheels' speed times a gear ratio, so a candidate gear can be tried without engaging it. The
 * box's timers advance only in update, which therefore has to run once per time step.
 */
#include "engine/vehicle/driveline.h"

#include <algorithm>
#include <cmath>

namespace eng {

float curve_torque(const EngineDef& def, float rpm) {
  const auto& c = def.torque_curve;
  if (c.empty()) return 0;
  if (rpm <= c.front().x) return c.front().y;
  for (std::size_t i = 1; i < c.size(); ++i)
    if (rpm < c[i].x) {
      const float span = std::max(c[i].x - c[i - 1].x, 1e-3f);
      // On the default curve, 2000 rpm gives 94 + 26 * 1000 / 2000 = 107.
      return c[i - 1].y + (c[i].y - c[i - 1].y) * (rpm - c[i - 1].x) / span;
    }
  return c.back().y;
}

float peak_torque(const EngineDef& def) {
  float peak = 0;
  for (const Vec2& p : def.torque_curve) peak = std::max(peak, p.y);
  return peak;
}

float engine_torque(const EngineDef& def, float rpm, float throttle) {
  // A clamp alone would let NaN through, so a non-finite throttle counts as closed.
  throttle = std::isfinite(throttle) ? std::clamp(throttle, 0.f, 1.f) : 0.f;
  // Keeps at least 100 rpm between idle and redline, since share divides by that gap.
  const float redline = std::max(def.redline_rpm, def.idle_rpm + 100);
  // With a redline of 7000 the cut spans 210 rpm: full torque up to 6790, half at 6895, none from
  // 7000.
  const float limiter = std::clamp((redline - rpm) / (0.03f * redline), 0.f, 1.f);
  const float share = std::clamp((rpm - def.idle_rpm) / (redline - def.idle_rpm), 0.f, 1.5f);
  const float drag = peak_torque(def) * def.engine_brake * (1.f / 3 + 2.f / 3 * share);
  return curve_torque(def, rpm) * throttle * limiter - drag * (1 - throttle);
}

void Gearbox::update(const GearboxDef& def, const EngineDef& engine, float rpm_per_ratio, float throttle,
                     bool reverse, float dt, int hold) {
  shifting = std::max(shifting - dt, 0.f);
  held += dt;
  const int top = static_cast<int>(def.ratios.size());
  if (top == 0) return;
  // Asking for the current gear does nothing, so a request repeated every step doesn't restart the
  // clutch time.
  auto change = [&](int to) {
    if (to == gear) return;
    gear = to;
    shifting = def.shift_seconds;
    held = 0;
    ++shifts;
  };
  // Changes of direction come before the clutch check, so they interrupt a shift in progress.
  if (reverse) {
    change(-1);
    return;
  }
  if (gear < 1) {
    change(1);
    return;
  }
  if (shifting > 0) return;
  const float redline = engine.redline_rpm;
  const float rpm = rpm_per_ratio * def.ratios[static_cast<std::size_t>(gear - 1)];
  const bool settled = held >= def.hold_seconds;
  if (hold >= 1 && hold <= top) {
    if (hold != gear && (settled || rpm > 0.99f * redline)) change(hold);
    return;
  }
  const float up_share = def.shift_up_share;
  const float down_share = def.shift_down_share;
  // By default this is above 6440 rpm once settled, or above 6930 without waiting.
  if (gear < top && throttle > 0.05f && rpm > up_share * redline && (settled || rpm > 0.99f * redline)) {
    change(gear + 1);
  } else if (gear > 1) {
    // Down when the gear below stays clear of the change up, so the box never hunts.
    const float below = rpm_per_ratio * def.ratios[static_cast<std::size_t>(gear - 2)];
    const bool low = rpm < down_share * redline && (settled || rpm < 1.2f * engine.idle_rpm);
    if (low && below < 0.85f * up_share * redline) change(gear - 1);
  }
}

int slide_gear(const GearboxDef& def, const EngineDef& engine, float rpm_per_ratio) {
  const int top = static_cast<int>(def.ratios.size());
  // Ratios run from tallest revs to lowest, so the first fit is the lowest gear. At 2000 with the
  // defaults, first gives 6600, over the limit of 4550, and second 4200, so 2 is returned.
  for (int g = 1; g <= top; ++g)
    if (rpm_per_ratio * def.ratios[static_cast<std::size_t>(g - 1)] <=
        def.slide_rev_share * engine.redline_rpm)
      return g;
  return top;
}

float Gearbox::ratio(const GearboxDef& def, float final_drive) const {
  if (gear < 0) return -def.reverse * final_drive;
  if (def.ratios.empty()) return 0;
  const int i = std::clamp(gear, 1, static_cast<int>(def.ratios.size())) - 1;
  return def.ratios[static_cast<std::size_t>(i)] * final_drive;
}

}  // namespace eng
