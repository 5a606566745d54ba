/*
 * Turns a road's control points into a dense polyline and answers questions about it by distance
 * or position. The constructor fills points_, dist_ and length_, and the other methods only read
 * them. On a closed road the stretch from the last point back to the first is not stored: it shows
 * only as length_ exceeding dist_.back(), so point_at, distance_to and ribbon each add it
 * themselves.
 */
#include "content/data/road.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/fmath.h"

namespace content {
namespace {

// Gives the curve between p1 (t = 0) and p2 (t = 1); p0 and p3 only shape how it enters and
// leaves. Three rounds of linear blending, a then b then the result, replace a polynomial form.
eng::Vec2 catmull_rom(eng::Vec2 p0, eng::Vec2 p1, eng::Vec2 p2, eng::Vec2 p3, float t) {
  // Centripetal parameterisation (alpha 0.5): no cusps or loops on uneven spacing.
  auto knot = [](float ti, eng::Vec2 a, eng::Vec2 b) {
    // Knots are spaced by the square root of the chord: points 4 apart are 2 apart in parameter.
    // The floor keeps repeated control points from giving a zero gap and a division by zero below.
    return ti + std::sqrt(std::max(glm::length(b - a), 1e-3f));
  };
  const float t0 = 0, t1 = knot(t0, p0, p1), t2 = knot(t1, p1, p2), t3 = knot(t2, p2, p3);
  const float u = t1 + (t2 - t1) * t;
  const eng::Vec2 a1 = (t1 - u) / (t1 - t0) * p0 + (u - t0) / (t1 - t0) * p1;
  const eng::Vec2 a2 = (t2 - u) / (t2 - t1) * p1 + (u - t1) / (t2 - t1) * p2;
  const eng::Vec2 a3 = (t3 - u) / (t3 - t2) * p2 + (u - t2) / (t3 - t2) * p3;
  const eng::Vec2 b1 = (t2 - u) / (t2 - t0) * a1 + (u - t0) / (t2 - t0) * a2;
  const eng::Vec2 b2 = (t3 - u) / (t3 - t1) * a2 + (u - t1) / (t3 - t1) * a3;
  return (t2 - u) / (t2 - t1) * b1 + (u - t1) / (t2 - t1) * b2;
}

float seg_distance(eng::Vec2 p, eng::Vec2 a, eng::Vec2 b) {
  const eng::Vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  // The clamp keeps the nearest point within the segment, and a segment of no length is treated as
  // the point a.
  const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
  return glm::length(p - (a + ab * t));
}

}  // namespace

Road::Road(RoadDef def, float spacing) : def_(std::move(def)) {
  const auto& c = def_.control;
  const std::size_t n = c.size();
  if (n < 2) {
    points_ = c;
  } else {
    // Accepts indices just outside the list, since each segment needs a neighbour on both sides. A
    // loop wraps: with 5 points, -1 gives 4 and 6 gives 1.
    auto at = [&](long i) -> eng::Vec2 {
      if (def_.closed)
        return c[static_cast<std::size_t>((i % static_cast<long>(n) + static_cast<long>(n)) %
                                          static_cast<long>(n))];
      // An open end has no neighbour, so one is made by mirroring: (0, 0) followed by (0, 10)
      // gives (0, -10) and the road leaves along its first chord.
      if (i < 0) return c[0] * 2.f - c[1];
      if (i >= static_cast<long>(n)) return c[n - 1] * 2.f - c[n - 2];
      return c[static_cast<std::size_t>(i)];
    };
    const long segments = def_.closed ? static_cast<long>(n) : static_cast<long>(n) - 1;
    for (long i = 0; i < segments; ++i) {
      const eng::Vec2 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
      // Rounded up so the spacing is not exceeded along the chord: 25 units at spacing 2 make 13
      // steps. At least one step keeps coincident control points in the list.
      const int steps = std::max(1, static_cast<int>(std::ceil(glm::length(p2 - p1) / spacing)));
      // Stops short of t = 1, because that point is the next segment's first and would be stored
      // twice.
      for (int k = 0; k < steps; ++k)
        points_.push_back(catmull_rom(p0, p1, p2, p3, static_cast<float>(k) / steps));
    }
    if (!def_.closed) points_.push_back(c[n - 1]);
  }
  // The new entries are zero, so the first distance is already right and the sum starts from the
  // second point.
  dist_.resize(points_.size());
  for (std::size_t i = 1; i < points_.size(); ++i)
    dist_[i] = dist_[i - 1] + glm::length(points_[i] - points_[i - 1]);
  length_ = points_.empty() ? 0 : dist_.back();
  if (def_.closed && points_.size() > 1) length_ += glm::length(points_.front() - points_.back());
}

eng::Vec2 Road::point_at(float s) const {
  if (points_.empty()) return {0, 0};
  if (def_.closed) {
    // Brings s into one lap: on a 100 unit loop, 230 becomes 30 and -10 becomes 90.
    s = std::fmod(s, length_);
    if (s < 0) s += length_;
    // Beyond the last stored distance s lies on the closing stretch, which the search below cannot
    // see.
    if (s >= dist_.back()) {
      const float seg = length_ - dist_.back();
      const float t = seg > 0 ? (s - dist_.back()) / seg : 0;
      return points_.back() + (points_.front() - points_.back()) * t;
    }
  } else {
    s = std::clamp(s, 0.f, length_);
  }
  // Finds the first distance greater than s and steps back one. With distances 0, 2, 4 and s = 3
  // it starts from index 1 and goes halfway to index 2.
  const auto it = std::upper_bound(dist_.begin(), dist_.end(), s);
  const std::size_t i = static_cast<std::size_t>(std::max<long>(1, it - dist_.begin())) - 1;
  if (i + 1 >= points_.size()) return points_.back();
  const float seg = dist_[i + 1] - dist_[i];
  const float t = seg > 0 ? (s - dist_[i]) / seg : 0;
  return points_[i] + (points_[i + 1] - points_[i]) * t;
}

eng::Vec2 Road::direction_at(float s) const {
  // Takes the chord from 1 before s to 1 after it, which smooths over the polyline's corners. At
  // an open end one side is clamped, leaving a shorter chord with the same meaning.
  const eng::Vec2 a = point_at(s - 1.0f), b = point_at(s + 1.0f);
  const eng::Vec2 d = b - a;
  const float len = glm::length(d);
  return len > 0 ? d / len : eng::Vec2(0, 1);
}

float Road::yaw_at(float s, int direction) const {
  eng::Vec2 d = direction_at(s) * static_cast<float>(direction >= 0 ? 1 : -1);
  // Yaw 0 faces +Z; positive yaw turns +Z toward +X.
  return glm::degrees(dm::atan2(d.x, d.y));
}

float Road::distance_to(eng::Vec2 p) const {
  float best = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i + 1 < points_.size(); ++i)
    best = std::min(best, seg_distance(p, points_[i], points_[i + 1]));
  if (def_.closed && points_.size() > 1)
    best = std::min(best, seg_distance(p, points_.back(), points_.front()));
  // A lone point forms no segment, so it is measured directly; with no points the result stays at
  // the largest float.
  if (points_.size() == 1) best = glm::length(p - points_[0]);
  return best;
}

std::shared_ptr<eng::MeshData> Road::ribbon(float y) const {
  auto mesh = std::make_shared<eng::MeshData>();
  const std::size_t n = points_.size();
  if (n < 2) return mesh;
  const float half = def_.width * 0.5f;
  for (std::size_t i = 0; i < n; ++i) {
    // The side direction comes from the points on both sides; at an open end the point stands in
    // for its own missing neighbour.
    const eng::Vec2 prev = points_[i == 0 ? (def_.closed ? n - 1 : 0) : i - 1];
    const eng::Vec2 next = points_[i + 1 == n ? (def_.closed ? 0 : n - 1) : i + 1];
    eng::Vec2 d = next - prev;
    const float len = glm::length(d);
    d = len > 0 ? d / len : eng::Vec2(0, 1);
    const eng::Vec2 side(d.y, -d.x);  // right-hand side when facing along d (x right, z forward)
    // Vertices go in pairs, left then right, so point i owns 2i and 2i + 1; the index loop below
    // relies on that.
    const eng::Vec2 l = points_[i] - side * half, r = points_[i] + side * half;
    mesh->vertices.push_back({l.x, y, l.y});
    mesh->vertices.push_back({r.x, y, r.y});
    mesh->normals.push_back({0, 1, 0});
    mesh->normals.push_back({0, 1, 0});
  }
  // A loop gets one more quad, and the modulo joins it to the start: with 50 points the last quad
  // runs from vertices 98 and 99 to 0 and 1.
  const std::size_t quads = def_.closed ? n : n - 1;
  for (std::size_t i = 0; i < quads; ++i) {
    const unsigned a = static_cast<unsigned>(2 * i), b = a + 1;
    const unsigned c = static_cast<unsigned>(2 * ((i + 1) % n)), d = c + 1;
    // Counter-clockwise seen from above (+Y).
    mesh->indices.insert(mesh->indices.end(), {a, c, b, b, c, d});
  }
  return mesh;
}

float distance_to_roads(const std::vector<Road>& roads, eng::Vec2 p) {
  float best = std::numeric_limits<float>::max();
  // Measured to the road's edge, so it is negative on the road: 4 from the centre line of a 12
  // wide road gives -2. Without roads it is the largest float.
  for (const Road& r : roads) best = std::min(best, r.distance_to(p) - r.def().width * 0.5f);
  return best;
}

}  // namespace content
