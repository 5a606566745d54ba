#include "engine/vehicle/driveline.h"

#include <gtest/gtest.h>

namespace {

using eng::EngineDef;
using eng::GearboxDef;

TEST(Driveline, TheEngineFollowsItsCurveBrakesClosedAndStopsAtTheLimiter) {
  const EngineDef e{.torque_curve = {{1000, 100}, {4000, 200}, {6000, 150}}, .redline_rpm = 6500};
  struct Case {
    float rpm, throttle, torque;
  };
  const Case cases[] = {
      {500, 1, 100},   {1000, 1, 100}, {2500, 1, 150}, {4000, 1, 200},
      {5000, 1, 175},  {6000, 1, 150}, {6300, 1, 150},  // past the curve's end: flat
      {6400, 1, 77},                                    // the limiter's cut has begun 3 % below the redline
      {6500, 1, -0.f}, {7000, 1, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(eng::engine_torque(e, c.rpm, c.throttle), c.torque, 1.f) << c.rpm;
  // Closed, the engine drags, more at high revs; half open is half the curve less half the drag.
  const float idle_drag = eng::engine_torque(e, e.idle_rpm, 0);
  const float high_drag = eng::engine_torque(e, 6000, 0);
  EXPECT_LT(idle_drag, 0);
  EXPECT_LT(high_drag, idle_drag * 2);
  EXPECT_NEAR(eng::engine_torque(e, 4000, 0.5f), 100 + 0.5f * eng::engine_torque(e, 4000, 0), 1e-3f);
  EXPECT_EQ(eng::peak_torque(e), 200);
}

// Full throttle from rest to the top gear: each change up once the revs pass the change
// point, never hunting back; off the throttle and slowing, back down one at a time.
TEST(Driveline, TheAutomaticChangesUpAndDownWithoutHunting) {
  const EngineDef e;
  const GearboxDef g;
  eng::Gearbox box;
  std::vector<int> gears{box.gear};
  const float dt = 0.02f;
  for (float rpm_per_ratio = 0; rpm_per_ratio < 7500; rpm_per_ratio += 5) {
    box.update(g, e, rpm_per_ratio, 1, false, dt);
    if (box.gear != gears.back()) gears.push_back(box.gear);
  }
  EXPECT_EQ(gears, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(box.shifts, 4);
  for (float rpm_per_ratio = 7500; rpm_per_ratio > 0; rpm_per_ratio -= 5) {
    box.update(g, e, rpm_per_ratio, 0, false, dt);
    if (box.gear != gears.back()) gears.push_back(box.gear);
  }
  EXPECT_EQ(gears, (std::vector<int>{1, 2, 3, 4, 5, 4, 3, 2, 1}));
  // Reverse on request, first again after it; the clutch is open through each change.
  box.update(g, e, 0, 1, true, dt);
  EXPECT_EQ(box.gear, -1);
  EXPECT_GT(box.shifting, 0);
  EXPECT_LT(box.ratio(g, 4), 0);
  box.update(g, e, 0, 1, false, dt);
  EXPECT_EQ(box.gear, 1);
  EXPECT_FLOAT_EQ(box.ratio(g, 4), g.ratios[0] * 4);
}

// In a slide the box holds the gear a driver would: the lowest that keeps the revs under the
// slide share of the redline at the road's speed (the most torque with room for the wheels to
// spin), top gear when even that revs too high; update() changes to it once and holds it.
TEST(Driveline, InASlideTheBoxHoldsTheLowestGearWithRoomToSpin) {
  const EngineDef e;   // redline 7,000 rpm
  const GearboxDef g;  // 3.3, 2.1, 1.5, 1.15, 0.92; a slide keeps under 65 %, 4,550 rpm
  struct Case {
    float rpm_per_ratio;
    int gear;
  };
  for (const Case c :
       {Case{1000, 1}, Case{1400, 2}, Case{2500, 3}, Case{3500, 4}, Case{4500, 5}, Case{9000, 5}}) {
    SCOPED_TRACE(c.rpm_per_ratio);
    EXPECT_EQ(eng::slide_gear(g, e, c.rpm_per_ratio), c.gear);
  }
  eng::Gearbox box;
  box.held = 5;
  for (int i = 0; i < 100; ++i) box.update(g, e, 2500, 1, false, 0.02f, eng::slide_gear(g, e, 2500));
  EXPECT_EQ(box.gear, 3);
  EXPECT_EQ(box.shifts, 1);
}

}  // namespace
