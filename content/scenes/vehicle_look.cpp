#include "content/scenes/vehicle_look.h"

#include <algorithm>
#include <cmath>

#include "engine/core/fmath.h"
#include "engine/core/game.h"
#include "engine/physics/physics.h"
#include "engine/vehicle/vehicle.h"

namespace content {

LightState vehicle_lights(float pedal, float forward_speed) {
  constexpr float kRolling = 0.5f;  // m/s: slower than this the brake pedal selects reverse
  LightState out;
  if (pedal < -0.05f && forward_speed > kRolling) out.brake = true;
  if (forward_speed < -kRolling || (pedal < -0.05f && forward_speed <= kRolling)) out.reverse = true;
  return out;
}

eng::Vec2 body_lean(const std::array<float, 4>& lengths, float track, float wheelbase) {
  // A longer suspension leg is the side the body rises on; the lean follows the legs, a
  // little stronger than the chassis box itself tips, so weight transfer reads from the
  // chase camera.
  constexpr float kGain = 1.6f, kLimit = 6.f;
  const float front = (lengths[0] + lengths[1]) / 2, rear = (lengths[2] + lengths[3]) / 2;
  const float left = (lengths[0] + lengths[2]) / 2, right = (lengths[1] + lengths[3]) / 2;
  const float pitch = glm::degrees(dm::atan2(rear - front, std::max(wheelbase, 0.5f))) * kGain;
  const float roll = glm::degrees(dm::atan2(left - right, std::max(track * 2, 0.5f))) * kGain;
  return {std::clamp(pitch, -kLimit, kLimit), std::clamp(roll, -kLimit, kLimit)};
}

void WheelVisuals::late_update() {
  auto* v = object().get<eng::Vehicle>();
  if (!v) return;
  for (int i = 0; i < 4; ++i) {
    if (!wheelObjects[static_cast<std::size_t>(i)]) continue;
    const eng::Wheel& w = v->wheels()[static_cast<std::size_t>(i)];
    eng::Transform& t = wheelObjects[static_cast<std::size_t>(i)]->transform();
    if (w.world_rotation == eng::Quat(1, 0, 0, 0) && w.world_position == eng::Vec3(0))
      continue;  // not placed yet
    t.set_position(w.world_position);
    // The wheel mesh is a cylinder along Y; the axle runs along the car's X.
    t.set_rotation(w.world_rotation * eng::quat_from_euler({0, 0, 90}));
  }
}

void VehicleLook::late_update() {
  auto* v = object().get<eng::Vehicle>();
  if (!v) return;
  const eng::VehicleDef& d = v->def;
  const eng::Transform& chassis = transform();
  std::array<float, 4> lengths{};
  for (std::size_t i = 0; i < 4; ++i) {
    const eng::Wheel& w = v->wheels()[i];
    if (w.world_rotation == eng::Quat(1, 0, 0, 0) && w.world_position == eng::Vec3(0))
      return;  // not placed yet
    if (wheels[i]) {
      wheels[i]->transform().set_position(w.world_position);
      wheels[i]->transform().set_rotation(w.world_rotation);
    }
    lengths[i] = d.wheel_y - chassis.inverse_transform_point(w.world_position).y;
  }
  if (body) {
    const eng::Vec2 target = body_lean(lengths, d.track_half_width, d.axle_front - d.axle_rear);
    // Eased so a bump reads as a sway, not a twitch (a tenth of a second to settle).
    const float k = std::min(game().clock().delta() * 10.f, 1.f);
    lean_ += (target - lean_) * k;
    body->transform().set_local_rotation(eng::quat_angle_axis(lean_.x, {1, 0, 0}) *
                                         eng::quat_angle_axis(-lean_.y, {0, 0, 1}));
  }
  float forward = 0;
  if (const eng::RigidBody* b = v->body()) forward = glm::dot(b->velocity(), chassis.forward());
  const LightState lights = vehicle_lights(v->pedal(), forward);
  set_glow(tailLights, lights.brake ? eng::Color{1, 0.06f, 0.03f, 1} : tailGlow);
  set_glow(reverseLights, lights.reverse ? eng::Color{0.95f, 0.95f, 0.9f, 1} : eng::kBlack);
}

void VehicleLook::set_glow(const eng::Ref<eng::Object>& o, eng::Color glow) {
  if (!o) return;
  if (auto* r = o->get<eng::MeshRenderer>(); r && !r->materials.empty()) r->materials[0].emissive = glow;
}

}  // namespace content
