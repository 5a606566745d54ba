#pragma once
// What moves in the city by itself and takes no part in play: flocks of birds circling over
// the roofs. Built only in runs that draw (never headless), under an object tagged
// eng::kUnrecordedTag, so the state hash never sees it.
#include "engine/core/component.h"
#include "engine/core/math.h"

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

}  // namespace content
