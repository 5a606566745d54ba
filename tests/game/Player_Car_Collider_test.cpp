/*
 * Checks that the component has no body right after loading and picks up the RigidBody of its own
 * object on the first frame.
 */
#include "game/Player_Car_Collider.h"

#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "tests/support/harness.h"

namespace {

TEST(Player_Car_Collider, KeepsItsOwnBodyFromTheFirstFrame) {
  test::Harness h;
  eng::RigidBody* body = nullptr;
  Player_Car_Collider* collider = nullptr;
  h.load([&](eng::Scene& s) {
    eng::Object& car = s.create("car");
    body = &car.add<eng::RigidBody>();
    body->use_gravity = false;
    collider = &car.add<Player_Car_Collider>();
  });
  EXPECT_EQ(collider->rigid_body(), nullptr);
  h.step();
  EXPECT_EQ(collider->rigid_body(), body);
}

}  // namespace
