/*
 * Turns the approach speed of a solid hit into one pad rumble of fixed length.
 */
#include "content/features/hit_rumble.h"

#include <algorithm>

#include "engine/core/game.h"
#include "engine/input/input.h"

namespace content {

void HitRumble::on_collision_enter(const eng::Collision& collision) {
  if (!collision.other || collision.other->is_trigger) return;
  const float speed = collision.relative_speed;
  if (speed < minSpeed) return;
  // At the defaults 10 m/s gives 0.5, while 3 m/s gives 0.15, lifted to 0.2.
  const float strength = std::clamp(speed / std::max(fullSpeed, minSpeed + 1e-3f), 0.2f, 1.f);
  game().input().rumble(strength, seconds);
}

}  // namespace content
