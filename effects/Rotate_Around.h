#pragma once
// Circles its object around the vertical world axis through a target at 20 degrees per
// second of game time; position and orientation both turn, and it stands still while
// time is stopped.
#include "engine/core/component.h"
#include "engine/core/ref.h"

class Rotate_Around : public eng::Component {
 public:
  eng::Ref<eng::Object> target;  // the point circled: this object's position

  void update() override;
};
