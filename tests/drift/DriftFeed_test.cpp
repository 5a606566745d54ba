#include "drift/DriftFeed.h"

#include <gtest/gtest.h>

#include "drift/DriftCollision.h"
#include "engine/physics/physics.h"
#include "engine/store/store.h"
#include "engine/vehicle/vehicle.h"
#include "stored_keys/StoredKeys.h"
#include "tests/drift/DriftTestScene.h"
#include "tests/support/harness.h"

namespace {

using eng::WheelPos;

// The feed on a vehicle whose own simulation is switched off, so the test sets the wheel
// readings the feed sees.
class DriftFeedTest : public ::testing::Test {
 protected:
  test::Harness h;
  drifttest::DriftPanel p;
  eng::Vehicle* vehicle = nullptr;
  DriftFeed* feed = nullptr;

  void build(bool withManager = true) {
    h.load([&](eng::Scene& s) {
      if (withManager) {
        p = drifttest::build_panel(s);
        p.feed->manager = nullptr;  // the real feed below speaks for the vehicle
      }
      eng::Object& car = s.create("Car");
      car.add_with<eng::RigidBody>([](eng::RigidBody& rb) {
        rb.mass = 1200;
        // Kinematic, so gravity does not pull the car down while the test holds its wheel readings
        // still.
        rb.set_kinematic(true);
      });
      vehicle = &car.add<eng::Vehicle>();
      vehicle->player_controlled = false;
      feed = &car.add<DriftFeed>();
    });
    vehicle->set_enabled(false);
    // Set before the first frame, so that the wheels a test lifts later are the ones that can
    // count air time.
    for (eng::Wheel& w : vehicle->wheels()) w.grounded = true;
    h.step();
  }
  eng::Wheel& wheel(WheelPos pos) { return vehicle->wheel(pos); }
  // The feed's air-time state of that wheel.
  AirTimeWheel& air(const eng::Wheel& w) {
    // The wheel's offset in the vehicle's array serves as its WheelPos. The argument must
    // therefore be a reference into that array; a copy would give a meaningless offset.
    return feed->airTime(static_cast<WheelPos>(&w - vehicle->wheels().data()));
  }
};

TEST_F(DriftFeedTest, RearRightSlipAboveAQuarterSlides) {
  struct Case {
    const char* name;
    WheelPos pos;
    float slip;
    bool grounded;
    bool slides;
  };
  // The limit is strict and ignores the sign: 0.25 does not slide, 0.26 and -0.4 do. A large slip
  // counts for nothing in the air or on the other rear wheel.
  const Case cases[] = {
      {"at the threshold", WheelPos::RearRight, 0.25f, true, false},
      {"just above", WheelPos::RearRight, 0.26f, true, true},
      {"the other way", WheelPos::RearRight, -0.4f, true, true},
      {"in the air", WheelPos::RearRight, 0.8f, false, false},
      {"another wheel", WheelPos::RearLeft, 0.8f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Building anew for each case keeps a drift of the case before from carrying over, and points
    // p, vehicle and feed at the new objects.
    build();
    wheel(c.pos).sideways_slip = c.slip;
    wheel(c.pos).grounded = c.grounded;
    h.step(3);
    EXPECT_EQ(feed->sliding(), c.slides);
    EXPECT_EQ(p.dm->isDriftingTemp, c.slides);
    EXPECT_EQ(p.dm->isDrifting, c.slides);
  }
}

TEST_F(DriftFeedTest, SlideEndsTheDriftAfterDriftTime) {
  build();
  wheel(WheelPos::RearRight).sideways_slip = 0.6f;
  h.run_seconds(0.5);
  ASSERT_TRUE(p.dm->isDrifting);
  wheel(WheelPos::RearRight).sideways_slip = 0.1f;
  // The drift outlives the slide by about a second: it is still on 0.9 s after the slip drops and
  // gone at 1.1 s.
  h.run_seconds(0.9);
  EXPECT_TRUE(p.dm->isDrifting);
  h.run_seconds(0.2);
  EXPECT_FALSE(p.dm->isDrifting);
}

TEST_F(DriftFeedTest, AirTimeNeedsFiftyFramesOffTheGround) {
  const std::pair<int, bool> cases[] = {{49, false}, {50, true}};
  for (auto [frames, bonus] : cases) {
    SCOPED_TRACE(frames);
    build();
    eng::Wheel& w = wheel(WheelPos::RearLeft);
    air(w).AirTimeDetector = true;
    w.grounded = false;
    h.step(frames);
    EXPECT_EQ(p.dm->AirTime, bonus);
    EXPECT_EQ(p.airMsg->active_self(), bonus);
    // Starting the bonus takes the count back to 0, while 49 frames leave it at 49.
    EXPECT_EQ(air(w).AirTimeCount, bonus ? 0 : frames);
    // Landing now neither earns a late bonus nor stops one that has started.
    w.grounded = true;
    // The bonus pays its 30 points 4.5 s after it starts, so 5 s is enough to see them, or to see
    // that none come.
    h.run_seconds(5);
    EXPECT_EQ(h.store().get(keys::TotalScores), bonus ? 30 : 0);
  }
}

TEST(DriftFeedRates, AirTimeNeedsFiftySixtiethsOfASecondAtAnyFrameRate) {
  // Fifty frames of a 60 fps phone (5/6 s): 0.78 s in the air earns nothing, 0.85 s the
  // bonus.
  for (const double fps : {30.0, 60.0, 144.0}) {
    // In sixtieths of a second the two times are 46.8 and 51, one on each side of the 50 that are
    // needed.
    for (const auto& [seconds, bonus] : {std::pair{0.78, false}, std::pair{0.85, true}}) {
      SCOPED_TRACE(testing::Message() << fps << " fps, " << seconds << " s");
      test::Harness h({.step = 1.0 / fps});
      drifttest::DriftPanel p;
      eng::Vehicle* vehicle = nullptr;
      DriftFeed* feed = nullptr;
      h.load([&](eng::Scene& s) {
        p = drifttest::build_panel(s);
        p.feed->manager = nullptr;
        eng::Object& car = s.create("Car");
        car.add_with<eng::RigidBody>([](eng::RigidBody& rb) { rb.set_kinematic(true); });
        vehicle = &car.add<eng::Vehicle>();
        vehicle->player_controlled = false;
        feed = &car.add<DriftFeed>();
      });
      vehicle->set_enabled(false);
      for (eng::Wheel& w : vehicle->wheels()) w.grounded = true;
      h.step();
      eng::Wheel& w = vehicle->wheel(WheelPos::RearLeft);
      feed->airTime(WheelPos::RearLeft).AirTimeDetector = true;
      w.grounded = false;
      h.run_seconds(seconds);
      EXPECT_EQ(p.dm->AirTime, bonus);
    }
  }
}

TEST_F(DriftFeedTest, TwoWheelsReachingFiftyTogetherStartOneBonus) {
  build();
  eng::Wheel& left = wheel(WheelPos::RearLeft);
  eng::Wheel& right = wheel(WheelPos::RearRight);
  // Both wheels reach 50 in the same frame. The left one starts the bonus and is reset; the right
  // one finds it running and keeps its count.
  air(left).AirTimeDetector = air(right).AirTimeDetector = true;
  left.grounded = right.grounded = false;
  h.step(50);
  EXPECT_TRUE(p.dm->AirTime);
  EXPECT_EQ(air(left).AirTimeCount, 0);    // started the bonus
  EXPECT_EQ(air(right).AirTimeCount, 50);  // found it running
  left.grounded = right.grounded = true;
  h.run_seconds(5);
  // Two bonuses started together would have stored 60 by now.
  EXPECT_EQ(h.store().get(keys::TotalScores), 30);
}

TEST_F(DriftFeedTest, ContactResetsTheCountAndUnmarkedWheelsDoNotCount) {
  build();
  eng::Wheel& marked = wheel(WheelPos::FrontLeft);
  eng::Wheel& unmarked = wheel(WheelPos::FrontRight);
  air(marked).AirTimeDetector = true;
  marked.grounded = unmarked.grounded = false;
  // The two airborne stretches add up to 60 frames, enough for a bonus if the contact between them
  // did not clear the count.
  h.step(30);
  marked.grounded = true;
  h.step();
  EXPECT_EQ(air(marked).AirTimeCount, 0);
  marked.grounded = false;
  h.step(30);
  EXPECT_FALSE(p.dm->AirTime);
  EXPECT_EQ(air(marked).AirTimeCount, 30);
  EXPECT_EQ(air(unmarked).AirTimeCount, 0);
}

TEST_F(DriftFeedTest, WheelStillAirborneWhenTheBonusEndsStartsTheNext) {
  build();
  eng::Wheel& w = wheel(WheelPos::RearLeft);
  air(w).AirTimeDetector = true;
  w.grounded = false;
  h.step(50);
  ASSERT_TRUE(p.dm->AirTime);
  // An air-time bonus lasts 9.5 s, so a limit of 10 s lets it run out.
  h.run_until([&] { return !p.dm->AirTime; }, 10);
  EXPECT_GT(air(w).AirTimeCount, 50);  // it kept counting through the first bonus
  // The count is already past 50, so a single frame is enough to start the next bonus and clear
  // the count.
  h.step();
  EXPECT_TRUE(p.dm->AirTime);
  EXPECT_EQ(air(w).AirTimeCount, 0);
}

TEST_F(DriftFeedTest, StoppedTimeCountsNoAirTime) {
  build();
  eng::Wheel& w = wheel(WheelPos::RearLeft);
  air(w).AirTimeDetector = true;
  w.grounded = false;
  h.step(40);
  h.game().clock().set_time_scale(0);
  // Were these 100 frames counted, the wheel would stand at 140 and the bonus would have started.
  h.step(100);
  EXPECT_EQ(air(w).AirTimeCount, 40);
  EXPECT_FALSE(p.dm->AirTime);
}

TEST_F(DriftFeedTest, WithoutAManagerNothingIsFed) {
  build(false);
  wheel(WheelPos::RearRight).sideways_slip = 0.9f;
  eng::Wheel& w = wheel(WheelPos::RearLeft);
  air(w).AirTimeDetector = true;
  w.grounded = false;
  // Long enough for a bonus and with slip far above the limit, so a manager is all that is
  // lacking.
  h.step(60);
  EXPECT_FALSE(feed->sliding());
  EXPECT_EQ(air(w).AirTimeCount, 0);
}

// ---- The feed on the real vehicle ----

// A car on a 400 m ground box tagged groundTag, with the feed, the wall penalty and the
// road probe riding under its chassis (so the ray does not start inside the car).
class DriftFeedDriving : public ::testing::Test {
 protected:
  test::Harness h;
  drifttest::DriftPanel p;
  eng::Vehicle* vehicle = nullptr;

  void build(const char* groundTag) {
    h.load([&](eng::Scene& s) {
      p = drifttest::build_panel(s, [](DriftManager& dm) {
        dm.driftMode = DriftMode::Power;
        dm.roadDetection = true;
      });
      p.feed->manager = nullptr;
      eng::Object& ground = s.create("Ground");
      ground.set_tag(groundTag);
      ground.transform().set_position({0, -0.5f, 0});
      ground.add_with<eng::Collider>([](eng::Collider& c) { c.size = {400, 1, 400}; });

      eng::Object& car = s.create("Car");
      car.transform().set_position({0, 1.2f, 0});
      car.add_with<eng::RigidBody>([](eng::RigidBody& rb) { rb.mass = 1200; });
      vehicle = &car.add<eng::Vehicle>();
      vehicle->player_controlled = false;
      car.add<DriftFeed>();
      car.add<DriftCollision>();
      p.probe->transform().set_parent(&car);
      p.probe->transform().set_local_position({0, -0.6f, 0});
    });
  }
  void accelerate() {
    vehicle->set_controls(1, 0, false);
    ASSERT_TRUE(h.run_until([&] { return vehicle->speed_kmh() > 60; }, 15));
  }
  void handbrakeTurn() { vehicle->set_controls(0.3f, 1, true); }
  DriftFeed* feed() { return vehicle->object().get<DriftFeed>(); }
};

TEST_F(DriftFeedDriving, HandbrakeTurnOnRoadScoresAndBanks) {
  build("Road");
  accelerate();
  EXPECT_TRUE(p.dm->onRoad());
  EXPECT_FALSE(p.dm->isDrifting);  // straight-line driving is no drift
  EXPECT_NEAR(p.dm->speed, vehicle->speed_kmh(), 5);

  handbrakeTurn();
  ASSERT_TRUE(h.run_until([&] { return p.dm->driftScore > 20; }, 5));
  EXPECT_TRUE(p.menu->active_self());
  EXPECT_GT(p.health->value(), 0);

  vehicle->set_controls(0, 0, false);
  ASSERT_TRUE(h.run_until([&] { return !p.dm->isDrifting && p.dm->saved; }, 15));
  EXPECT_GT(p.dm->totalDriftScore, 20);
  EXPECT_NE(p.totalText(), "");
  // Saves fall 3 s apart, so one is sure to come within 3.1 s. The store holds whole points, hence
  // the cast of the total.
  h.run_seconds(3.1);
  EXPECT_EQ(h.store().get(keys::TotalScores), static_cast<int>(p.dm->totalDriftScore));
}

TEST_F(DriftFeedDriving, SameTurnOffTheRoadShowsTheDriftButScoresNothing) {
  build("Grass");
  accelerate();
  handbrakeTurn();
  // The same turn earns points on a road; here the drift and its panel appear, but the score must
  // still be exactly 0.
  h.run_seconds(2);
  EXPECT_TRUE(p.dm->isDrifting);
  EXPECT_TRUE(p.menu->active_self());
  EXPECT_EQ(p.dm->driftScore, 0);
}

TEST_F(DriftFeedDriving, SlidingIntoAWallWipesTheDriftsPoints) {
  build("Road");
  h.scene().create("Barrier");
  eng::Object& wall = *h.scene().find("Barrier");
  wall.set_tag("Wall");
  accelerate();
  handbrakeTurn();
  ASSERT_TRUE(h.run_until([&] { return p.dm->driftScore > 20; }, 5));
  // A wall just ahead of the sliding car, in its path, clear of the car when it appears (a
  // held handbrake has slowed it, so at least 7 m on).
  const eng::Vec3 here = vehicle->transform().position();
  const eng::Vec3 velocity = vehicle->body()->velocity();
  ASSERT_GT(glm::length(velocity), 5.0f);
  const eng::Vec3 at = here + glm::normalize(velocity) * std::max(glm::length(velocity) * 0.6f, 7.0f);
  wall.transform().set_position({at.x, 1, at.z});
  wall.add_with<eng::Collider>([](eng::Collider& c) { c.size = {6, 2, 6}; });
  ASSERT_TRUE(h.run_until([&] { return p.dm->driftScore < 5; }, 2));
  EXPECT_TRUE(p.dm->isDrifting);
}

TEST_F(DriftFeedDriving, ACarHeldAgainstAWallAtWalkingPaceIsNoDrift) {
  // Throttle held into a wall across the car's path: the spinning rear wheels shuffle the
  // car sideways at a few km/h, a deep slip by the numbers, but the drift panel must not
  // open and no multiplier may grow while it stays there.
  struct Case {
    float wallYawDeg;
    float steer;
  };
  const Case cases[] = {{20, 0}, {20, 0.3f}, {45, 0.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "wall at " << c.wallYawDeg << " deg, steer " << c.steer);
    build("Road");
    eng::Object& wall = h.scene().create("Barrier");
    wall.set_tag("Wall");
    wall.transform().set_position({0, 2, 12});
    wall.transform().set_rotation(eng::quat_angle_axis(c.wallYawDeg, {0, 1, 0}));
    wall.add_with<eng::Collider>([](eng::Collider& col) { col.size = {40, 4, 2}; });
    vehicle->set_controls(1, c.steer, false);
    h.run_seconds(4);  // into the wall, and the drift of the hit (if any) ended
    float fastest = 0;
    bool opened = false;
    for (int i = 0; i < 6 * 60; ++i) {
      h.step();
      fastest = std::max(fastest, vehicle->speed_kmh());
      opened = opened || p.menu->active_self();
    }
    ASSERT_LT(fastest, DriftFeed::kPinnedKmh);  // it stayed at the wall
    EXPECT_FALSE(opened);
    EXPECT_EQ(p.dm->currentDriftFactor(), 1);
  }
}

TEST_F(DriftFeedDriving, TheSlowEndOfAFreeSlideStillSlides) {
  // A handbrake turn on open ground that runs the car down to walking pace: nothing is
  // touched, so the slide counts to its end.
  build("Road");
  accelerate();
  vehicle->set_controls(0, 1, true);
  bool slowSlide = false;
  for (int i = 0; i < 8 * 60 && !slowSlide; ++i) {
    h.step();
    slowSlide = feed()->sliding() && vehicle->speed_kmh() < DriftFeed::kPinnedKmh;
  }
  EXPECT_TRUE(slowSlide);
}

}  // namespace

namespace {

// The same scripted drive (4 s of throttle, a 2.5 s handbrake turn, then coasting until the
// drift is banked and saved) on the real vehicle, at a frame rate; returns "TotalScores".
int storedScoreOfADriveAt(double fps) {
  test::Harness h({.step = 1.0 / fps});
  drifttest::DriftPanel p;
  eng::Vehicle* vehicle = nullptr;
  h.load([&](eng::Scene& s) {
    p = drifttest::build_panel(s, [](DriftManager& dm) { dm.driftMode = DriftMode::Power; });
    p.feed->manager = nullptr;
    eng::Object& ground = s.create("Ground");
    ground.set_tag("Road");
    ground.transform().set_position({0, -0.5f, 0});
    ground.add_with<eng::Collider>([](eng::Collider& c) { c.size = {400, 1, 400}; });
    eng::Object& car = s.create("Car");
    car.transform().set_position({0, 1.2f, 0});
    car.add_with<eng::RigidBody>([](eng::RigidBody& rb) { rb.mass = 1200; });
    vehicle = &car.add<eng::Vehicle>();
    vehicle->player_controlled = false;
    car.add<DriftFeed>();
  });
  vehicle->set_controls(1, 0, false);
  h.run_seconds(5);  // to some 50 km/h
  vehicle->set_controls(0.3f, 1, true);
  h.run_seconds(2.5);
  vehicle->set_controls(0, 0, false);
  h.run_seconds(8);
  EXPECT_FALSE(p.dm->isDrifting) << fps;
  return h.store().get(keys::TotalScores);
}

TEST(DriftFeedRates, TheSameDriveScoresTheSameAt30And60And144Fps) {
  const int at60 = storedScoreOfADriveAt(60);
  // Without a real score at 60 fps the comparison below would hold for drives that earned nothing.
  ASSERT_GT(at60, 50);
  for (const double fps : {30.0, 144.0}) {
    const int score = storedScoreOfADriveAt(fps);
    // A tenth of leeway, since the simulated drive itself differs a little with the step: a score
    // of 200 allows 180 to 220.
    EXPECT_NEAR(score, at60, at60 * 0.1) << fps << " fps against " << at60 << " at 60 fps";
  }
}

}  // namespace
