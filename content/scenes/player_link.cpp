#include "content/scenes/player_link.h"

#include "drift/DriftManager.h"
#include "engine/vehicle/vehicle.h"
#include "game/GameController.h"

namespace content {

void PlayerLink::late_update() {
  if (!controller) return;
  eng::Object* car = controller->PlayerVehicle();
  if (!car || !car->active_in_hierarchy()) return;
  const eng::Vec3 at = car->transform().position();
  // A new car, or the car placed somewhere else (a spawn spot, a level's start): the
  // camera jumps with it instead of flying across the map.
  if (camera && (camera->target.get() != car || glm::length(at - last_) > 15.f)) {
    camera->set_target(car);
    camera->snap();
  }
  last_ = at;
  if (drift)
    if (eng::Object* spot = car->transform().find_child("RaycastSpot");
        spot && drift->raycastSpot.get() != spot)
      drift->raycastSpot = spot;
}

}  // namespace content
