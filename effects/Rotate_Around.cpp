/*
 * Orbits the target's current position each frame, and stays put without a target.
 */
#include "effects/Rotate_Around.h"

#include "engine/core/game.h"

namespace {
constexpr float kDegreesPerSecond = 20;
}

void Rotate_Around::update() {
  if (!target) return;
  // Scaled by frame time: a 0.05 s frame turns 1 degree.
  transform().rotate_around(target->transform().position(), {0, 1, 0},
                            kDegreesPerSecond * game().clock().delta());
}
