/*
 * Feeds a speed label every frame and logs what enters the demo's trigger zone.
 */
#include "content/scenes/demo_parts.h"

#include <cmath>
#include <cstdio>

#include "engine/physics/physics.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"

namespace content {

void DemoSpeedLabel::update() {
  // Either reference may be unset; the label then keeps its last text.
  if (!car || !label) return;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f km/h", std::round(car->speed_kmh()));
  label->set_text(buf);
}

void DemoZone::on_trigger_enter(eng::Collider& other) {
  log("Demo zone entered by " + other.object().name());
}

}  // namespace content
