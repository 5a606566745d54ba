/*
 * Plays checkpoint courses in a test scene and checks which checkpoints show, what the counter
 * reads and when the mission pays. play starts a mission of a type, 1 for Fire, 2 for Power and 3
 * for Sphere, and waits for the timer; touch then hands a checkpoint's trigger straight to the
 * car's behaviour. The order matters, as a touch outside a running mission does not count. One
 * test moves the car's body through the triggers under physics instead, and one builds a bare
 * scene with an empty course.
 */
#include "game/Checkpint_Manager.h"

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/store/store.h"
#include "game/GameController.h"
#include "game/PlayerVehicleBehavior.h"
#include "stored_keys/StoredKeys.h"
#include "tests/game/gameplay_fixture.h"

namespace {

using gameplay_test::build;
using gameplay_test::object;
using gameplay_test::shown;
using gameplay_test::text;

std::string cp(const std::string& level, int i) { return level + "/cp" + std::to_string(i); }
std::string look(test::Harness& h, const std::string& name) {
  return object(h, name).get<eng::MeshRenderer>()->materials.front().name;
}
eng::Animator& animator(test::Harness& h, const std::string& name) {
  return *object(h, name).get<eng::Animator>();
}

// Starts a mission of that type and waits for the timer.
void play(test::Harness& h, GameController& gc, int type) {
  gc.MissionType = type;
  gc.StartMissionClick();
  // A fatal assertion in a helper returns from the helper alone, so after a failed start the
  // calling test still runs on.
  ASSERT_TRUE(h.run_until([&] { return gc.isRunning; }, 10));
}

// The car drives through the named checkpoint's trigger.
void touch(test::Harness& h, const std::string& checkpoint) {
  // No physics step is involved: the trigger may belong to a checkpoint that is hidden or not due,
  // which is how the tests try touches out of order.
  object(h, "Car0").get<PlayerVehicleBehavior>()->on_trigger_enter(gameplay_test::trigger(h, checkpoint));
}

std::vector<bool> visibility(test::Harness& h, const std::string& level, int n) {
  std::vector<bool> out;
  for (int i = 0; i < n; ++i) out.push_back(object(h, cp(level, i)).active_self());
  return out;
}

TEST(Checkpint_Manager, PowerBoxCourseOpensWithTheFirstCheckpointAndAPreview) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  play(h, gc, 2);
  EXPECT_EQ(text(gc.TotalCheckText), "05");
  EXPECT_EQ(visibility(h, "Power0", 5), (std::vector<bool>{true, true, false, false, false}));
  EXPECT_EQ(look(h, cp("Power0", 0)), "active");
  EXPECT_TRUE(shown(h, cp("Power0", 0) + "/marker"));
  EXPECT_TRUE(animator(h, cp("Power0", 0)).enabled());
  EXPECT_EQ(animator(h, cp("Power0", 0)).current_state(), "Enable Anim");
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(look(h, cp("Power0", i)), "pre-active") << i;
    EXPECT_FALSE(object(h, cp("Power0", i) + "/marker").active_self()) << i;
    EXPECT_FALSE(animator(h, cp("Power0", i)).enabled()) << i;
    EXPECT_EQ(animator(h, cp("Power0", i)).current_state(), "Post Check color") << i;
  }
}

// Checkpoint 0 is due and 1 is its preview. Driving through 1 moves the due index from 0 to 1, not
// to 2, so checkpoint 1 stays visible and has to be driven through again.
TEST(Checkpint_Manager, ThePreviewCheckpointCountsAsTheDueOne) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  play(h, gc, 2);
  touch(h, cp("Power0", 1));
  auto* course = object(h, "Power0").get<Checkpint_Manager>();
  EXPECT_EQ(course->due_checkpoint(), 1);
  EXPECT_EQ(text(gc.GetCheckText), "01");
  EXPECT_EQ(visibility(h, "Power0", 5), (std::vector<bool>{false, true, false, false, false}));
  EXPECT_EQ(look(h, cp("Power0", 1)), "pre-active");
  EXPECT_EQ(h.count_plays("checkpoint"), 1u);
  EXPECT_TRUE(shown(h, "CheckFadePower"));
}

TEST(Checkpint_Manager, LastCheckpointCompletesWithTheCounterAtTheFullCount) {
  test::Harness h;
  // Starting from 0 makes the balance equal to the payout: 230 time bonus plus 89 mission reward
  // for level 0 gives 319.
  h.store().set(keys::TotalCoins, 0);
  GameController& gc = build(h, {.withAds = false});
  play(h, gc, 2);
  for (int i = 0; i < 4; ++i) touch(h, cp("Power0", i));
  EXPECT_EQ(text(gc.GetCheckText), "04");
  EXPECT_TRUE(gc.isRunning);
  touch(h, cp("Power0", 4));
  EXPECT_EQ(text(gc.GetCheckText), "05");  // 05/05 at MISSION COMPLETE, not one short
  EXPECT_FALSE(gc.isRunning);
  EXPECT_TRUE(shown(h, "CompleteNotice"));
  EXPECT_EQ(h.store().get(keys::TotalCoins), 319);
  EXPECT_EQ(visibility(h, "Power0", 5), (std::vector<bool>(5, false)));
  // A finished course pays once, even if a checkpoint is still touched.
  touch(h, cp("Power0", 4));
  EXPECT_EQ(h.store().get(keys::TotalCoins), 319);
  EXPECT_EQ(h.count_plays("checkpoint"), 5u);
}

// Unlike the Power course, this one shows no preview: one checkpoint is visible at a time, and the
// first keeps the material it has in the scene.
TEST(Checkpint_Manager, PlainCourseKeepsTheScenesVisibilityAndShowsEachNext) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  play(h, gc, 3);
  EXPECT_EQ(visibility(h, "Sphere0", 3), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(look(h, cp("Sphere0", 0)), "scene");
  touch(h, cp("Sphere0", 0));
  EXPECT_EQ(visibility(h, "Sphere0", 3), (std::vector<bool>{false, true, false}));
  touch(h, cp("Sphere0", 1));
  EXPECT_EQ(visibility(h, "Sphere0", 3), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(text(gc.GetCheckText), "02");
  touch(h, cp("Sphere0", 2));
  EXPECT_TRUE(shown(h, "CompleteNotice"));
}

TEST(Checkpint_Manager, ALevelLeftAndStartedAgainRebuildsItsCourse) {
  for (int type : {2, 3}) {
    const std::string level = type == 2 ? "Power0" : "Sphere0";
    const int n = type == 2 ? 5 : 3;
    test::Harness h;
    GameController& gc = build(h, {.withAds = false});
    play(h, gc, type);
    // The opening pattern is kept as the reference for the second start, so the same check serves
    // both courses, with and without a preview.
    const std::vector<bool> opening = visibility(h, level, n);
    touch(h, cp(level, 0));
    touch(h, cp(level, 1));
    gc.CallMissionFail();
    h.run_seconds(3.1);
    gc.LeaveLevelBtn();
    EXPECT_FALSE(shown(h, level)) << type;
    // In free roam a checkpoint left in the world means nothing.
    touch(h, cp(level, 2));
    // Touches on 0 and 1 moved the due index to 2; the touch in free roam leaves it there and
    // plays no sound.
    EXPECT_EQ(object(h, level).get<Checkpint_Manager>()->due_checkpoint(), 2) << type;
    EXPECT_EQ(h.count_plays("checkpoint"), 2u) << type;

    play(h, gc, type);
    auto* course = object(h, level).get<Checkpint_Manager>();
    EXPECT_EQ(course->due_checkpoint(), 0) << type;
    EXPECT_EQ(visibility(h, level, n), opening) << type;
    EXPECT_EQ(text(gc.GetCheckText), "00") << type;
    EXPECT_EQ(text(gc.TotalCheckText), type == 2 ? "05" : "03") << type;
    // A rebuild must replace the list; adding to it would leave 10 entries for the Power course
    // instead of 5.
    EXPECT_EQ(course->Checkpoint.size(), static_cast<std::size_t>(n)) << type;
    for (int i = 0; i < n; ++i) touch(h, cp(level, i));
    EXPECT_TRUE(course->complete()) << type;
  }
}

TEST(Checkpint_Manager, DrivingThroughTheCourseWithRealPhysicsCompletesTheMission) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  play(h, gc, 1);
  auto* body = object(h, "Car0").get<eng::RigidBody>();
  for (int i = 0; i < 2; ++i) {
    body->teleport(object(h, cp("Fire0", i)).transform().position(), eng::Quat(1, 0, 0, 0));
    // The contact is found by the physics step, so the car needs a few frames inside the trigger
    // before it is moved on.
    h.step(3);
  }
  EXPECT_EQ(text(gc.GetCheckText), "02");
  EXPECT_FALSE(gc.isRunning);
  EXPECT_TRUE(shown(h, "CompleteNotice"));
  EXPECT_EQ(h.count_plays("checkpoint"), 2u);
  EXPECT_EQ(h.store().get(keys::TotalCoins), 319);
}

TEST(Checkpint_Manager, EmptyCourseReportsZeroAndIgnoresContacts) {
  test::Harness h;
  GameController* gc = nullptr;
  Checkpint_Manager* course = nullptr;
  h.load([&](eng::Scene& s) {
    gc = &s.create("gc").add<GameController>();
    gc->TotalCheckText = s.create("total").add<eng::Text>();
    course = &s.create("course").add<Checkpint_Manager>();
    course->isPowerBoxMode = true;
  });
  h.step();
  EXPECT_EQ(text(gc->TotalCheckText), "00");
  // Called with no checkpoint to advance to, this must not read past the empty list, and zero of
  // zero does not count as a finished course.
  course->GetCheckpoint();
  EXPECT_FALSE(course->complete());
}

}  // namespace

namespace {

TEST(Checkpint_Manager, ANewCourseStartsItsProgressLabelAtZero) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  // What a finished mission of another type left on the label.
  gc.GetCheckText->set_text("03");
  play(h, gc, 2);
  EXPECT_EQ(text(gc.GetCheckText), "00");
  EXPECT_EQ(text(gc.TotalCheckText), "05");
}

}  // namespace
