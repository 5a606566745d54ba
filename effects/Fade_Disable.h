#pragma once
// An animation-end hook: the animation's last event switches this object off.
#include "engine/core/component.h"

class Fade_Disable : public eng::Component {
 public:
  // Deactivates this object.
  void EnabeFalse();
};
