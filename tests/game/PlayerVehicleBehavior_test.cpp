/*
 * Checks what the car does on entering and leaving triggers. Most tests call the trigger handlers
 * directly on Car0, and the last one moves the body so that physics makes the calls. Results are
 * read from the controller, the stored values, the car's drag and which objects are shown. Each
 * case builds a fresh harness, so nothing carries over from one zone or label to the next.
 */
#include "game/PlayerVehicleBehavior.h"

#include <gtest/gtest.h>

#include "engine/store/store.h"
#include "game/Checkpint_Manager.h"
#include "game/GameController.h"
#include "stored_keys/StoredKeys.h"
#include "tests/game/gameplay_fixture.h"

namespace {

using gameplay_test::build;
using gameplay_test::object;
using gameplay_test::shown;
using gameplay_test::text;
using gameplay_test::trigger;

PlayerVehicleBehavior& car0(test::Harness& h) { return *object(h, "Car0").get<PlayerVehicleBehavior>(); }
float drag(test::Harness& h) { return object(h, "Car0").get<eng::RigidBody>()->linear_drag(); }

TEST(PlayerVehicleBehavior, MissionZonesSetTheTypeShowThePanelAndSlowTheCar) {
  struct Case {
    const char* zone;
    int type;
    const char* panel;
    float drag;
  };
  for (const Case& c :
       {Case{"FireZone", 1, "LevelInfoFire", 0.5f}, Case{"PowerZone", 2, "LevelInfoPower", 1.0f},
        Case{"ShockZone", 3, "LevelInfoSphere", 0.5f}}) {
    test::Harness h;
    GameController& gc = build(h, {.withAds = false});
    car0(h).on_trigger_enter(trigger(h, c.zone));
    EXPECT_EQ(gc.MissionType, c.type) << c.zone;
    EXPECT_TRUE(shown(h, c.panel)) << c.zone;
    EXPECT_FLOAT_EQ(drag(h), c.drag) << c.zone;
    // The button has to be visible before the exit, or the check that leaving hides it would pass
    // without proving anything.
    ASSERT_TRUE(shown(h, "StartMissionBtn"));
    car0(h).on_trigger_exit(trigger(h, c.zone));
    EXPECT_FALSE(shown(h, "StartMissionBtn")) << c.zone;
    EXPECT_FLOAT_EQ(drag(h), 0.01f) << c.zone;
    // Leaving undoes only the drag and the button. The info panel and the mission type stay as the
    // zone set them.
    EXPECT_TRUE(shown(h, c.panel)) << c.zone;
    EXPECT_EQ(gc.MissionType, c.type) << c.zone;
  }
}

TEST(PlayerVehicleBehavior, LeavingAnyTriggerResetsTheDragButOnlyZonesHideTheStartButton) {
  for (const char* other : {"Gift", "Reward", "Fire0/cp0"}) {
    test::Harness h;
    build(h, {.withAds = false});
    // Starts from a drag other than 0.01, so the reset on exit can be seen without a matching
    // enter.
    object(h, "Car0").get<eng::RigidBody>()->set_linear_drag(1.5f);
    car0(h).on_trigger_exit(trigger(h, other));
    EXPECT_FLOAT_EQ(drag(h), 0.01f) << other;
    EXPECT_TRUE(shown(h, "StartMissionBtn")) << other;
  }
}

TEST(PlayerVehicleBehavior, GiftAddsFiftyToTheLabelOnly) {
  struct Case {
    const char* before;
    const char* after;
  };
  // A label that isn't wholly a number counts as zero: "12a" gives 50, not 62. A negative one is
  // still added to, so -20 becomes 30.
  for (const Case& c :
       {Case{"120", "170"}, Case{"", "50"}, Case{"abc", "50"}, Case{"12a", "50"}, Case{"-20", "30"}}) {
    test::Harness h;
    // A non-zero stored total shows that the gift changes the label and leaves the saved coins
    // alone.
    h.store().set(keys::TotalCoins, 7);
    GameController& gc = build(h, {.withAds = false});
    gc.InGameCoinsText->set_text(c.before);
    car0(h).on_trigger_enter(trigger(h, "Gift"));
    EXPECT_EQ(text(gc.InGameCoinsText), c.after) << '"' << c.before << '"';
    EXPECT_EQ(h.store().get(keys::TotalCoins), 7);
    for (const char* effect : {"CoinsFade", "CoinsParicles", "GetCoinsAnimObj"})
      EXPECT_TRUE(shown(h, effect)) << effect;
    // The gift is looked up only after a step, by which time its removal must have taken effect.
    h.step();
    EXPECT_EQ(h.scene().find_any("Gift"), nullptr);
  }
}

TEST(PlayerVehicleBehavior, RewardObjectOpensTheOfferAndBringsTheBreakCloser) {
  test::Harness h;
  // The pickup adds 15 to the stored timer, so 30 becomes 45.
  h.store().set(keys::ADTimer, 30);
  build(h, {.withAds = false});
  car0(h).on_trigger_enter(trigger(h, "Reward"));
  EXPECT_EQ(h.store().get(keys::ADTimer), 45);
  EXPECT_TRUE(shown(h, "RewardedADForCoinsPanel"));
  EXPECT_TRUE(shown(h, "CoinsFade"));
  EXPECT_FLOAT_EQ(drag(h), 1.5f);
  h.step();
  EXPECT_EQ(h.scene().find_any("Reward"), nullptr);
}

TEST(PlayerVehicleBehavior, FindsTheCourseAndControllerOneSecondAfterStarting) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  // The car should end up with the course that is active, here Fire2. Both references are still
  // empty after the first step and are filled once a further 1.02 seconds have run.
  object(h, "Fire2").set_active(true);
  h.step();
  EXPECT_FALSE(car0(h).CM);
  EXPECT_FALSE(car0(h).GC);
  h.run_seconds(1.02);
  EXPECT_EQ(car0(h).CM.get(), object(h, "Fire2").get<Checkpint_Manager>());
  EXPECT_EQ(car0(h).GC.get(), &gc);
}

TEST(PlayerVehicleBehavior, CheckpointWithoutACourseIsIgnored) {
  test::Harness h;
  build(h, {.withAds = false});
  // The fade object is assigned by hand, so it staying hidden comes from the missing course and
  // not from an empty field. No time has run, so the car hasn't looked up its course yet.
  car0(h).CheckFade = object(h, "CheckFadeFire");
  car0(h).on_trigger_enter(trigger(h, "Fire0/cp0"));
  EXPECT_FALSE(shown(h, "CheckFadeFire"));
  EXPECT_EQ(h.count_plays("checkpoint"), 0u);
}

TEST(PlayerVehicleBehavior, DrivingIntoAZoneThroughPhysics) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  h.step(3);
  auto* body = object(h, "Car0").get<eng::RigidBody>();
  const eng::Vec3 zone = object(h, "FireZone").transform().position();
  body->teleport(zone, eng::Quat(1, 0, 0, 0));
  // The overlap is reported by a later physics step, not by the teleport itself, so the test waits
  // up to one simulated second for it.
  ASSERT_TRUE(h.run_until([&] { return gc.MissionType == 1; }, 1));
  EXPECT_TRUE(shown(h, "LevelInfoFire"));
  EXPECT_FLOAT_EQ(body->linear_drag(), 0.5f);
  // Fifty units along z takes the body out of the zone, and the exit must then arrive through
  // physics as well.
  body->teleport(zone + eng::Vec3(0, 0, 50), eng::Quat(1, 0, 0, 0));
  ASSERT_TRUE(h.run_until([&] { return !shown(h, "StartMissionBtn"); }, 1));
  EXPECT_FLOAT_EQ(body->linear_drag(), 0.01f);
}

}  // namespace
