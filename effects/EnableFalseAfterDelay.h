#pragma once
// Switches its own object off `delay` seconds of game time after each activation. Every
// activation schedules its own switch-off; an earlier one still pending is not cancelled.
#include "engine/core/component.h"

class EnableFalseAfterDelay : public eng::Component {
 public:
  float delay = 0;  // seconds of game time

  void on_enable() override;
  // Deactivates this object.
  void EnableFalse();
};
