/*
 * Puts the player's car back upright on a sensible spot when the Reset action is pressed. ResetCar
 * first checks that the player is in control, then takes a spot from the mission's checkpoints if
 * the scene has a Checkpint_Manager, or else from the nearest road point. Spots carry height 0
 * throughout; the real height comes from groundAt at the end, just before the car is moved.
 */
#include "content/features/car_reset.h"

#include <cmath>
#include <limits>

#include "engine/core/fmath.h"
#include "engine/core/game.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/Checkpint_Manager.h"
#include "game/GameController.h"

namespace content {
namespace {

// Yaw in the roads' convention: a target straight along +Z gives 0, one along +X gives 90.
float yaw_towards(eng::Vec2 from, eng::Vec2 to) {
  const eng::Vec2 d = to - from;
  return glm::degrees(dm::atan2(d.x, d.y));
}

}  // namespace

std::optional<Placement> nearest_road_placement(const std::vector<Road>& roads, eng::Vec2 at,
                                                eng::Vec2 heading) {
  // Compares the stored road points, not the segments between them, which is close enough as they
  // lie about 2 apart. Squared distances give the same order without a square root, and on a tie
  // the earlier road or point stays.
  const Road* best = nullptr;
  std::size_t bestIndex = 0;
  float bestDist = std::numeric_limits<float>::max();
  for (const Road& road : roads)
    for (std::size_t i = 0; i < road.points().size(); ++i) {
      const eng::Vec2 d = road.points()[i] - at;
      const float dd = glm::dot(d, d);
      if (dd < bestDist) {
        bestDist = dd;
        best = &road;
        bestIndex = i;
      }
    }
  if (!best) return std::nullopt;
  const float s = best->distances()[bestIndex];
  // A heading square to the road gives 0 and counts as forward, so there is always a direction.
  const int direction = glm::dot(best->direction_at(s), heading) >= 0 ? 1 : -1;
  const eng::Vec2 p = best->points()[bestIndex];
  return Placement{{p.x, 0, p.y}, best->yaw_at(s, direction)};
}

float CarReset::groundAt(eng::Vec2 p) const {
  const auto* world = scene().find_system<eng::PhysicsWorld>();
  if (!world) return 0;
  // Triggers are left out so that a volume the car can drive through is not taken for ground.
  const eng::RaycastFilter filter{.layer_mask = eng::kAllLayers, .ignore = nullptr, .hit_triggers = false};
  // The ray covers heights from 60 down to -60; ground outside that range is missed and 0 is used.
  const auto hit = world->raycast({p.x, 60, p.y}, {0, -1, 0}, 120, filter);
  return hit ? hit->point.y : 0;
}

std::optional<Placement> CarReset::missionPlacement() const {
  const auto* cm = scene().find_first<Checkpint_Manager>();
  if (!cm) return std::nullopt;
  // Serves as the count of checkpoints passed and so also as the index of the next one. With 2 of
  // 4 passed, the car goes to Checkpoint[1] and faces Checkpoint[2].
  const int due = cm->due_checkpoint();
  const auto planar = [](const eng::Ref<eng::Object>& o) {
    const eng::Vec3 p = o->transform().position();
    return eng::Vec2(p.x, p.z);
  };
  const std::size_t n = cm->Checkpoint.size();
  if (due > 0 && static_cast<std::size_t>(due) <= n && cm->Checkpoint[static_cast<std::size_t>(due - 1)]) {
    const eng::Vec2 from = planar(cm->Checkpoint[static_cast<std::size_t>(due - 1)]);
    // The checkpoint's own yaw stands when there is no next one to face, after the last or where
    // the next reference is empty.
    float yaw = cm->Checkpoint[static_cast<std::size_t>(due - 1)]->transform().euler().y;
    if (static_cast<std::size_t>(due) < n && cm->Checkpoint[static_cast<std::size_t>(due)])
      yaw = yaw_towards(from, planar(cm->Checkpoint[static_cast<std::size_t>(due)]));
    return Placement{{from.x, 0, from.y}, yaw};
  }
  // None passed yet: the level's own start (built beside the level as "<level> Start").
  if (const eng::Object* start = scene().find(cm->object().name() + " Start")) {
    const eng::Vec3 p = start->transform().position();
    return Placement{{p.x, 0, p.z}, start->transform().euler().y};
  }
  return std::nullopt;
}

bool CarReset::ResetCar() {
  if (!controller) return false;
  eng::Object* car = controller->PlayerVehicle();
  // Only while the player drives: not under a panel, a countdown or a loading screen.
  if (!car || !car->active_in_hierarchy() || !controller->AllControls ||
      !controller->AllControls->active_in_hierarchy())
    return false;
  const eng::Vec3 at = car->transform().position();
  const eng::Vec3 fwd = car->transform().forward();
  std::optional<Placement> spot;
  // The manager's presence alone decides. If it yields no spot the reset is refused, with no fall
  // back to the roads, which could put the car off the course.
  if (scene().find_first<Checkpint_Manager>())
    spot = missionPlacement();
  else
    spot = nearest_road_placement(roads, {at.x, at.z}, {fwd.x, fwd.z});
  if (!spot) return false;
  // Ground at height 2 with the default lift of 0.8 places the car at 2.8, to settle from there.
  const eng::Vec3 position{spot->position.x, groundAt({spot->position.x, spot->position.z}) + lift,
                           spot->position.z};
  // Only yaw is kept, which is what sets a rolled or tipped car upright.
  const eng::Quat rotation = eng::quat_from_euler({0, spot->yaw_deg, 0});
  if (auto* body = car->get<eng::RigidBody>()) {
    // Both velocities are cleared after the move, or the car would carry its old speed and spin
    // into the new place.
    body->teleport(position, rotation);
    body->set_velocity(eng::Vec3(0));
    body->set_angular_velocity(eng::Vec3(0));
  } else {
    car->transform().set_position(position);
    car->transform().set_rotation(rotation);
  }
  ++resets_;
  log("Car reset");
  return true;
}

void CarReset::update() {
  // The result is ignored: a press while resetting is not allowed is dropped, not kept for later.
  if (game().input().action_down(eng::Action::Reset)) ResetCar();
}

}  // namespace content
