#pragma once
// Rumble on hits: the player's car striking something solid asks the pad to rumble, harder
// the faster the approach. A touch below walking pace says nothing.
#include "engine/core/component.h"
#include "engine/physics/physics.h"

namespace content {

class HitRumble : public eng::Component {
 public:
  float minSpeed = 3;    // m/s of approach below which nothing is felt
  float fullSpeed = 20;  // m/s of approach that rumbles at full strength
  float seconds = 0.25f;

  void on_collision_enter(const eng::Collision& collision) override;
};

}  // namespace content
