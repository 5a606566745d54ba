// On/off steering eases in with speed and out quickly; a tap of a key changes lane.
#include "engine/vehicle/steer_ramp.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/game.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/vehicle/vehicle.h"
#include "tests/support/harness.h"

namespace {

// Steps of 1/60 s from current towards target until the share stops changing; seconds taken.
float seconds_to(float current, float target, float speedShare, float* reached = nullptr) {
  float t = 0;
  for (int i = 0; i < 600; ++i) {
    const float next = eng::ramp_steer(current, target, speedShare, 1.f / 60.f);
    if (next == current) break;
    current = next;
    t += 1.f / 60.f;
  }
  if (reached) *reached = current;
  return t;
}

TEST(RampSteerTest, InSlowerAtSpeedOutQuickAndNeverPastTheTarget) {
  struct Case {
    const char* what;
    float from, to, speedShare;
    float minS, maxS;  // seconds to settle
    float reached;
  } cases[] = {
      {"standstill, full right", 0, 1, 0, 0.10f, 0.14f, 1},
      {"top speed, full right: less lock, slower", 0, 1, 1, 0.38f, 0.42f, 0.5f},
      {"half speed, full left", 0, -1, 0.5f, 0.32f, 0.37f, -0.75f},
      {"released at standstill", 1, 0, 0, 0.08f, 0.12f, 0},
      {"released at top speed: as quick", 0.5f, 0, 1, 0.04f, 0.07f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float reached = 0;
    const float s = seconds_to(c.from, c.to, c.speedShare, &reached);
    EXPECT_GE(s, c.minS);
    EXPECT_LE(s, c.maxS);
    EXPECT_NEAR(reached, c.reached, 1e-4);
  }
  // Reversing goes back through the middle first: one step never jumps sides.
  const float step = eng::ramp_steer(0.05f, -1, 0, 1.f / 60.f);
  EXPECT_GE(step, 0.f);
  EXPECT_LT(step, 0.05f);
  // A higher sensitivity ramps in faster; nonsense input steers nothing.
  EXPECT_GT(eng::ramp_steer(0, 1, 0.5f, 0.05f, {.sensitivity = 2}), eng::ramp_steer(0, 1, 0.5f, 0.05f));
  EXPECT_EQ(eng::ramp_steer(0, NAN, 0, 0.1f), 0.f);
}

// Holds a speed with the scripted throttle; the steering is left to the keys.
class Cruise : public eng::Component {
 public:
  float target_kmh = 0;
  void physics_step() override {
    const float kmh = object().get<eng::Vehicle>()->speed_kmh();
    game().input().set_drive(std::clamp((target_kmh - kmh) * 0.3f, -1.f, 1.f), 0);
  }
};

class SteerRampVehicleTest : public ::testing::Test {
 protected:
  test::Harness h;
  eng::Vehicle* car = nullptr;

  void driveAt(float kmh) {
    h.load([&](eng::Scene& s) {
      eng::Object& ground = s.create("Ground");
      ground.transform().set_position({0, -0.5f, 0});
      ground.add_with<eng::Collider>([](eng::Collider& c) { c.size = {4000, 1, 4000}; });
      eng::Object& o = s.create("Car");
      o.transform().set_position({0, 0.8f, 0});
      car = &o.add<eng::Vehicle>();
      o.add<Cruise>().target_kmh = kmh;
    });
    ASSERT_TRUE(h.run_until([&] { return car->speed_kmh() > kmh - 2; }, 30));
  }
  float heading() const {
    const eng::Vec3 f = car->transform().forward();
    return glm::degrees(std::atan2(f.x, f.z));
  }
};

TEST_F(SteerRampVehicleTest, AShortTapAtSpeedIsALaneChange) {
  driveAt(70);
  const float before = heading();
  h.input().press(eng::Key::D);
  h.run_seconds(0.15);
  h.input().release(eng::Key::D);
  h.run_seconds(1.5);
  const float turned = std::abs(std::remainder(heading() - before, 360.f));
  EXPECT_GT(turned, 1.f);  // the tap did steer
  // Full lock at once turned this tap near 6 degrees: a swerve, not a lane change.
  EXPECT_LT(turned, 4.5f);
  EXPECT_NEAR(car->steering(), 0, 1e-3);
}

TEST_F(SteerRampVehicleTest, AHeldKeySteersFullyAtWalkingPace) {
  driveAt(6);
  h.input().press(eng::Key::A);
  h.run_seconds(0.2);
  EXPECT_LT(car->steering(), -0.95f);
  h.input().release(eng::Key::A);
  h.run_seconds(0.15);
  EXPECT_NEAR(car->steering(), 0, 1e-3);
}

}  // namespace
