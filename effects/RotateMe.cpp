#include "effects/RotateMe.h"

#include "engine/core/game.h"

void RotateMe::update() {
  // Real time: the spin is decoration and goes on while the game is paused.
  const float frames = game().clock().real_frames();
  transform().rotate({xSpeed * frames, ySpeed * frames, zSpeed * frames});
}
