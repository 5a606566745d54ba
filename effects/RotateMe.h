#pragma once
// Spins its object about its own axes by fixed angles every 60 Hz reference frame of real
// time (so a speed of 2 turns 120 degrees a second at any frame rate, and it turns on while
// the game time is stopped).
#include "engine/core/component.h"
#include "engine/core/math.h"

class RotateMe : public eng::Component {
 public:
  // Degrees per 60 Hz frame about the object's own x, y and z axes.
  float xSpeed = 0;
  float ySpeed = 0;
  float zSpeed = 0;

  void update() override;

 private:
  // The last frame's turn: at a steady frame rate every frame turns by the same angles.
  eng::Vec3 lastDegrees_{0, 0, 0};
  eng::Quat lastTurn_{1, 0, 0, 0};
};
