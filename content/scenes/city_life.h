#pragma once
// What moves in the city by itself and takes no part in play: flocks of birds circling over
// the roofs, smoke rising from the houses' chimneys. Built only in runs that draw (never headless), under an
// object tagged eng::kUnrecordedTag, so the state hash never sees it.
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class Camera;
class FxField;
}  // namespace eng

namespace content {

// Circles its object about centre at height, radius metres out, flapping the wings of its
// birds (they lie flat at the object's y = 0, so scaling y beats their wings), by real time:
// the birds fly on while a mission is paused.
class Flock : public eng::Component {
 public:
  eng::Vec3 centre{0, 40, 0};
  float radius = 60;
  float degrees_per_second = 8;  // negative: the other way round
  float phase = 0;               // seconds, so two flocks do not flap as one
  void update() override;
};

// Puffs of smoke from the chimney tops near the camera, into the scene's particles, by game
// time (they hold still with the game when it is paused), drifting with the wind. None at
// the low quality, whose few particles are the tyres'.
class ChimneySmoke : public eng::Component {
 public:
  std::vector<eng::Vec3> tops;  // where the smoke leaves each chimney
  float reach = 90;  // metres from the camera within which chimneys smoke (as far as they are drawn)
  float puffs_per_second = 2;  // each chimney's
  void on_start() override;
  void update() override;

 private:
  bool on_ = false;
  float due_ = 0;
  std::uint32_t rng_ = 0x2545f491u;  // our own: smoke draws on no one else's numbers
  float random01();
  eng::Ref<eng::FxField> field_;
  eng::Ref<eng::Camera> camera_;
};

}  // namespace content
