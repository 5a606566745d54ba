#include "effects/RotateMe.h"

#include <cstring>

#include "engine/core/game.h"

void RotateMe::update() {
  // Real time: the spin is decoration and goes on while the game is paused.
  const float frames = game().clock().real_frames();
  const eng::Vec3 degrees{xSpeed * frames, ySpeed * frames, zSpeed * frames};
  // The same turn as Transform::rotate about the local axes, its quaternion worked out
  // again only when the angles change (compared bit for bit, so -0 is not taken for 0).
  if (std::memcmp(&degrees, &lastDegrees_, sizeof degrees) != 0) {
    lastDegrees_ = degrees;
    lastTurn_ = eng::quat_from_euler(degrees);
  }
  transform().set_local_rotation(transform().local_rotation() * lastTurn_);
}
