/*
 * Checks what a wall hit does to a drift in progress. The tests drive a scripted feed on a small
 * drift panel, let the manager gather points, then hand a contact straight to the bumper and read
 * the manager's score and multiplier. A hit on the right tag clears the points gathered so far,
 * but the drift and its multiplier go on. build must run before hit, because it creates the
 * bumper.
 */
#include "drift/DriftCollision.h"

#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "tests/drift/DriftTestScene.h"
#include "tests/support/harness.h"

namespace {

class DriftCollisionTest : public ::testing::Test {
 protected:
  test::Harness h;
  drifttest::DriftPanel p;
  DriftCollision* bumper = nullptr;

  void build() {
    h.load([&](eng::Scene& s) {
      p = drifttest::build_panel(s);
      bumper = &p.feed->object().add<DriftCollision>();
    });
    h.step();
  }
  // A collider of that tag far away, so it touches nothing; the hit is handed over as the
  // engine would on the first contact.
  eng::Collider& obstacle(const char* tag) {
    eng::Object& o = h.scene().create(tag);
    o.set_tag(tag);
    o.transform().set_position({100, 0, 100});
    return o.add<eng::Collider>();
  }
  void hit(eng::Collider& other) {
    eng::Collision collision;
    collision.other = &other;
    bumper->on_collision_enter(collision);
  }
};

TEST_F(DriftCollisionTest, FindsTheManagerAndDefaultsToWall) {
  build();
  EXPECT_EQ(bumper->manager.get(), p.dm);
  EXPECT_EQ(bumper->cornerTag, "Wall");
}

TEST_F(DriftCollisionTest, WallMidDriftWipesOnlyThePointsSoFar) {
  build();
  eng::Collider& wall = obstacle("Wall");
  p.feed->slide = true;
  p.feed->kmh = 100;
  // About 72 frames at one point each: well above 50, and long enough for the multiplier to reach
  // 2x.
  h.run_seconds(1.2);
  ASSERT_GT(p.dm->driftScore, 50);
  hit(wall);
  EXPECT_EQ(p.dm->driftScore, 0);
  EXPECT_TRUE(p.dm->isDrifting);
  EXPECT_EQ(p.factorText(), "2x");
  h.run_seconds(0.5);  // 30 more frames at one point each
  p.feed->slide = false;
  h.step();
  const float afterHit = p.dm->driftScore;
  EXPECT_NEAR(afterHit, 31, 1);
  ASSERT_TRUE(h.run_until([&] { return !p.dm->isDrifting && p.dm->saved; }, 5));
  EXPECT_EQ(p.dm->totalDriftScore, afterHit * 3 * 0.5f);  // banked at 3x in plain mode
}

TEST_F(DriftCollisionTest, OnlyTheExactTagCountsAndBetweenDriftsNothingChanges) {
  build();
  p.dm->totalDriftScore = 120;
  p.dm->driftScore = 0;
  hit(obstacle("Wall"));
  EXPECT_EQ(p.dm->totalDriftScore, 120);
  EXPECT_FALSE(p.dm->isDrifting);
  EXPECT_TRUE(p.dm->saved);

  p.feed->slide = true;
  p.feed->kmh = 100;
  h.run_seconds(0.5);
  const float points = p.dm->driftScore;
  ASSERT_GT(points, 0);
  for (const char* tag : {"wall", "Walls", "Untagged", "Road"}) {
    SCOPED_TRACE(tag);
    // Each tag starts from the same score, so a wipe by one tag could not hide in the next.
    p.dm->driftScore = points;
    hit(obstacle(tag));
    EXPECT_EQ(p.dm->driftScore, points);
  }
}

TEST_F(DriftCollisionTest, WithoutAManagerAHitDoesNothing) {
  // A bare vehicle with no panel in the scene, so the search for a manager finds none.
  h.load([&](eng::Scene& s) { bumper = &s.create("Vehicle").add<DriftCollision>(); });
  h.step();
  EXPECT_FALSE(bumper->manager);
  hit(obstacle("Wall"));
  h.step();
  EXPECT_TRUE(h.game().has_scene());
}

}  // namespace
