#pragma once
// A driver for the player's vehicle that follows a path along the roads: the autopilot of the
// headless demo and the tests that drive every level. Pure pursuit of a look-ahead point on
// the path, with a target speed from the path's curvature ahead and a reverse-out when stuck.
// With drift_corners it slides through the corners as a player out for drift points does: a
// handbrake flick into the corner, then counter-steer and throttle hold the slip angle while
// the road still turns, then it catches the slide and drives on. It reads the vehicle through
// its public API only: speed, controls, definition and the body's motion.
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
  // Slide through the corners (free roam); off, it keeps the grip (missions, the level tests).
  bool drift_corners = false;
  float drift_angle_deg = 28;  // slip angle held through a corner
  float drift_entry_kmh = 52;  // the slowest a corner is entered for a slide
  float drift_turn_in_m = 4;   // the flick starts this far before the corner (and 0.3 s more)

  // Drifts started since the path was set.
  int drifts() const { return drifts_; }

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
  // Signed heading change (radians, + to the right) from the path here to the path distance
  // ahead.
  float signed_turn(std::size_t from, float distance) const;
  // The share of the wanted throttle the driven wheels take without spinning up (0.2..1).
  float traction(const eng::Vehicle& v, float dt);
  // The drift routine's controls for this step; false when it does not drive now.
  bool drift_step(std::size_t i, eng::Vec2 look, float dt);

  enum class Drift {
    None,     // gripping, watching for a corner
    Entry,    // handbrake flick: full lock into the corner until the tail is out
    Hold,     // counter-steer and throttle hold the angle while the road turns
    Recover,  // wheel along the velocity, easing back to grip
  };
  Drift drift_ = Drift::None;
  float drift_time_ = 0;      // s in the current drift state
  float drift_dir_ = 0;       // +1 a right-hand corner, -1 a left-hand one
  float drift_cooldown_ = 0;  // s before the next drift may start
  float prev_slip_ = 0;       // deg, last step's, for the rate
  int drifts_ = 0;
  float traction_ = 1;

  std::vector<float> dist_;
  std::size_t index_ = 0;
  float stuck_time_ = 0;
  float reverse_time_ = 0;
};

}  // namespace content
