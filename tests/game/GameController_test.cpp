/*
 * Runs the mission controller through set-up in free roam, start, countdown, timer, outcome,
 * pause, leaving, ad breaks and the coin offer. Tests write the stored keys they need, call build
 * and then act through the controller's button handlers or clicks, reading results from visible
 * objects, labels, the store, the log and the time scale. Two clocks are at work: the loading,
 * countdown and ad-break count go by real seconds, while the mission timer and the outcome notices
 * go by game time, which a pause or a break slows or stops. startMission returns with the timer
 * started but not yet ticked, so the next step is the first running frame.
 */
#include "game/GameController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "ads/AdsScript.h"
#include "engine/audio/audio.h"
#include "engine/simulated/services.h"
#include "engine/store/store.h"
#include "engine/vehicle/vehicle.h"
#include "game/Checkpint_Manager.h"
#include "game/PlayerVehicleBehavior.h"
#include "stored_keys/StoredKeys.h"
#include "tests/game/gameplay_fixture.h"

namespace {

using gameplay_test::build;
using gameplay_test::object;
using gameplay_test::realNow;
using gameplay_test::SceneDef;
using gameplay_test::shown;
using gameplay_test::text;

// Drag tells the tests what state the car is in: 0.01 for normal driving, 1 after a mission's
// outcome and 1.5 while the coin offer is open.
float drag(test::Harness& h, std::string_view car) {
  return object(h, car).get<eng::RigidBody>()->linear_drag();
}

// Presses the start button and runs until the timer has started.
void startMission(test::Harness& h, GameController& gc, int missionType) {
  // The button carries no type, so the field must be set before the click. Ten seconds leave room
  // for the eight that loading and countdown take.
  gc.MissionType = missionType;
  ASSERT_TRUE(h.click("StartMissionBtn"));
  ASSERT_TRUE(h.run_until([&] { return gc.isRunning; }, 10));
}

// ---------------------------------------------------------------------------------------
// Set-up

TEST(GameControllerSetUp, PlacesTheSelectedCarAtARandomSpotAndShowsFreeRoam) {
  test::Harness h;
  h.store().set(keys::SelectedCar, 2);
  GameController& gc = build(h, {.withAds = false});
  EXPECT_TRUE(shown(h, "MissionObject"));
  EXPECT_FALSE(shown(h, "TimerObj"));
  EXPECT_FALSE(shown(h, "CheckObj"));
  EXPECT_FALSE(shown(h, "Car0"));
  EXPECT_FALSE(shown(h, "Car1"));
  ASSERT_TRUE(shown(h, "Car2"));
  ASSERT_GE(gc.RandomMissionNo, 0);
  ASSERT_LT(gc.RandomMissionNo, 9);
  const eng::Vec3 spawn = object(h, "Spawn" + std::to_string(gc.RandomMissionNo)).transform().position();
  const eng::Vec3 car = object(h, "Car2").transform().position();
  EXPECT_NEAR(car.x, spawn.x, 1e-4);
  EXPECT_NEAR(car.z, spawn.z, 1e-4);
  EXPECT_NEAR(object(h, "Car2").transform().euler().y, 45, 1e-3);
}

// Fixed seeds make the result repeatable. If the nine spots are equally likely, the chance that 60
// draws miss one of them is below one percent, so a spot that never comes up points to the range
// of the draw.
TEST(GameControllerSetUp, SpawnSpotsCoverAllNineAndNoMore) {
  std::set<int> seen;
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    test::Harness h({.seed = seed});
    seen.insert(build(h, {.withAds = false}).RandomMissionNo);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(GameControllerSetUp, StoredCarOutsideTheListDrivesCarZeroAndSaysSoOnce) {
  test::Harness h;
  h.store().set(keys::SelectedCar, 17);
  GameController& gc = build(h, {.withAds = false});
  EXPECT_TRUE(shown(h, "Car0"));
  EXPECT_EQ(gc.PlayerVehicle(), &object(h, "Car0"));
  gc.DefualtPlayerDrag();
  gc.LeaveMissionClick();
  // The calls above need the player's car again, yet the fallback is logged once. The stored 17 is
  // left alone, so falling back does not overwrite the player's choice.
  EXPECT_EQ(h.count_logged("Stored SelectedCar 17 is outside the 3 vehicles; driving vehicle 0"), 1u);
  EXPECT_EQ(h.store().get(keys::SelectedCar), 17);
}

// The player's car follows every write of "SelectedCar", whichever way the store is written.
TEST(GameControllerSetUp, ThePlayersCarFollowsEveryWriteOfTheSelectedCar) {
  // The rows share one store and run in order, so a row starts from what the one before it left:
  // adding -2 to the 2 written earlier gives 0 and Car0, and erasing everything reads as 0 as
  // well.
  test::Harness h;
  h.store().set(keys::SelectedCar, 1);
  GameController& gc = build(h, {.withAds = false});
  const struct {
    const char* write;
    std::function<void()> apply;
    const char* car;
  } writes[] = {
      {"set", [&] { h.store().set(keys::SelectedCar, 2); }, "Car2"},
      {"another key between", [&] { h.store().set(keys::ADTimer, 5); }, "Car2"},
      {"added to", [&] { h.store().add_saturating(keys::SelectedCar, -2); }, "Car0"},
      {"set again", [&] { h.store().set(keys::SelectedCar, 1); }, "Car1"},
      {"in a batch",
       [&] {
         eng::Store::Batch batch(h.store());
         h.store().set(keys::SelectedCar, 2);
       },
       "Car2"},
      {"everything erased", [&] { h.store().erase_all(); }, "Car0"},
  };
  EXPECT_EQ(gc.PlayerVehicle(), &object(h, "Car1"));
  for (const auto& w : writes) {
    w.apply();
    EXPECT_EQ(gc.PlayerVehicle(), &object(h, w.car)) << w.write;
    // The second question catches an answer that is right just after a write but not when it is
    // kept and reused.
    EXPECT_EQ(gc.PlayerVehicle(), &object(h, w.car)) << w.write << ", asked again";
  }
}

// ---------------------------------------------------------------------------------------
// Mission start

TEST(GameControllerStart, SetsUpTheStoredLevelOfTheZonesType) {
  test::Harness h;
  h.store().set(keys::FireLevelNo, 3);
  GameController& gc = build(h, {.withAds = false});
  startMission(h, gc, 1);
  EXPECT_EQ(gc.LevelNo, 3);
  EXPECT_TRUE(shown(h, "Fire3"));
  for (int i : {0, 1, 2, 4, 8}) EXPECT_FALSE(shown(h, "Fire" + std::to_string(i))) << i;
  EXPECT_FALSE(shown(h, "MissionObject"));
  EXPECT_TRUE(shown(h, "TimerObj"));
  EXPECT_TRUE(shown(h, "CheckObj"));
  EXPECT_TRUE(shown(h, "AllControls"));
  EXPECT_EQ(text(gc.TotalCheckText), "02");
  const eng::Vec3 start = object(h, "FirePos3").transform().position();
  EXPECT_NEAR(object(h, "Car0").transform().position().x, start.x, 1e-3);
  EXPECT_NEAR(object(h, "Car0").transform().euler().y, 90, 1e-3);
  auto* behavior = object(h, "Car0").get<PlayerVehicleBehavior>();
  // Starting a level also wires the car to it: the behaviour must point at this type's flash and
  // this level's course, or touches would be counted against another one.
  EXPECT_EQ(behavior->CheckFade.get(), &object(h, "CheckFadeFire"));
  EXPECT_EQ(behavior->CM.get(), object(h, "Fire3").get<Checkpint_Manager>());
  EXPECT_FLOAT_EQ(drag(h, "Car0"), 0.01f);
}

TEST(GameControllerStart, TypeRowsPickTheirLevelsAndFlashes) {
  struct Case {
    int type;
    const char* level;
    const char* fade;
    const char* total;
  };
  for (const Case& c : {Case{1, "Fire0", "CheckFadeFire", "02"}, Case{2, "Power0", "CheckFadePower", "05"},
                        Case{3, "Sphere0", "CheckFadeSphere", "03"}}) {
    test::Harness h;
    GameController& gc = build(h, {.withAds = false});
    startMission(h, gc, c.type);
    EXPECT_TRUE(shown(h, c.level)) << c.type;
    EXPECT_EQ(object(h, "Car0").get<PlayerVehicleBehavior>()->CheckFade.get(), &object(h, c.fade)) << c.type;
    EXPECT_EQ(text(gc.TotalCheckText), c.total) << c.type;
  }
}

// The loading picture covers at least the first three seconds, then the counters follow a second
// apart until the timer starts at eight: 4.5 falls in Counter1, 5.5 in Counter2, 6.5 in Counter3
// and 7.5 in GO.
TEST(GameControllerStart, CountdownPicturesFollowEachOtherInRealSeconds) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  gc.MissionType = 1;
  const double t0 = realNow(h);
  gc.StartMissionClick();
  EXPECT_EQ(h.count_plays("click"), 1u);
  struct Probe {
    double at;
    const char* shownObject;
  };
  for (const Probe& p :
       {Probe{1.0, "MissionActiveLoading"}, Probe{3.0, "MissionActiveLoading"}, Probe{4.5, "Counter1"},
        Probe{5.5, "Counter2"}, Probe{6.5, "Counter3"}, Probe{7.5, "CounterGo"}}) {
    // Waiting for absolute times from t0 keeps the rounding to whole frames from adding up over
    // the probes.
    h.run_until([&] { return realNow(h) >= t0 + p.at; });
    for (const char* o : {"MissionActiveLoading", "Counter1", "Counter2", "Counter3", "CounterGo"})
      EXPECT_EQ(shown(h, o), std::string(o) == p.shownObject) << o << " at " << p.at;
    EXPECT_FALSE(shown(h, "AllControls")) << p.at;
  }
}

TEST(GameControllerStart, EightRealSecondsFromTheButtonToTheTimerWhateverTheTimeScale) {
  // At scale 0 game time does not move at all, so a countdown that waited in game seconds would
  // never reach START and the run would stop at the ten-second limit.
  for (float scale : {1.0f, 0.0001f, 0.0f}) {
    test::Harness h;
    GameController& gc = build(h, {.withAds = false});
    h.step();
    h.game().clock().set_time_scale(scale);
    gc.MissionType = 1;
    const double pressed = realNow(h);
    ASSERT_TRUE(h.click("StartMissionBtn"));
    ASSERT_TRUE(h.run_until([&] { return h.logged("START"); }, 10));
    // The allowed window is one frame wide, because a wait can end only on a frame: with 1/60 s
    // steps, from 8.0 up to about 8.017 s.
    EXPECT_GE(realNow(h) - pressed, 8.0) << scale;
    EXPECT_LT(realNow(h) - pressed, 8.0 + h.step_seconds()) << scale;
  }
}

// ---------------------------------------------------------------------------------------
// Timer

TEST(GameControllerTimer, FirstRunningFrameOfANinetySecondLevelShowsOneTwentyNine) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  startMission(h, gc, 1);
  EXPECT_EQ(text(gc.TimerText), "01:30:00");  // the countdown shows the time allowed
  // One frame takes 1/60 s off: 90 - 0.0167 = 89.9833, cut to hundredths as 01:29:98.
  h.step();
  EXPECT_EQ(text(gc.TimerText), "01:29:98");
  h.run_seconds(30);
  EXPECT_EQ(text(gc.TimerText).substr(0, 5), "00:59");
}

TEST(GameControllerTimer, FloorsAtZeroThenTimesOutOnTheNextFrame) {
  test::Harness h;
  // The time allowed is shorter than one 1/60 s frame. The first step would give about -0.007,
  // which is floored to 0 with the timer still running; the step after finds 0 and fails the
  // mission.
  GameController& gc = build(h, {.fireTime = 0.01f, .withAds = false});
  startMission(h, gc, 1);
  h.step();
  EXPECT_EQ(text(gc.TimerText), "00:00:00");
  EXPECT_FALSE(h.logged("Time has run out!"));
  EXPECT_TRUE(gc.isRunning);
  h.step();
  EXPECT_EQ(h.count_logged("Time has run out!"), 1u);
  EXPECT_FALSE(gc.isRunning);
  EXPECT_EQ(gc.timerTime, 0);
  EXPECT_TRUE(shown(h, "FailNotice"));
  EXPECT_FALSE(shown(h, "AllControls"));
  EXPECT_FLOAT_EQ(drag(h, "Car0"), 1.0f);
  h.run_seconds(3.1);
  EXPECT_FALSE(shown(h, "FailNotice"));
  EXPECT_TRUE(shown(h, "FailedPanel"));
  EXPECT_EQ(h.count_logged("Time has run out!"), 1u);
}

TEST(GameControllerTimer, FormatsMinutesSecondsAndHundredths) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  // Worked rows: 125.5 - 0.0167 = 125.483 gives 02:05:48, and 9.07 becomes 9.053, shown as
  // 00:09:05. At 6000.5 the minutes grow to three digits instead of wrapping into hours.
  struct Case {
    float left;
    const char* shown;
  };
  // The label shows the time left after this frame's 1/60 s.
  for (const Case& c : {Case{125.5f, "02:05:48"}, Case{61.0f, "01:00:98"}, Case{9.07f, "00:09:05"},
                        Case{6000.5f, "100:00:48"}}) {
    gc.timerTime = c.left;
    gc.isRunning = true;
    h.step();
    EXPECT_EQ(text(gc.TimerText), c.shown) << c.left;
  }
}

TEST(GameControllerTimer, TimerStartWhileRunningChangesNothing) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  startMission(h, gc, 1);
  const float started = gc.startTime;
  h.run_seconds(1);
  gc.TimerStart();
  EXPECT_EQ(gc.startTime, started);
  EXPECT_EQ(h.count_logged("START"), 1u);
}

TEST(GameControllerTimer, StandsStillWhileTimeIsStopped) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  startMission(h, gc, 1);
  h.run_seconds(1);
  // Frames and real seconds go on at scale 0; it is the game time per frame that is zero, so the
  // label must not change over the five seconds.
  h.game().clock().set_time_scale(0);
  const std::string before = text(gc.TimerText);
  h.run_seconds(5);
  EXPECT_EQ(text(gc.TimerText), before);
}

// With type 0 no level is chosen and no time is allowed, but the loading and countdown still run.
// The timer starts at 0 and the first running frame already reports the time-out, unlike a short
// time that is first floored.
TEST(GameControllerTimer, StartWithoutAMissionTypeFailsAtOnce) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  startMission(h, gc, 0);
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(shown(h, "Fire" + std::to_string(i)));
  EXPECT_FALSE(shown(h, "TimerObj"));
  h.step();
  EXPECT_TRUE(h.logged("Time has run out!"));
}

TEST(GameControllerTimer, CheckpointLabelsHaveTwoDigitsAtLeast) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  for (auto [n, want] : {std::pair{0, "00"}, {5, "05"}, {9, "09"}, {10, "10"}, {12, "12"}, {123, "123"}}) {
    gc.StartTotalCheckInfo(n);
    gc.UpdateCheckInfo(n);
    EXPECT_EQ(text(gc.TotalCheckText), want);
    EXPECT_EQ(text(gc.GetCheckText), want);
  }
}

TEST(GameControllerStart, StoredLevelOutsideTheArraysPlaysLevelZeroAndSaysSo) {
  test::Harness h;
  h.store().set(keys::FireLevelNo, 12);
  GameController& gc = build(h, {.withAds = false});
  startMission(h, gc, 1);
  EXPECT_EQ(gc.LevelNo, 0);
  EXPECT_TRUE(shown(h, "Fire0"));
  // 90 s is the time level 0 allows, and no frame has ticked yet, so the exact value can be
  // compared. The fallback must apply to the level's time as well as to its object.
  EXPECT_EQ(gc.timerTime, 90);
  EXPECT_TRUE(h.logged("Stored FireLevelNo 12 is outside the 9 levels; playing level 0"));
  EXPECT_EQ(h.store().get(keys::FireLevelNo), 12);
}

// ---------------------------------------------------------------------------------------
// Outcome

TEST(GameControllerOutcome, RewardTableOverTheNineLevels) {
  // The rows follow from the level number: the time bonus is 230 x (level + 1) and the mission
  // reward 89 + 10 x level. Level 8 gives 2070 + 169 = 2239.
  struct Row {
    int timeBonus, missionReward, total;
  };
  const Row rows[9] = {{230, 89, 319},    {460, 99, 559},    {690, 109, 799},
                       {920, 119, 1039},  {1150, 129, 1279}, {1380, 139, 1519},
                       {1610, 149, 1759}, {1840, 159, 1999}, {2070, 169, 2239}};
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  for (int level = 0; level < 9; ++level) {
    // CalculateScore credits the store, so balance and drift points are set anew for each level;
    // otherwise the earlier payouts would be in the sum.
    h.store().set(keys::TotalCoins, 1000);
    h.store().set(keys::TotalScores, 0);
    gc.LevelNo = level;
    gc.CalculateScore();
    EXPECT_EQ(text(gc.TimeLeftText), std::to_string(rows[level].timeBonus)) << level;
    EXPECT_EQ(text(gc.MissionRewardText), std::to_string(rows[level].missionReward)) << level;
    EXPECT_EQ(text(gc.CheckpointRewardText), "0") << level;
    EXPECT_EQ(text(gc.TotalText), std::to_string(rows[level].total)) << level;
    EXPECT_EQ(h.store().get(keys::TotalCoins), 1000 + rows[level].total) << level;
  }
}

TEST(GameControllerOutcome, DriftPointsArePaidWithTheRewardAndOnlyOnce) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  h.store().set(keys::TotalCoins, 500);
  // The total is 230 + 89 + 1234 = 1553. Paying sets the drift points back to 0, and that is what
  // keeps them from being paid twice.
  h.store().set(keys::TotalScores, 1234);
  gc.LevelNo = 0;
  gc.CalculateScore();
  EXPECT_EQ(text(gc.TimeLeftText), "230");
  EXPECT_EQ(text(gc.MissionRewardText), "89");
  EXPECT_EQ(text(gc.CheckpointRewardText), "1234");
  EXPECT_EQ(text(gc.TotalText), "1553");  // what is credited, drift points included
  EXPECT_EQ(h.store().get(keys::TotalCoins), 500 + 1553);
  EXPECT_EQ(h.store().get(keys::TotalScores), 0);
  // A second completion in the same visit pays only what was drifted since.
  h.store().set(keys::TotalScores, 100);
  gc.CalculateScore();
  EXPECT_EQ(text(gc.CheckpointRewardText), "100");
  EXPECT_EQ(text(gc.TotalText), "419");
  EXPECT_EQ(h.store().get(keys::TotalCoins), 500 + 1553 + 419);
}

TEST(GameControllerOutcome, CoinBalanceSaturatesAtTheThirtyTwoBitLimit) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  // This is 647 below the largest 32-bit signed value. The payout of 2,000,002,239 would overflow
  // it, so the sum is held at 2,147,483,647, and the offer's 800 leave it there.
  h.store().set(keys::TotalCoins, 2'147'483'000);
  h.store().set(keys::TotalScores, 2'000'000'000);
  gc.LevelNo = 8;
  gc.CalculateScore();
  EXPECT_EQ(h.store().get(keys::TotalCoins), 2'147'483'647);
  gc.ShowAdsOnRewarded();
  EXPECT_EQ(h.store().get(keys::TotalCoins), 2'147'483'647);
}

TEST(GameControllerOutcome, CompletionShowsTheNoticeForThreeGameSecondsThenThePanel) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  startMission(h, gc, 1);
  h.run_seconds(2);
  const std::string timerShown = text(gc.TimerText);
  gc.CallMissionComplete();
  EXPECT_FALSE(gc.isRunning);
  EXPECT_TRUE(shown(h, "CompleteNotice"));
  EXPECT_FALSE(shown(h, "AllControls"));
  EXPECT_FLOAT_EQ(drag(h, "Car0"), 1.0f);
  // 2.9 and then 0.2 more seconds bracket the three-second notice: still up before, gone after,
  // with the panel in its place.
  h.run_seconds(2.9);
  EXPECT_FALSE(shown(h, "CompletePanel"));
  h.run_seconds(0.2);
  EXPECT_FALSE(shown(h, "CompleteNotice"));
  EXPECT_TRUE(shown(h, "CompletePanel"));
  // However long the player stays on the panel, the timer stays and no time-out follows.
  h.run_seconds(100);
  // The level allows 90 s and two were used, so a timer still running would have run out within
  // the 100 s.
  EXPECT_EQ(text(gc.TimerText), timerShown);
  EXPECT_FALSE(h.logged("Time has run out!"));
}

TEST(GameControllerOutcome, PauseStretchesTheCompletionNotice) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  gc.CallMissionComplete();
  // A pause sets the time scale to 0.0001, so ten real seconds are a thousandth of a game second
  // and the three-second notice has barely begun.
  gc.PGame();
  h.run_seconds(10);
  EXPECT_TRUE(shown(h, "CompleteNotice"));
  gc.RGame();
  h.run_seconds(3.1);
  EXPECT_TRUE(shown(h, "CompletePanel"));
}

TEST(GameControllerOutcome, ReviewPromptFromTheFifthCompletionOn) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  struct After {
    int appReview, reviewed;
    bool prompt;
  };
  // The counter goes up to 4 and stays there. The fifth completion finds it at 4, sets the second
  // key to 1 and shows the prompt, and the sixth shows it again because closing the panel does not
  // turn it off.
  const After expected[6] = {{1, 0, false}, {2, 0, false}, {3, 0, false},
                             {4, 0, false}, {4, 1, true},  {4, 1, true}};
  for (int i = 0; i < 6; ++i) {
    gc.CallMissionComplete();
    h.run_seconds(3.1);
    EXPECT_EQ(h.store().get(keys::AppReview), expected[i].appReview) << "completion " << i + 1;
    EXPECT_EQ(h.store().get(keys::IsReviwedPress), expected[i].reviewed) << "completion " << i + 1;
    EXPECT_EQ(shown(h, "UiAppReviewObject"), expected[i].prompt) << "completion " << i + 1;
    if (expected[i].prompt) {
      gc.AppReviewPanelClose();
      EXPECT_FALSE(shown(h, "UiAppReviewObject"));
      EXPECT_TRUE(shown(h, "CompletePanel"));
    }
    gc.LeaveLevelBtn();
  }
}

TEST(GameControllerOutcome, FailureShowsItsPanelAndStoresNothing) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  startMission(h, gc, 1);
  // Everything but the ad-break count, which ticks on by itself.
  auto storedNow = [&] {
    // auto makes a copy, so dropping the key here leaves the store itself untouched. Comparing the
    // whole remaining map also catches a key that a failure should not have added.
    auto all = h.store().all();
    all.erase(std::string(keys::ADTimer));
    return all;
  };
  const auto before = storedNow();
  gc.CallMissionFail();
  EXPECT_FALSE(gc.isRunning);
  EXPECT_TRUE(shown(h, "FailNotice"));
  EXPECT_FALSE(shown(h, "AllControls"));
  EXPECT_FLOAT_EQ(drag(h, "Car0"), 1.0f);
  h.run_seconds(3.1);
  EXPECT_TRUE(shown(h, "FailedPanel"));
  EXPECT_FALSE(shown(h, "FailNotice"));
  EXPECT_EQ(storedNow(), before);
}

TEST(GameControllerOutcome, NextLevelAdvancesTheTypesLevelAndStartsIt) {
  // The nine levels form a ring: 7 goes to 8, and 8 goes back to 0. The new number is stored first
  // and the start then reads it, so LevelNo must match the stored value.
  struct Case {
    int type;
    std::string_view key;
    int from, to;
    const char* level;  // the level object shown afterwards, or nullptr
  };
  for (const Case& c :
       {Case{1, keys::FireLevelNo, 7, 8, "Fire8"}, Case{1, keys::FireLevelNo, 8, 0, "Fire0"},
        Case{2, keys::PowerLevelNo, 8, 0, "Power0"}, Case{3, keys::SphereLevelNo, 0, 1, nullptr}}) {
    test::Harness h;
    h.store().set(c.key, c.from);
    GameController& gc = build(h, {.withAds = false});
    gc.MissionType = c.type;
    // The label and the panel are put in the state a finished mission leaves, without playing one;
    // with 00 on the label beforehand, the reset could not be seen.
    gc.UpdateCheckInfo(1);
    object(h, "CompletePanel").set_active(true);
    gc.NextLevelClick();
    EXPECT_EQ(h.store().get(c.key), c.to) << c.type << " from " << c.from;
    EXPECT_FALSE(shown(h, "CompletePanel"));
    EXPECT_EQ(text(gc.GetCheckText), "00");
    EXPECT_EQ(h.count_plays("click"), 1u);
    ASSERT_TRUE(h.run_until([&] { return h.logged("START"); }, 10));
    if (c.level) {
      EXPECT_TRUE(shown(h, c.level)) << c.level;
      EXPECT_EQ(gc.LevelNo, c.to);
    }
  }
}

TEST(GameControllerOutcome, NextLevelWithoutAMissionTypeStoresNothing) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  gc.NextLevelClick();
  for (auto key : {keys::FireLevelNo, keys::PowerLevelNo, keys::SphereLevelNo})
    EXPECT_EQ(h.store().get(key), 0);
}

// ---------------------------------------------------------------------------------------
// Pause, resume and leaving

TEST(GameControllerPause, PauseAndResume) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  gc.PGame();
  EXPECT_TRUE(h.logged("paused"));
  // Pausing slows time to 0.0001 rather than stopping it; the ad-break tests use the same figure
  // to tell a pause from a break, which sets 0.
  EXPECT_FLOAT_EQ(h.game().clock().time_scale(), 0.0001f);
  EXPECT_TRUE(shown(h, "uiPause"));
  EXPECT_FALSE(shown(h, "AllControls"));
  EXPECT_EQ(h.game().audio().volume(), 0);
  gc.RGame();
  EXPECT_TRUE(h.logged("Resumed"));
  EXPECT_FLOAT_EQ(h.game().clock().time_scale(), 1);
  EXPECT_FALSE(shown(h, "uiPause"));
  EXPECT_TRUE(shown(h, "AllControls"));
  EXPECT_EQ(h.game().audio().volume(), 1);
}

TEST(GameControllerPause, ResumeReplayAndHomeRestoreVolumeOnlyWhenSoundIsOn) {
  // In both keys 0 means sound on, and one of them at 1 is enough to keep the volume at 0 when the
  // game goes on.
  struct Case {
    int sound, soundCheck;
    float volume;
  };
  for (const Case& c : {Case{0, 0, 1}, Case{1, 0, 0}, Case{0, 1, 0}}) {
    for (int action = 0; action < 3; ++action) {
      test::Harness h;
      // Replay is expected to ask for scene 2 and Home for scene 1, which are Gameplay and
      // Menu_scene counted from 0 in this order, so the order of the three lines matters.
      h.game().add_scene("Boot", [](eng::Scene&) {});
      h.game().add_scene("Menu_scene", [](eng::Scene&) {});
      h.game().add_scene("Gameplay", [](eng::Scene&) {});
      h.store().set(keys::Sound, c.sound);
      h.store().set(keys::SoundCheck, c.soundCheck);
      GameController& gc = build(h, {.withAds = false});
      gc.PGame();
      if (action == 0) gc.RGame();
      if (action == 1) gc.Replay();
      if (action == 2) gc.Home();
      EXPECT_EQ(h.game().audio().volume(), c.volume)
          << "Sound " << c.sound << " SoundCheck " << c.soundCheck << " action " << action;
      EXPECT_FLOAT_EQ(h.game().clock().time_scale(), 1);
      const std::optional<int> wantLoad = action == 1   ? std::optional<int>(2)
                                          : action == 2 ? std::optional<int>(1)
                                                        : std::nullopt;
      EXPECT_EQ(h.game().pending_load(), wantLoad);
    }
  }
}

TEST(GameControllerPause, SetControllerChoosesTheInputModeAndResumes) {
  struct Case {
    int c;
    eng::InputMode mode;
  };
  for (const Case& c : {Case{0, eng::InputMode::Buttons}, Case{1, eng::InputMode::SteeringWheel},
                        Case{2, eng::InputMode::Tilt}, Case{3, eng::InputMode::SteeringWheel}}) {
    test::Harness h;
    GameController& gc = build(h, {.withAds = false, .withVehicle = true});
    object(h, "Car0").get<eng::Vehicle>()->set_input_mode(1);
    gc.PGame();
    gc.SetController(c.c);
    EXPECT_EQ(object(h, "Car0").get<eng::Vehicle>()->input_mode(), c.mode) << c.c;
    EXPECT_FALSE(shown(h, "uiPause"));
    EXPECT_FLOAT_EQ(h.game().clock().time_scale(), 1);
  }
}

TEST(GameControllerPause, PauseDuringTheCountdownLetsItFinish) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  gc.MissionType = 1;
  gc.StartMissionClick();
  h.run_seconds(5);
  gc.PGame();
  // Five of the eight real seconds are over, so START comes within the next four although game
  // time almost stands still. The end of the countdown shows the controls again but leaves the
  // pause menu and its time scale as they are.
  ASSERT_TRUE(h.run_until([&] { return h.logged("START"); }, 4));
  EXPECT_TRUE(shown(h, "uiPause"));
  EXPECT_TRUE(shown(h, "AllControls"));
  EXPECT_FLOAT_EQ(h.game().clock().time_scale(), 0.0001f);
}

TEST(GameControllerLeave, LeaveMissionHidesThePanelsAndKeepsTheType) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  gc.MissionType = 2;
  object(h, "LevelInfoPower").set_active(true);
  object(h, "Car0").get<eng::RigidBody>()->set_linear_drag(1);
  gc.LeaveMissionClick();
  EXPECT_FALSE(shown(h, "LevelInfoPower"));
  EXPECT_FALSE(shown(h, "LevelInfoFire"));
  EXPECT_FALSE(shown(h, "LevelInfoSphere"));
  EXPECT_FLOAT_EQ(drag(h, "Car0"), 0.01f);
  EXPECT_EQ(gc.MissionType, 2);
  EXPECT_EQ(h.count_plays("click"), 1u);
}

TEST(GameControllerLeave, LeaveLevelReturnsToFreeRoamAndPutsTheLevelAway) {
  test::Harness h;
  h.store().set(keys::FireLevelNo, 4);
  GameController& gc = build(h, {.withAds = false});
  startMission(h, gc, 1);
  gc.CallMissionFail();
  h.run_seconds(3.1);
  gc.LeaveLevelBtn();
  EXPECT_FALSE(shown(h, "FailedPanel"));
  EXPECT_FALSE(shown(h, "CompletePanel"));
  EXPECT_TRUE(shown(h, "MissionObject"));
  EXPECT_FALSE(shown(h, "TimerObj"));
  EXPECT_FALSE(shown(h, "CheckObj"));
  EXPECT_TRUE(shown(h, "AllControls"));
  EXPECT_FALSE(shown(h, "Fire4"));
  EXPECT_EQ(gc.MissionType, 1);
  EXPECT_EQ(h.store().get(keys::FireLevelNo), 4);
  // The outcome's drag stays until the next trigger exit or ad break.
  EXPECT_FLOAT_EQ(drag(h, "Car0"), 1.0f);
  const eng::Vec3 spawn = object(h, "Spawn" + std::to_string(gc.RandomMissionNo)).transform().position();
  EXPECT_NEAR(object(h, "Car0").transform().position().z, spawn.z, 1e-3);
}

TEST(GameControllerLeave, ResetToMissionPosReturnsToASpotInRealTime) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  object(h, "CompletePanel").set_active(true);
  object(h, "AllControls").set_active(false);
  // With time stopped, the sequence can get past its wait only if it counts real seconds.
  h.game().clock().set_time_scale(0);
  gc.start_sequence("ResetToMissionPos", gc.ResetToMissionPos());
  // No step has run yet: the sequence does its first part, up to the wait, as soon as it is
  // started.
  EXPECT_FALSE(shown(h, "CompletePanel"));
  EXPECT_TRUE(shown(h, "MissionActiveLoading"));
  h.run_seconds(3.05);
  EXPECT_FALSE(shown(h, "MissionActiveLoading"));
  EXPECT_TRUE(shown(h, "AllControls"));
  const eng::Vec3 spawn = object(h, "Spawn" + std::to_string(gc.RandomMissionNo)).transform().position();
  EXPECT_NEAR(object(h, "Car0").transform().position().x, spawn.x, 1e-3);
}

// ---------------------------------------------------------------------------------------
// Driving follows the drive controls: keys through the input model, a player's car on a
// ground

eng::RigidBody& body(test::Harness& h) { return *object(h, "Car0").get<eng::RigidBody>(); }
float kmh(test::Harness& h) { return object(h, "Car0").get<eng::Vehicle>()->speed_kmh(); }

// The car put down inside (or short of) a checkpoint, facing along the course (+z).
void putCar(test::Harness& h, const std::string& checkpoint, float before = 0) {
  // before is the distance short of the checkpoint along +z: with the checkpoint at z = 50, a
  // value of 10 puts the car at z = 40.
  const eng::Vec3 at = object(h, checkpoint).transform().position() - eng::Vec3(0, 0, before);
  body(h).teleport(at, eng::Quat(1, 0, 0, 0));
  // Speed from earlier driving would carry the car on after the move, so it is cleared; the five
  // steps then let physics report a trigger the car stands in.
  body(h).set_velocity(eng::Vec3(0));
  h.step(5);
}

TEST(GameControllerDriving, ThrottleHeldThroughLoadingAndCountdownLeavesTheCarAtRestOnTheStart) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false, .drivable = true});
  h.run_seconds(0.5);
  h.input().press(eng::Key::W);
  h.run_seconds(1.5);
  // This proves the key reaches the car, so that standing still later means the start held it back
  // and not that the input was dead.
  ASSERT_GT(kmh(h), 10.f) << "W drives in free roam";
  startMission(h, gc, 1);
  const eng::Vec3 start = object(h, "FirePos0").transform().position();
  const eng::Vec3 at = object(h, "Car0").transform().position();
  EXPECT_LT(glm::length(eng::Vec2(at.x - start.x, at.z - start.z)), 0.1f);
  EXPECT_LT(kmh(h), 0.5f);
  // GO: the held key drives from here.
  h.run_seconds(1);
  EXPECT_GT(kmh(h), 10.f);
}

TEST(GameControllerDriving, TheLevelsStartPlacementStopsAMovingCar) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false, .drivable = true});
  gc.MissionType = 1;
  gc.StartMissionClick();
  // Still moving when the level is set up (pushed, rolling down a slope).
  h.run_until([&] { return realNow(h) >= 1.95; });
  // The push comes at 1.95 s, just before the level is set up, and the check at 2.1 s, just after.
  // At 30 m/s the car would cover about 4.5 m in between and still be rolling, so standing still
  // comes from the placement.
  body(h).set_velocity({0, 0, 30});
  body(h).set_angular_velocity({0, 2, 0});
  h.run_until([&] { return realNow(h) >= 2.1; });
  const eng::Vec3 v = body(h).velocity();
  EXPECT_LT(glm::length(eng::Vec2(v.x, v.z)), 0.1f);
  EXPECT_LT(glm::length(body(h).angular_velocity()), 0.05f);
}

TEST(GameControllerDriving, ACheckpointTouchedBeforeGoDoesNotCount) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false, .drivable = true});
  gc.MissionType = 1;
  gc.StartMissionClick();
  // By Counter1 the level is set up and its checkpoints can be entered, but isRunning is still
  // false. That is the gap in which a touch must be ignored.
  ASSERT_TRUE(h.run_until([&] { return shown(h, "Counter1"); }, 5));
  putCar(h, "Fire0/cp0");
  EXPECT_EQ(text(gc.GetCheckText), "00");
  EXPECT_EQ(object(h, "Fire0").get<Checkpint_Manager>()->due_checkpoint(), 0);
  EXPECT_EQ(h.count_plays("checkpoint"), 0u);
  EXPECT_FALSE(shown(h, "CheckFadeFire"));
  ASSERT_TRUE(h.run_until([&] { return gc.isRunning; }, 5));
  // Once the timer runs, the same checkpoint counts.
  putCar(h, "Fire0/cp0", 10);
  // The car was moved 10 m back first, so this is a fresh entry; a car that never left the trigger
  // would not enter it again.
  putCar(h, "Fire0/cp0");
  EXPECT_EQ(text(gc.GetCheckText), "01");
  EXPECT_EQ(h.count_plays("checkpoint"), 1u);
}

TEST(GameControllerDriving, ATimedOutMissionDrivenThroughItsLastCheckpointPaysNothing) {
  test::Harness h;
  h.store().set(keys::TotalCoins, 100);
  GameController& gc = build(h, {.fireTime = 3, .withAds = false, .drivable = true});
  startMission(h, gc, 1);
  putCar(h, "Fire0/cp0");
  ASSERT_EQ(text(gc.GetCheckText), "01");
  ASSERT_TRUE(h.run_until([&] { return h.logged("Time has run out!"); }, 4));
  // Full throttle at the last checkpoint, 5 m ahead: the hidden controls give nothing.
  putCar(h, "Fire0/cp1", 5);
  // The key is pressed with the car 5 m short of the checkpoint. Being within 0.1 m of this
  // position after three seconds shows that the held throttle did not drive it once the mission
  // had failed.
  const eng::Vec3 held = object(h, "Car0").transform().position();
  h.input().press(eng::Key::W);
  h.run_seconds(3);
  EXPECT_LT(glm::distance(held, object(h, "Car0").transform().position()), 0.1f);
  // Carried through it anyway, or completed by a scene control: still a failure.
  putCar(h, "Fire0/cp1");
  // Both ways to a late success are tried, the trigger and a direct call. The failure has to win
  // over both, or the player would be paid for a lost mission.
  gc.CallMissionComplete();
  h.run_seconds(3.5);
  EXPECT_EQ(text(gc.GetCheckText), "01");
  EXPECT_TRUE(shown(h, "FailedPanel"));
  EXPECT_FALSE(shown(h, "CompleteNotice"));
  EXPECT_FALSE(shown(h, "CompletePanel"));
  EXPECT_EQ(h.store().get(keys::TotalCoins), 100);
  EXPECT_EQ(h.store().get(keys::AppReview), 0);
  EXPECT_EQ(text(gc.TotalText), "");
  // The next attempt can be completed again.
  gc.LeaveLevelBtn();
  // The failed state belongs to one attempt, and a new start clears it. Two placements of five
  // frames each take about 0.17 s, well inside the three seconds allowed.
  startMission(h, gc, 1);
  putCar(h, "Fire0/cp0");
  putCar(h, "Fire0/cp1");
  EXPECT_TRUE(shown(h, "CompleteNotice"));
  EXPECT_EQ(h.store().get(keys::TotalCoins), 100 + 319);
}

// ---------------------------------------------------------------------------------------
// Figures the player reads

TEST(GameControllerHud, CoinLabelCountsTheGiftsAloneWhileCreditsGoToTheStore) {
  test::Harness h;
  h.store().set(keys::TotalCoins, 1000);
  GameController& gc = build(h, {.withAds = false});
  auto* behavior = object(h, "Car0").get<PlayerVehicleBehavior>();
  behavior->on_trigger_enter(gameplay_test::trigger(h, "Gift"));
  ASSERT_EQ(text(gc.InGameCoinsText), "50");
  h.store().set(keys::TotalScores, 30);
  gc.LevelNo = 0;
  gc.CalculateScore();
  EXPECT_EQ(text(gc.TotalText), "349");  // what is credited
  // The offer credits 800 to the store. The balance is then 1000 + 349 + 800 = 2149, where 349 is
  // 230 + 89 + 30 drift points.
  gc.ShowAdsOnRewarded();
  EXPECT_EQ(text(gc.InGameCoinsText), "50") << "a mission's credit and the offer's 800 are not gifts";
  EXPECT_EQ(h.store().get(keys::TotalCoins), 1000 + 349 + 800) << "and the gifts are not stored";
  behavior->GetCoinCollection();
  EXPECT_EQ(text(gc.InGameCoinsText), "100");
}

TEST(GameControllerHud, TheNextLevelsCountdownShowsItsOwnTimeNotTheLastRuns) {
  test::Harness h;
  GameController& gc = build(h, {.withAds = false});
  startMission(h, gc, 1);
  h.run_seconds(20);
  ASSERT_EQ(text(gc.TimerText).substr(0, 5), "01:09");
  gc.CallMissionComplete();
  h.run_seconds(3.1);
  gc.NextLevelClick();
  ASSERT_TRUE(h.run_until([&] { return shown(h, "Counter1"); }, 5));
  EXPECT_EQ(text(gc.TimerText), "01:00:00");  // level 1 allows 60 s
  ASSERT_TRUE(h.run_until([&] { return gc.isRunning; }, 5));
  EXPECT_EQ(text(gc.TimerText), "01:00:00");
  h.step();
  EXPECT_EQ(text(gc.TimerText), "00:59:98");
}

TEST(GameControllerHud, FromTheButtonToTheFirstTickTimerAndCountShowNothingOrTheNewLevels) {
  // Every frame of the loading and the countdown, whichever way the mission was started:
  // the timer is hidden or reads the time the new level allows, the checkpoint count is
  // hidden or reads the new course's size; never the last run's figures.
  struct Case {
    const char* name;
    void (*restart)(test::Harness&, GameController&);
    const char* allowed;
    const char* total;
  };
  // Completing a mission does not move the stored level on, so starting again from free roam plays
  // level 0 with 90 s, while NEXT LEVEL plays level 1 with 60 s. The Power level allows 120 s and
  // has five checkpoints.
  const Case cases[] = {
      {"NEXT LEVEL", [](test::Harness&, GameController& gc) { gc.NextLevelClick(); }, "01:00:00", "02"},
      {"FREE ROAM, then START",
       [](test::Harness& h, GameController& gc) {
         gc.LeaveLevelBtn();
         h.step();
         ASSERT_TRUE(h.click("StartMissionBtn"));
       },
       "01:30:00", "02"},
      {"FREE ROAM, then START of a power mission (five checkpoints, not two)",
       [](test::Harness& h, GameController& gc) {
         gc.LeaveLevelBtn();
         h.step();
         gc.MissionType = 2;
         ASSERT_TRUE(h.click("StartMissionBtn"));
       },
       "02:00:00", "05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Harness h;
    GameController& gc = build(h, {.withAds = false});
    startMission(h, gc, 1);
    h.run_seconds(20);
    gc.CallMissionComplete();
    h.run_seconds(3.1);
    // The labels still carry the old run's figures at this point, and the timer is visible, so a
    // restart that changed them late would show.
    ASSERT_TRUE(shown(h, "TimerObj"));
    c.restart(h, gc);
    // The counters guard against an empty pass: if timer and count stayed hidden throughout, the
    // checks inside the loop would never run.
    int timerFrames = 0, countFrames = 0;
    // Start, drive, notice and second start take about 8 + 20 + 3 + 8 = 39 s, so the 60 s limit is
    // reached only if the timer fails to start.
    while (!gc.isRunning && realNow(h) < 60) {
      if (shown(h, "TimerObj")) {
        ++timerFrames;
        ASSERT_EQ(text(gc.TimerText), c.allowed) << "at " << realNow(h) << " s";
      }
      if (shown(h, "CheckObj")) {
        ++countFrames;
        ASSERT_EQ(text(gc.TotalCheckText), c.total) << "at " << realNow(h) << " s";
        ASSERT_EQ(text(gc.GetCheckText), "00") << "at " << realNow(h) << " s";
      }
      h.step();
    }
    EXPECT_TRUE(gc.isRunning);
    // The countdown shows both.
    EXPECT_GT(timerFrames, 0);
    EXPECT_GT(countFrames, 0);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Ad breaks

namespace adbreak {

bool interstitialShown(test::Harness& h) {
  for (const std::string& call : eng::primary_ads(h.game()).calls())
    if (call.rfind("interstitial show", 0) == 0) return true;
  return false;
}

bool anyBannerVisible(test::Harness& h) { return !eng::primary_ads(h.game()).visible_banners().empty(); }

}  // namespace adbreak

TEST(GameControllerAdBreak, StoredCountOf39GivesABreakAfterOneRealSecond) {
  test::Harness h;
  // The count goes up once a real second and the break comes at 40, so 39 leaves one second to
  // wait.
  h.store().set(keys::ADTimer, 39);
  GameController& gc = build(h);
  EXPECT_EQ(h.store().get(keys::BannerPos), 1);  // the small banner asked for at creation
  ASSERT_TRUE(h.run_until([&] { return h.logged("ADTimerTimeResetAndCallToAd"); }, 2));
  const double breakStart = realNow(h);
  EXPECT_GE(breakStart, 1.0);
  EXPECT_LT(breakStart, 1.0 + h.step_seconds());
  EXPECT_EQ(h.store().get(keys::ADTimer), 0);
  EXPECT_EQ(text(gc.AdtimerText), "0");
  EXPECT_EQ(h.game().clock().time_scale(), 0);
  EXPECT_TRUE(shown(h, "LoadingForAd"));
  EXPECT_FALSE(adbreak::anyBannerVisible(h));

  // The loading picture stands for three seconds before the ad, so 2.9 and 3.1 bracket the
  // request.
  h.run_until([&] { return realNow(h) >= breakStart + 2.9; });
  EXPECT_FALSE(adbreak::interstitialShown(h));
  h.run_until([&] { return realNow(h) >= breakStart + 3.1; });
  EXPECT_TRUE(adbreak::interstitialShown(h));
  EXPECT_TRUE(shown(h, "LoadingForAd"));
  EXPECT_EQ(h.game().clock().time_scale(), 0);

  object(h, "Car0").get<eng::RigidBody>()->set_linear_drag(1.5f);
  // The ad holds the game while it is up (5 s headless): the break's own 1.5 s wait passes
  // behind it, so the break ends as the ad closes.
  h.run_until([&] { return realNow(h) >= breakStart + 7.9; });
  // The ad went up at 3 s and stays for 5, so at 7.9 s it still covers the game, although 3 + 1.5
  // = 4.5 s have long passed.
  EXPECT_TRUE(eng::ad_overlay(h.game()).showing());
  EXPECT_TRUE(shown(h, "LoadingForAd"));
  EXPECT_EQ(h.game().clock().time_scale(), 0);
  ASSERT_TRUE(h.run_until([&] { return !eng::ad_overlay(h.game()).showing(); }, 1));
  h.step();
  EXPECT_FALSE(shown(h, "LoadingForAd"));
  EXPECT_EQ(h.game().clock().time_scale(), 1);
  EXPECT_FLOAT_EQ(drag(h, "Car0"), 0.01f);
  EXPECT_TRUE(adbreak::anyBannerVisible(h));
  // The count starts again from 0.
  h.run_seconds(1.05);
  EXPECT_EQ(h.store().get(keys::ADTimer), 1);
  EXPECT_EQ(text(gc.AdtimerText), "1");
  EXPECT_EQ(h.count_logged("ADTimerTimeResetAndCallToAd"), 1u);
}

TEST(GameControllerAdBreak, CountsEveryRealSecondIntoTheStoreAndTheLabel) {
  test::Harness h;
  // 25 plus the three full seconds in 3.01 gives 28, and two more under the pause give 30, still
  // short of the 40 that brings a break.
  h.store().set(keys::ADTimer, 25);
  GameController& gc = build(h, {.withAds = false});
  h.run_seconds(3.01);
  EXPECT_EQ(h.store().get(keys::ADTimer), 28);
  EXPECT_EQ(text(gc.AdtimerText), "28");
  // Real seconds: a pause does not slow the count.
  gc.PGame();
  h.run_seconds(2);
  EXPECT_EQ(h.store().get(keys::ADTimer), 30);
}

TEST(GameControllerAdBreak, RewardPickupAtThirtyBringsTheBreakWithinASecond) {
  test::Harness h;
  h.store().set(keys::ADTimer, 29);
  build(h);
  ASSERT_TRUE(h.run_until([&] { return h.store().get(keys::ADTimer) == 30; }, 2));
  object(h, "Car0").get<PlayerVehicleBehavior>()->on_trigger_enter(gameplay_test::trigger(h, "Reward"));
  // The pickup adds 15 to the count: 30 + 15 = 45. The value 40 itself is skipped, so the next
  // tick must test for at least 40 and not for exactly 40.
  EXPECT_EQ(h.store().get(keys::ADTimer), 45);
  const double pickup = realNow(h);
  ASSERT_TRUE(h.run_until([&] { return h.logged("ADTimerTimeResetAndCallToAd"); }, 1.0 + h.step_seconds()));
  EXPECT_LE(realNow(h) - pickup, 1.0 + h.step_seconds());
  EXPECT_EQ(h.store().get(keys::ADTimer), 0);
  EXPECT_EQ(h.game().clock().time_scale(), 0);
}

TEST(GameControllerAdBreak, WithoutAConnectionOrAnAdManagerTheCountJustResets) {
  for (bool withAds : {true, false}) {
    test::Harness h;
    build(h, {.withAds = withAds, .offline = true});
    // run_until is used the other way round here: it watches for a disturbance, and false after
    // 40.5 s means none came. The span takes in the count's reset at 40 s.
    const bool disturbed =
        h.run_until([&] { return shown(h, "LoadingForAd") || h.game().clock().time_scale() != 1; }, 40.5);
    EXPECT_FALSE(disturbed) << withAds;
    EXPECT_EQ(h.count_logged("ADTimerTimeResetAndCallToAd"), 1u) << withAds;
    EXPECT_EQ(h.store().get(keys::ADTimer), 0) << withAds;
    h.run_seconds(40);
    EXPECT_EQ(h.count_logged("ADTimerTimeResetAndCallToAd"), 2u) << withAds;
  }
}

TEST(GameControllerAdBreak, AdsSwitchedOffStillStopTimeForTheBreakButShowNothing) {
  test::Harness h;
  h.store().set(keys::ADSUNLOCK, 1);
  h.store().set(keys::BannerPos, 1);
  h.store().set(keys::ADTimer, 39);
  build(h);
  ASSERT_TRUE(h.run_until([&] { return h.logged("ADTimerTimeResetAndCallToAd"); }, 2));
  const double breakStart = realNow(h);
  EXPECT_EQ(h.game().clock().time_scale(), 0);
  EXPECT_TRUE(shown(h, "LoadingForAd"));
  // With no ad to wait for, the break lasts its own 3 + 1.5 = 4.5 s: still on at 4.4 s, over one
  // frame after 4.5 s.
  h.run_until([&] { return realNow(h) >= breakStart + 4.4; });
  EXPECT_EQ(h.game().clock().time_scale(), 0);
  EXPECT_TRUE(shown(h, "LoadingForAd"));
  h.run_until([&] { return realNow(h) >= breakStart + 4.5 + h.step_seconds(); });
  EXPECT_EQ(h.game().clock().time_scale(), 1);
  EXPECT_FALSE(shown(h, "LoadingForAd"));
  EXPECT_FALSE(adbreak::interstitialShown(h));
  EXPECT_FALSE(adbreak::anyBannerVisible(h));
  EXPECT_FALSE(eng::ad_overlay(h.game()).showing());
}

TEST(GameControllerAdBreak, BreakFreezesTheMissionTimer) {
  test::Harness h;
  GameController& gc = build(h);
  startMission(h, gc, 1);
  h.run_seconds(1);
  // Writing 40 makes the next tick bring the break, in a second at most, so the mission is caught
  // with nearly all of its time left.
  h.store().set(keys::ADTimer, 40);
  ASSERT_TRUE(h.run_until([&] { return h.logged("ADTimerTimeResetAndCallToAd"); }, 1.1));
  h.step();
  const float left = gc.timerTime;
  const eng::Vec3 carAt = object(h, "Car0").transform().position();
  // Before the ad (the break's stopped time) and all the while it is up, the mission timer
  // and the car stand still, whatever happens to the time scale behind the ad.
  ASSERT_TRUE(h.run_until([&] { return eng::ad_overlay(h.game()).showing(); }, 3.1));
  // Setting the scale back to 1 behind the ad shows that the ad itself holds the game; if the
  // break's stopped time were the only hold, the timer would now run on.
  h.game().clock().set_time_scale(1);
  const double adUp = realNow(h);
  while (realNow(h) < adUp + 6) {
    h.step();
    // The frame that closes the ad runs the game again.
    if (!eng::ad_overlay(h.game()).showing()) break;
    ASSERT_EQ(gc.timerTime, left) << "at " << realNow(h) - adUp << " s into the ad";
  }
  EXPECT_FALSE(eng::ad_overlay(h.game()).showing());
  EXPECT_NEAR(realNow(h) - adUp, 5.0, 2 * h.step_seconds());
  EXPECT_EQ(object(h, "Car0").transform().position(), carAt);
  h.run_seconds(0.2);
  EXPECT_LT(gc.timerTime, left);
}

TEST(GameControllerAdBreak, BreakEndingDuringAPauseKeepsThePause) {
  for (bool offline : {false, true}) {
    test::Harness h;
    h.store().set(keys::ADTimer, 38);
    GameController& gc = build(h, {.offline = offline});
    h.step();
    gc.PGame();
    ASSERT_TRUE(h.run_until([&] { return h.logged("ADTimerTimeResetAndCallToAd"); }, 3)) << offline;
    // A break with an ad takes 3 + 5 = 8 s, so after 8.5 s it is over. It must go back to the
    // pause's scale and not to 1.
    h.run_seconds(8.5);
    EXPECT_FLOAT_EQ(h.game().clock().time_scale(), 0.0001f) << offline;
    EXPECT_TRUE(shown(h, "uiPause")) << offline;
    EXPECT_FALSE(shown(h, "LoadingForAd")) << offline;
    gc.RGame();
    EXPECT_FLOAT_EQ(h.game().clock().time_scale(), 1) << offline;
  }
}

// The primary network has nothing loaded, so the break's request goes to the secondary one,
// whose ad arrives long after the break: its end goes back to what the game is in then.
TEST(GameControllerAdBreak, AFallbackAdEndingLongAfterTheBreakKeepsThePause) {
  for (bool paused : {true, false}) {
    test::Harness h;
    h.store().set(keys::ADTimer, 39);
    GameController& gc = build(h, {.secondaryGameId = "1234567"});
    ASSERT_TRUE(AdsScript::instance);
    AdsScript::instance->interstitalAd.reset();  // read as not loaded
    // Eight seconds are longer than the break's own 4.5 s, so the break is over before the ad
    // comes and the two ends can be told apart.
    eng::secondary_ads(h.game()).simulation.latency = 8;
    ASSERT_TRUE(h.run_until([&] { return h.logged("ADTimerTimeResetAndCallToAd"); }, 2)) << paused;
    ASSERT_TRUE(h.run_until([&] { return !shown(h, "LoadingForAd"); }, 5)) << paused;
    EXPECT_FALSE(h.logged("OnVantorAdsShowStart")) << paused << ": the ad is still on its way";
    // The pause falls between the break's end and the ad's start, so the scale from before the
    // break would be the wrong one to return to.
    if (paused) gc.PGame();
    ASSERT_TRUE(h.run_until([&] { return h.logged("OnVantorAdsShowStart"); }, 10)) << paused;
    EXPECT_EQ(h.game().clock().time_scale(), 0) << paused;
    ASSERT_TRUE(h.run_until([&] { return h.logged("OnVantorAdsShowComplete COMPLETED"); }, 8)) << paused;
    EXPECT_FLOAT_EQ(h.game().clock().time_scale(), paused ? 0.0001f : 1.0f) << paused;
    EXPECT_EQ(shown(h, "uiPause"), paused);
    if (!paused) continue;
    h.run_seconds(2);
    EXPECT_FLOAT_EQ(h.game().clock().time_scale(), 0.0001f) << "nothing unpauses but RESUME";
    gc.RGame();
    EXPECT_FLOAT_EQ(h.game().clock().time_scale(), 1);
  }
}

// ---------------------------------------------------------------------------------------
// Coin offer

TEST(GameControllerCoinOffer, ClosingTheOfferEarlyCreditsNothing) {
  test::Harness h;
  h.store().set(keys::TotalCoins, 100);
  // At 10 no ad break is near, and the pickup's 15 make it 25. No seconds are run in this test, so
  // no tick adds to that.
  h.store().set(keys::ADTimer, 10);
  GameController& gc = build(h);
  object(h, "Car0").get<PlayerVehicleBehavior>()->on_trigger_enter(gameplay_test::trigger(h, "Reward"));
  EXPECT_TRUE(shown(h, "RewardedADForCoinsPanel"));
  EXPECT_FLOAT_EQ(drag(h, "Car0"), 1.5f);
  EXPECT_EQ(h.game().clock().time_scale(), 1);  // time keeps running during the offer
  // Closing hides the panel and restores the drag without a credit; the 800 coins come from
  // ShowAdsOnRewarded, which is not called here.
  gc.CloseRewardAdDummy();
  EXPECT_FALSE(shown(h, "RewardedADForCoinsPanel"));
  EXPECT_FLOAT_EQ(drag(h, "Car0"), 0.01f);
  EXPECT_EQ(h.game().clock().time_scale(), 1);
  EXPECT_EQ(h.store().get(keys::TotalCoins), 100);
  EXPECT_EQ(h.store().get(keys::ADTimer), 25);
}
