#pragma once
// A driver for the player's vehicle that follows a path along the roads: the autopilot of the
// headless demo and the tests that drive every level. Pure pursuit of a look-ahead point on
// the path, with a target speed from the path's curvature ahead and a reverse-out when stuck.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {
class Vehicle;
}

namespace content {

class CourseDriver : public eng::Component {
 public:
  // The path as dense (x, z) points, in driving order.
  std::vector<eng::Vec2> path;
  float max_speed_kmh = 95;
  float min_speed_kmh = 28;
  // When false the driver lets go of the controls (the vehicle coasts).
  bool driving = true;

  // Starts the path over (a new course).
  void set_path(std::vector<eng::Vec2> points);
  // Metres along the path the vehicle has reached.
  float progress() const;
  bool finished() const;

  void physics_step() override;
  void on_disable() override;

 private:
  eng::Vehicle* vehicle() const;
  std::size_t nearest_ahead(eng::Vec2 p);
  float turn_ahead(std::size_t from, float distance) const;

  std::vector<float> dist_;
  std::size_t index_ = 0;
  float stuck_time_ = 0;
  float reverse_time_ = 0;
};

}  // namespace content
