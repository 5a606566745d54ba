/*
 * Turns successive wheel contacts into quads in a ring and works out how faded a quad is. Each
 * wheel's track remembers the last edge; lay joins it to the new one, and lift breaks the strip.
 */
#include "engine/fx/skid_marks.h"

#include <algorithm>

namespace eng {

SkidMarks::SkidMarks(int capacity) { set_capacity(capacity); }

void SkidMarks::set_capacity(int capacity) {
  quads_.assign(static_cast<std::size_t>(std::max(capacity, 1)), SkidQuad{});
  next_ = 0;
  count_ = 0;
  tracks_.clear();
  ++version_;
}

SkidMarks::Track& SkidMarks::track(int id) {
  for (auto& [k, t] : tracks_)
    if (k == id) return t;
  return tracks_.emplace_back(id, Track{}).second;
}

void SkidMarks::lay(int id, Vec3 point, Vec3 across, float half_width, float strength, float now) {
  Track& t = track(id);
  across.y = 0;
  const float len = glm::length(across);
  if (!(len > 1e-6f)) return;
  // Lifted a hair off the ground so the road does not flicker through the mark.
  const Vec3 lift_up(0, 0.03f, 0);
  const Vec3 side = across / len * half_width;
  const Vec3 left = point - side + lift_up, right = point + side + lift_up;
  const float moved = glm::length(point - t.point);
  if (!t.down || moved > 3.f) {
    t = {true, point, left, right};
    return;
  }
  // The stored edge stays put on a skip, so short moves add up: at 0.1 m a call and 0.35 m
  // spacing, the fourth move lays a quad.
  if (moved < min_spacing) return;
  SkidQuad& q = quads_[next_];
  q = {t.left, t.right, left, right, std::clamp(strength, 0.f, 1.f), now};
  next_ = (next_ + 1) % quads_.size();
  count_ = std::min(count_ + 1, capacity());
  ++version_;
  t = {true, point, left, right};
}

void SkidMarks::lift(int id) { track(id).down = false; }

float SkidMarks::opacity(const SkidQuad& quad, float now) const {
  const float left = lifetime - (now - quad.laid_at);
  if (left <= 0) return 0;
  // With the defaults a mark 35 s old has 5 s left and shows at half its strength.
  return quad.strength * std::clamp(left / std::max(fade_time, 1e-3f), 0.f, 1.f);
}

}  // namespace eng
