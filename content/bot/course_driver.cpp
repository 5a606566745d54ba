#include "content/bot/course_driver.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game.h"
#include "engine/vehicle/vehicle.h"

namespace content {

void CourseDriver::set_path(std::vector<eng::Vec2> points) {
  path = std::move(points);
  dist_.assign(path.size(), 0);
  for (std::size_t i = 1; i < path.size(); ++i) dist_[i] = dist_[i - 1] + glm::length(path[i] - path[i - 1]);
  index_ = 0;
  stuck_time_ = reverse_time_ = 0;
}

float CourseDriver::progress() const { return dist_.empty() ? 0 : dist_[std::min(index_, dist_.size() - 1)]; }

bool CourseDriver::finished() const { return !path.empty() && index_ + 1 >= path.size(); }

eng::Vehicle* CourseDriver::vehicle() const { return object().get<eng::Vehicle>(); }

std::size_t CourseDriver::nearest_ahead(eng::Vec2 p) {
  // Search a window ahead of the last match only, so a path that doubles back on itself (a
  // hairpin) never jumps to the wrong leg.
  std::size_t best = index_;
  float bestD = glm::length(path[index_] - p);
  for (std::size_t i = index_; i < path.size() && dist_[i] < dist_[index_] + 40; ++i) {
    const float d = glm::length(path[i] - p);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  index_ = best;
  return best;
}

float CourseDriver::turn_ahead(std::size_t from, float distance) const {
  // Largest heading change between the path here and any point up to distance ahead.
  if (from + 1 >= path.size()) return 0;
  const eng::Vec2 d0 =
      glm::normalize(path[std::min(from + 1, path.size() - 1)] - path[from] + eng::Vec2(1e-6f, 0));
  float worst = 0;
  for (std::size_t i = from + 1; i + 1 < path.size() && dist_[i] < dist_[from] + distance; ++i) {
    const eng::Vec2 d = path[i + 1] - path[i];
    if (glm::length(d) < 1e-4f) continue;
    const float c = std::clamp(glm::dot(d0, glm::normalize(d)), -1.f, 1.f);
    worst = std::max(worst, std::acos(c));
  }
  return worst;
}

void CourseDriver::physics_step() {
  eng::Vehicle* v = vehicle();
  if (!v) return;
  v->player_controlled = false;
  if (!driving || path.size() < 2) {
    v->set_controls(0, 0, false);
    return;
  }
  const float dt = game().clock().fixed_delta();
  const eng::Transform& t = object().transform();
  const eng::Vec3 pos3 = t.position();
  const eng::Vec2 pos{pos3.x, pos3.z};
  const std::size_t i = nearest_ahead(pos);
  const float speed = v->speed_kmh() / 3.6f;

  // Look-ahead point: further at speed, so the line stays smooth.
  const float look = 7.0f + speed * 0.45f;
  std::size_t j = i;
  while (j + 1 < path.size() && dist_[j] < dist_[i] + look) ++j;
  const eng::Vec3 local = t.inverse_transform_point({path[j].x, pos3.y, path[j].y});
  const float angle = std::atan2(local.x, std::max(local.z, 0.1f));
  const float maxSteer = glm::radians(v->def.max_steer_deg);
  float steer = std::clamp(angle / maxSteer * 1.3f, -1.f, 1.f);

  // Target speed from the sharpest turn within braking distance.
  const float turn = turn_ahead(i, 12 + speed * 1.6f);
  const float k = std::clamp(turn / glm::radians(100.f), 0.f, 1.f);
  float target = (max_speed_kmh + (min_speed_kmh - max_speed_kmh) * k) / 3.6f;
  // Facing away from the path (a spawn spot pointing the other way): turn round slowly.
  if (std::abs(angle) > 1.0f) target = min_speed_kmh / 3.6f;
  float throttle = std::clamp((target - speed) * 0.35f, -1.f, 1.f);

  // Stuck against something: back out for a second with the wheel turned the other way.
  if (reverse_time_ > 0) {
    reverse_time_ -= dt;
    v->set_controls(-1, -steer, false);
    return;
  }
  stuck_time_ = (speed < 1.0f && throttle > 0) ? stuck_time_ + dt : 0;
  if (stuck_time_ > 1.5f) {
    stuck_time_ = 0;
    reverse_time_ = 1.2f;
  }
  if (finished()) {
    throttle = -0.5f;
    steer = 0;
  }
  v->set_controls(throttle, steer, false);
}

void CourseDriver::on_disable() {
  if (eng::Vehicle* v = vehicle()) v->set_controls(0, 0, false);
}

}  // namespace content
