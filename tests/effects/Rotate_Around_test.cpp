/*
 * Checks that an object circling a target keeps its height and radius, turns its orientation by
 * the angle it travels, and follows game time rather than real time. The fixture loads one scene,
 * then each test steps the harness and reads the mover's transform.
 */
#include "effects/Rotate_Around.h"

#include <gtest/gtest.h>

#include "engine/core/game.h"
#include "tests/support/harness.h"

namespace {

class RotateAroundTest : public ::testing::Test {
 protected:
  RotateAroundTest() {
    h.load([&](eng::Scene& s) {
      eng::Object& centre = s.create("Centre");
      centre.transform().set_position({5, 2, 5});
      eng::Object& o = s.create("Moon");
      // Ten units from the centre along x, so the orbit angle starts at 0 and atan2 of the offset
      // gives the turn directly.
      o.transform().set_position({15, 3, 5});
      o.add_with<Rotate_Around>([&](Rotate_Around& r) { r.target = centre; });
      moon = &o;
    });
  }
  test::Harness h;
  eng::Object* moon = nullptr;
};

TEST_F(RotateAroundTest, CirclesTheTargetAtTwentyDegreesPerSecondOfGameTime) {
  h.step(60);
  const eng::Vec3 p = moon->transform().position();
  const eng::Vec3 off = p - eng::Vec3(5, 2, 5);
  EXPECT_NEAR(p.y, 3, 1e-4f);  // the axis is vertical
  EXPECT_NEAR(glm::length(eng::Vec2(off.x, off.z)), 10, 1e-3f);
  EXPECT_NEAR(glm::degrees(std::atan2(std::abs(off.z), off.x)), 20, 0.01f);
  // The orientation turns with it.
  EXPECT_NEAR(glm::degrees(glm::angle(moon->transform().rotation())), 20, 0.01f);

  h.game().clock().set_time_scale(0.5f);
  h.step(60);
  // 20 degrees from the first second plus 10 from the second at half scale.
  EXPECT_NEAR(glm::degrees(glm::angle(moon->transform().rotation())), 30, 0.01f);
}

TEST_F(RotateAroundTest, StandsStillWhileTimeIsStopped) {
  h.game().clock().set_time_scale(0);
  h.step(120);
  EXPECT_EQ(moon->transform().position(), eng::Vec3(15, 3, 5));
  EXPECT_NEAR(glm::angle(moon->transform().rotation()), 0, 1e-6f);
}

}  // namespace
