/*
 * Looks up the object's own rigid body once, at start.
 */
#include "game/Player_Car_Collider.h"

#include "engine/physics/physics.h"

void Player_Car_Collider::on_start() { thisRigid = object().get<eng::RigidBody>(); }
