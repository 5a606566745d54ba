#pragma once
// The still layer's bookkeeping, decided without GL. While the camera and the light stand
// still, what looks the same as last frame is drawn once into a layer of its own; each
// frame copies it and draws again only the window rectangle that what moves can reach,
// its shadows included. Here: that rectangle (the still part's key is a Hash64).
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/hash.h"
#include "engine/core/math.h"

namespace eng {

// A rectangle of window pixels in GL's convention (rows counted from the bottom).
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  long area() const { return static_cast<long>(w) * h; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// A moving draw: its mesh's bounds in the mesh's own space, placed by model. Two shapes
// hold the mesh: the box lo..hi, and the upright prism around the box's centre line of
// radius ring (how far any vertex lies from that line): a turning disc's box sweeps far
// past its rim at the corners, its prism does not. One that casts a shadow also darkens
// what lies beyond it away from the sun.
struct MovingShape {
  Mat4 model{1};
  Vec3 lo{0}, hi{0};
  float ring = -1;  // < 0: not known, the box alone bounds the mesh
  bool casts = false;
};

// Whether two placements or views are the same to the eye: no element apart by more than
// `relative` of its size (a parked car's body and the camera following it settle to within
// an ulp or two of where they were, not to the same bits). NaN is never the same.
bool nearly_same(const Mat4& a, const Mat4& b, float relative = 1e-5f);

// The pixels of a width x height window that the shapes can colour under view_proj: the
// shapes themselves, and for casters the whole space their shadows can fall in (the shape
// grown by shadow_margin metres for the map's filter and look-up offset, swept away from
// the sun down to ground_y, below which nothing is drawn), plus two pixels for rounding.
// Empty (w = 0) for no shapes; nullopt when it cannot be bounded (a point behind the eye,
// a sun too low to end the sweep).
std::optional<PixelRect> moving_reach(const std::vector<MovingShape>& shapes, const Mat4& view_proj,
                                      Vec3 to_light, float ground_y, float shadow_margin, int width,
                                      int height);

}  // namespace eng
