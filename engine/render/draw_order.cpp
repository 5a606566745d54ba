#include "engine/render/draw_order.h"

#include <algorithm>
#include <cmath>

namespace eng {

Bounds world_bounds(const Mat4& model, Vec3 lo, Vec3 hi) {
  const Vec3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
  // The box's half diagonal under the linear part: the sum of the scaled axis half
  // extents bounds every corner.
  const Vec3 ax = Vec3(model[0]) * half.x, ay = Vec3(model[1]) * half.y, az = Vec3(model[2]) * half.z;
  const Vec3 extent = glm::abs(ax) + glm::abs(ay) + glm::abs(az);
  return {Vec3(model * Vec4(centre, 1)), glm::length(extent)};
}

float near_distance(const Bounds& b, Vec3 eye) {
  return std::max(0.f, glm::length(b.center - eye) - b.radius);
}

Frustum::Frustum(const Mat4& m) {
  // Gribb and Hartmann: each plane is the last row of the matrix plus or minus another row.
  const auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  const Vec4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (int i = 0; i < 6; ++i) {
    const float len = glm::length(Vec3(raw[i]));
    planes_[i] = len > 0 ? raw[i] / len : Vec4(0, 0, 0, 1);  // a degenerate plane culls nothing
  }
}

bool Frustum::outside(const Bounds& b) const {
  if (!std::isfinite(b.radius) || !std::isfinite(b.center.x + b.center.y + b.center.z)) return false;
  for (const Vec4& p : planes_)
    if (glm::dot(Vec3(p), b.center) + p.w < -b.radius) return true;
  return false;
}

}  // namespace eng
