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

// In a slide the automatic judges the road's speed by its slide shares: it changes up early,
// leaving the driven wheels room to spin up before the limiter, and never hunts.
TEST(Driveline, InASlideTheAutomaticChangesUpEarly) {
  const EngineDef e;
  const GearboxDef g;
  for (bool sliding : {false, true}) {
    SCOPED_TRACE(sliding);
    eng::Gearbox box;
    float up_at = 0;
    for (float rpm_per_ratio = 0; rpm_per_ratio < 7500 && box.gear == 1; rpm_per_ratio += 5) {
      box.update(g, e, rpm_per_ratio, 1, false, 0.02f, sliding);
      if (box.gear == 2) up_at = rpm_per_ratio * g.ratios[0];
    }
    const float share = sliding ? g.slide_up_share : g.shift_up_share;
    EXPECT_NEAR(up_at, share * e.redline_rpm, 0.01f * e.redline_rpm);
  }
}

}  // namespace
