#include "engine/render/still_layer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/fmath.h"

namespace eng {
namespace {

// The window box of a set of points, in pixels before rounding.
struct Span {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  bool behind = false;
  void add(const Mat4& view_proj, Vec3 p, int width, int height) {
    const Vec4 c = view_proj * Vec4(p, 1);
    // Points at or behind the eye have no place on the screen.
    if (c.w < 1e-3f) {
      behind = true;
      return;
    }
    const float sx = (c.x / c.w * 0.5f + 0.5f) * static_cast<float>(width);
    const float sy = (c.y / c.w * 0.5f + 0.5f) * static_cast<float>(height);
    x0 = std::min(x0, sx), x1 = std::max(x1, sx);
    y0 = std::min(y0, sy), y1 = std::max(y1, sy);
  }
  Span meet(const Span& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1),
            behind || o.behind};
  }
  Span join(const Span& o) const {
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1),
            behind || o.behind};
  }
};

// A convex shape's reach: its corners and, for a caster, the corners swept down the light to
// the ground (the shape and its sweep are one convex body, boxed on screen by those points).
template <std::size_t N>
Span reach_of(const std::array<Vec3, N>& local, const MovingShape& s, const Mat4& view_proj, Vec3 to_light,
              float ground_y, int width, int height) {
  Span span;
  for (const Vec3& l : local) {
    const Vec3 p(s.model * Vec4(l, 1));
    span.add(view_proj, p, width, height);
    if (s.casts && p.y > ground_y)
      span.add(view_proj, p - to_light * ((p.y - ground_y) / to_light.y), width, height);
  }
  return span;
}

}  // namespace

std::optional<PixelRect> moving_reach(const std::vector<MovingShape>& shapes, const Mat4& view_proj,
                                      Vec3 to_light, float ground_y, float shadow_margin, int width,
                                      int height) {
  if (shapes.empty()) return PixelRect{};
  // Below this the sweep runs out of the map long before the ground: give up.
  constexpr float kLowestSun = 0.1f;
  Span all;
  for (const MovingShape& s : shapes) {
    if (s.casts && to_light.y < kLowestSun) return std::nullopt;
    // The margin is in metres of the world. In the mesh's own space each axis takes it over
    // the world's distance between the box's two faces across that axis, which is the
    // length of that row of the inverse: the full margin under any scale, turn or shear
    // (the smallest scale on every axis grew a flat disc by its whole width).
    Vec3 grow(0);
    if (s.casts) {
      const glm::mat3 m(s.model);
      if (std::abs(glm::determinant(m)) < 1e-12f) return std::nullopt;
      const glm::mat3 inv = glm::inverse(m);
      for (int i = 0; i < 3; ++i)
        grow[i] = shadow_margin * glm::length(Vec3(inv[0][i], inv[1][i], inv[2][i]));
    }
    const Vec3 lo = s.lo - grow, hi = s.hi + grow;
    std::array<Vec3, 8> box;
    for (int i = 0; i < 8; ++i)
      box[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    Span span = reach_of(box, s, view_proj, to_light, ground_y, width, height);
    if (s.ring >= 0) {
      // Sixteen sides drawn round the circle of the ring, so the prism holds it.
      constexpr int kSides = 16;
      const float r = (s.ring + std::max(grow.x, grow.z)) / dm::cos(3.14159265f / kSides);
      const Vec3 c = (s.lo + s.hi) * 0.5f;
      std::array<Vec3, 2 * kSides> prism;
      for (int i = 0; i < kSides; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / kSides;
        prism[2 * i] = {c.x + r * dm::cos(a), lo.y, c.z + r * dm::sin(a)};
        prism[2 * i + 1] = {c.x + r * dm::cos(a), hi.y, c.z + r * dm::sin(a)};
      }
      // The mesh lies in both shapes, so its pixels lie in both boxes on screen.
      span = span.meet(reach_of(prism, s, view_proj, to_light, ground_y, width, height));
    }
    if (span.behind) return std::nullopt;
    if (span.x1 >= span.x0 && span.y1 >= span.y0) all = all.join(span);
  }
  if (all.x1 < all.x0 || all.y1 < all.y0) return PixelRect{};
  // Wholly past an edge (beyond the pixel kept for rounding): nothing of it is seen.
  if (all.x1 < -1 || all.y1 < -1 || all.x0 > static_cast<float>(width) + 1 ||
      all.y0 > static_cast<float>(height) + 1)
    return PixelRect{};
  // Kept to the window (and a pixel beyond) before rounding, so far-off points stay in range.
  const float wf = static_cast<float>(width), hf = static_cast<float>(height);
  const int fx0 = std::max(0, static_cast<int>(std::floor(std::clamp(all.x0, -1.f, wf + 1))) - 2);
  const int fy0 = std::max(0, static_cast<int>(std::floor(std::clamp(all.y0, -1.f, hf + 1))) - 2);
  const int fx1 = std::min(width, static_cast<int>(std::ceil(std::clamp(all.x1, -1.f, wf + 1))) + 2);
  const int fy1 = std::min(height, static_cast<int>(std::ceil(std::clamp(all.y1, -1.f, hf + 1))) + 2);
  if (fx1 <= fx0 || fy1 <= fy0) return PixelRect{};
  return PixelRect{fx0, fy0, fx1 - fx0, fy1 - fy0};
}

bool nearly_same(const Mat4& a, const Mat4& b, float relative) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!(std::abs(a[c][r] - b[c][r]) <= relative * std::max(1.f, std::abs(a[c][r])))) return false;
  return true;
}

}  // namespace eng
