#pragma once
// What the renderer draws and in which order, decided without GL: a draw whose bounding
// sphere lies wholly outside the view (beyond the far plane included) is skipped, and
// opaque draws go front to back, so the depth test rejects hidden pixels before they are
// shaded (a software renderer spends nearly all of a frame shading pixels).
#include "engine/core/math.h"

namespace eng {

// A bounding sphere in world space.
struct Bounds {
  Vec3 center{0, 0, 0};
  float radius = 0;
};

// The sphere around the box lo..hi of a mesh's local space placed by model (scale and
// shear included).
Bounds world_bounds(const Mat4& model, Vec3 lo, Vec3 hi);

// How far the nearest point of b is from eye (0 when eye is inside it).
float near_distance(const Bounds& b, Vec3 eye);

// The six planes of a view-projection's clip volume (OpenGL's -w..w depth).
class Frustum {
 public:
  explicit Frustum(const Mat4& view_proj);
  // True when no point of b can be seen.
  bool outside(const Bounds& b) const;

 private:
  Vec4 planes_[6];  // xyz: inward unit normal, w: offset
};

}  // namespace eng
