// No vehicle gets through a wall of the map: each one, launched at more than its top speed
// (and at a city speed) into every kind of wall at several angles and places, stays on the
// near side.
#include "tests/support/wall_sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "content/vehicles.h"

namespace {

class WallSweepTest : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { sweep = new test::WallSweep(); }
  static void TearDownTestSuite() {
    delete sweep;
    sweep = nullptr;
  }
  static test::WallSweep* sweep;
};

test::WallSweep* WallSweepTest::sweep = nullptr;

TEST_P(WallSweepTest, NoVehiclePassesAnyWallAboveItsTopSpeed) {
  const int vehicle = GetParam();
  ASSERT_LT(vehicle, sweep->vehicle_count());
  const float top = sweep->top_speed_kmh(vehicle);
  std::map<test::WallKind, std::pair<int, int>> tally;  // passes, shots
  // Above the top speed, and at a city speed where a step's move is shorter than a wall.
  for (float factor : {1.1f, 0.6f})
    for (const test::WallShot& shot : sweep->standard_shots(vehicle, factor)) {
      const test::WallShotResult r = sweep->shoot(shot);
      SCOPED_TRACE(r.what);
      ASSERT_TRUE(r.reached) << "the run-up is blocked or the car never touched the wall";
      // A sweep that hits the walls slower than it meant to proves nothing.
      EXPECT_GE(r.contact_kmh, top * factor / 1.1f) << "it met the wall at " << r.contact_kmh << " km/h";
      EXPECT_FALSE(r.passed) << "its centre came " << r.deepest << " m past the face";
      auto& [passes, shots] = tally[shot.kind];
      passes += r.passed ? 1 : 0;
      ++shots;
    }
  for (const auto& [kind, t] : tally)
    std::printf("wall sweep: %s, %s: %d passes in %d shots\n", sweep->vehicle_name(vehicle).c_str(),
                test::wall_kind_name(kind), t.first, t.second);
}

INSTANTIATE_TEST_SUITE_P(EveryVehicle, WallSweepTest, ::testing::Range(0, content::kVehicleCount));

// What the drift rules, the sparks and the impact sound are told of a hit at top speed: one
// collision enter with the wall at the speed the car came in with, pushing it back off the
// face (not up over it).
TEST(WallSweepShotTest, AHitAtTopSpeedIsReportedOnceAtItsFullSpeed) {
  test::WallSweep sweep;
  for (int vehicle : {0, content::kVehicleCount - 1})
    for (test::WallKind kind : test::kWallKinds) {
      const float top = sweep.top_speed_kmh(vehicle);
      const test::WallShotResult r = sweep.shoot({.vehicle = vehicle, .kind = kind, .speed_kmh = top});
      SCOPED_TRACE(r.what);
      ASSERT_TRUE(r.reached);
      EXPECT_FALSE(r.passed);
      EXPECT_EQ(r.hits, 1);
      EXPECT_GT(r.hit_kmh, 0.9f * r.contact_kmh);
      EXPECT_LT(std::abs(r.hit_normal.y), 0.3f);
    }
}

// Every solid of the map a car can drive into is of a kind the sweep shoots at.
TEST(WallSweepShotTest, TheSweepKnowsEveryKindOfWallTheMapHas) {
  test::WallSweep sweep;
  EXPECT_EQ(sweep.unswept_solids(), std::vector<std::string>{});
  for (test::WallKind kind : test::kWallKinds)
    EXPECT_GT(sweep.wall_count(kind), 0) << test::wall_kind_name(kind);
}

TEST(WallSweepShotTest, ASlowCarStopsShortOfTheWall) {
  test::WallSweep sweep;
  // At walking pace the car stops against the wall, its centre well short of the face.
  const test::WallShotResult slow =
      sweep.shoot({.vehicle = 0, .kind = test::WallKind::Boundary, .wall = 0, .speed_kmh = 20});
  EXPECT_TRUE(slow.reached);
  EXPECT_FALSE(slow.passed);
  EXPECT_LT(slow.deepest, -1.f) << slow.what;
  EXPECT_GT(slow.contact_kmh, 10.f);
}

}  // namespace
