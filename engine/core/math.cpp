#include "engine/core/math.h"

#include <cmath>

#include "engine/core/fmath.h"

namespace eng {

namespace {

// glm::angleAxis, with no sine or cosine worked out for a zero angle (most turns are about
// one axis): sin(+-0) is +-0 and cos(+-0) is 1, so the result is the same to the bit.
Quat axis_turn(float angle, Vec3 axis) {
  const float half = angle * 0.5f;
  if (half == 0) return Quat(1.f, axis * half);
  return Quat(dm::cos(half), axis * dm::sin(half));
}

}  // namespace

Quat quat_from_euler(Vec3 d) {
  const Vec3 r = glm::radians(d);
  const Quat qx = axis_turn(r.x, Vec3(1, 0, 0));
  const Quat qy = axis_turn(r.y, Vec3(0, 1, 0));
  const Quat qz = axis_turn(r.z, Vec3(0, 0, 1));
  return qy * qx * qz;
}

Vec3 euler_from_quat(Quat q) {
  // Inverse of qy * qx * qz: read pitch from the rotated forward's height, then yaw and roll.
  const Mat4 m = glm::mat4_cast(glm::normalize(q));
  const float sx = -m[2][1];
  float x, y, z;
  if (std::fabs(sx) < 0.99999f) {
    x = dm::asin(sx);
    y = dm::atan2(m[2][0], m[2][2]);
    z = dm::atan2(m[0][1], m[1][1]);
  } else {
    x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
    y = dm::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  auto wrap = [](float rad) {
    float deg = glm::degrees(rad);
    deg = std::fmod(deg, 360.f);
    if (deg < 0) deg += 360.f;
    if (deg >= 360.f) deg -= 360.f;
    return deg;
  };
  return {wrap(x), wrap(y), wrap(z)};
}

Quat quat_angle_axis(float angle_deg, Vec3 axis) {
  const float len = glm::length(axis);
  if (len <= 0) return Quat(1, 0, 0, 0);
  return axis_turn(glm::radians(angle_deg), axis / len);
}

}  // namespace eng
