#pragma once
// The moving parts of a vehicle's look, placed each frame from the physics vehicle, and the
// rules they follow: which lights are lit and how far the body leans.
#include <array>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/gfx/mesh_renderer.h"

namespace content {

// How the lights of a vehicle read its state: braking while it rolls forward, reversing
// when the brake pedal holds it still or drives it backwards (m/s along its forward axis).
struct LightState {
  bool brake = false;
  bool reverse = false;
};
LightState vehicle_lights(float pedal, float forward_speed);

// The body's lean from its four suspension lengths (m, in wheel order FL FR RL RR) over the
// track and wheelbase: pitch (nose down positive) and roll (right side down positive) in
// degrees, both within +-6.
eng::Vec2 body_lean(const std::array<float, 4>& lengths, float track, float wheelbase);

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
