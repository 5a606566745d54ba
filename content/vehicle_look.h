#pragma once
// The moving parts of a vehicle's look, placed each frame from the physics vehicle.
#include <array>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/gfx/mesh_renderer.h"

namespace content {

// Moves the wheel objects to the vehicle's wheel placements each frame.
class WheelVisuals : public eng::Component {
 public:
  std::array<eng::Ref<eng::Object>, 4> wheelObjects;
  void late_update() override;
};

// The model look's moving parts: wheels on the physics wheels (their spin and steering in
// world_rotation), the body leaning on the suspension, brake and reverse lights.
class VehicleLook : public eng::Component {
 public:
  std::array<eng::Ref<eng::Object>, 4> wheels;
  eng::Ref<eng::Object> body;
  eng::Ref<eng::Object> tailLights;
  eng::Ref<eng::Object> reverseLights;
  eng::Color tailGlow{0.3f, 0, 0, 1};

  void late_update() override;

 private:
  static void set_glow(const eng::Ref<eng::Object>& o, eng::Color glow);
  eng::Vec2 lean_{0, 0};
};

}  // namespace content
