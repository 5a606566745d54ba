#include "content/scenes/city_life.h"

#include <cmath>

#include "engine/core/game.h"

namespace content {

void Flock::update() {
  const float t = game().clock().real_time() + phase;
  const float a = glm::radians(degrees_per_second * t);
  // A slow rise and fall of a few metres over the circle.
  const eng::Vec3 at =
      centre + eng::Vec3(std::cos(a) * radius, 3 * std::sin(t * 0.21f), std::sin(a) * radius);
  transform().set_local_position(at);
  // Facing along the circle: the flight direction is the derivative of the position.
  const float way = degrees_per_second < 0 ? -1.f : 1.f;
  const float heading = std::atan2(-std::sin(a) * way, std::cos(a) * way);  // yaw 0 faces +z
  transform().set_euler({0, glm::degrees(heading), 0});
  const float flap = std::sin(t * 7.5f);
  transform().set_local_scale({1, 0.35f + 1.1f * flap, 1});
}

}  // namespace content
