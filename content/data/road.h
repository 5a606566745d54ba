#pragma once
// Roads of the open map: a centre line of control points on the ground plane, smoothed into
// a dense polyline, then laid as a ribbon mesh (drawn and collided with, tagged "Road").
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/gfx/mesh_renderer.h"

namespace content {

struct RoadDef {
  std::string name;
  std::vector<eng::Vec2> control;  // (x, z) control points
  float width = 12;
  bool closed = false;  // a loop (the drift circuit, the roundabout)
};

class Road {
 public:
  // Smooths the control points (centripetal Catmull-Rom) into points about `spacing` apart.
  explicit Road(RoadDef def, float spacing = 2.0f);

  const RoadDef& def() const { return def_; }
  const std::vector<eng::Vec2>& points() const { return points_; }
  // Distance along the road of each point, from the first.
  const std::vector<float>& distances() const { return dist_; }
  float length() const { return length_; }

  // Position and unit direction at distance s along the road (wraps on a closed road,
  // clamps on an open one).
  eng::Vec2 point_at(float s) const;
  eng::Vec2 direction_at(float s) const;
  // Heading in degrees about +Y for an object facing along the road at s (our forward is +Z).
  float yaw_at(float s, int direction = 1) const;
  // Shortest distance from p to the centre line.
  float distance_to(eng::Vec2 p) const;

  // The ribbon at height y above the ground, with flat normals.
  std::shared_ptr<eng::MeshData> ribbon(float y) const;

 private:
  RoadDef def_;
  std::vector<eng::Vec2> points_;
  std::vector<float> dist_;
  float length_ = 0;
};

// Shortest distance from p to any of the roads.
float distance_to_roads(const std::vector<Road>& roads, eng::Vec2 p);

}  // namespace content
