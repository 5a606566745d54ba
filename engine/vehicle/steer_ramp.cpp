/*
 * Moves a steering value one time step towards a target capped by speed; the caller stores the
 * result and passes it back as current.
 */
#include "engine/vehicle/steer_ramp.h"

#include <algorithm>
#include <cmath>

namespace eng {

float ramp_steer(float current, float target, float speed_share, float dt, const SteerRampDef& def) {
  if (!std::isfinite(target)) target = 0;
  if (!std::isfinite(current)) current = 0;
  const float share = std::clamp(speed_share, 0.f, 1.f);
  const float sensitivity = std::clamp(def.sensitivity, 0.25f, 4.f);
  const float inSeconds = def.in_seconds + (def.in_seconds_at_top - def.in_seconds) * share;
  const float cap = 1.f + (def.share_at_top - 1.f) * share;
  target = std::clamp(target, -1.f, 1.f) * cap;
  // With the defaults at half top speed, inSeconds is 0.46 and cap 0.75, so 0.02 s adds about
  // 0.043.
  const float inStep = dt * sensitivity / std::max(inSeconds, 1e-3f);
  const float outStep = dt / std::max(def.out_seconds, 1e-3f);
  if (current * target < 0) {
    // The other way: back to the middle first, never past it in one step.
    const float back = std::max(std::abs(current) - outStep, 0.f);
    return std::copysign(back, current);
  }
  if (std::abs(target) > std::abs(current)) return current + std::clamp(target - current, -inStep, inStep);
  // Also taken when rising speed lowers the cap under a held key.
  return current + std::clamp(target - current, -outStep, outStep);
}

}  // namespace eng
