#pragma once
// An animation-end hook: the animation's last event switches this object off.
#include "engine/core/component.h"

class GetCoinsAnimEnd : public eng::Component {
 public:
  // Deactivates this object.
  void EndAnim();
};
