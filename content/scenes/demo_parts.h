#pragma once
// The demo scene's own components: its speed label and its trigger zone.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Text;
class Vehicle;
}  // namespace eng

namespace content {

// Writes the car's speed into its label every frame.
class DemoSpeedLabel : public eng::Component {
 public:
  eng::Ref<eng::Vehicle> car;
  eng::Ref<eng::Text> label;
  void update() override;
};

// Says when something drives through the zone.
class DemoZone : public eng::Component {
 public:
  void on_trigger_enter(eng::Collider& other) override;
};

}  // namespace content
