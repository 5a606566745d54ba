/*
 * Zeroes the running drift's points when the object hits a collider carrying the corner tag.
 */
#include "drift/DriftCollision.h"

#include "engine/core/scene.h"
#include "engine/physics/physics.h"

void DriftCollision::on_create() { manager = scene().find_first<DriftManager>(); }

void DriftCollision::on_collision_enter(const eng::Collision& collision) {
  if (!collision.other || !manager) return;
  if (!collision.other->object().compare_tag(cornerTag)) return;
  // Tested before the reset, so repeated hits with no points left are not counted.
  if (manager->driftScore > 0) ++wipes_;
  manager->driftScore = 0;
}
