/*
 * Runs a DriftManager frame by frame in a test harness and checks what it scores, shows and
 * stores. Tests load a scene, write a slide flag and a speed into a scripted feed, step frames,
 * then read the manager, its widgets or the TotalScores key. Points gather in driftScore while
 * sliding, move into totalDriftScore when the drift is banked, and reach the store at a save made
 * every three seconds of game time. Loading has to come before stepping, and settings go in
 * through a callback while the scene is built. A second fixture puts a tagged collider under the
 * probe to test road detection.
 */
#include "drift/DriftManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/platform/launch_options.h"
#include "engine/store/store.h"
#include "stored_keys/StoredKeys.h"
#include "tests/drift/DriftTestScene.h"
#include "tests/support/harness.h"

namespace {

using drifttest::DriftPanel;

// Matched by equality against the fill colour, so a rounded decimal such as 0.92 in place of
// 235/255 would not match.
constexpr eng::Color kYellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};

// Labels failures in the mode loops. There is no default label, so compilers that check enum
// switches can point out a newly added mode; the trailing "?" covers a value outside the
// enumerators.
const char* modeName(DriftMode m) {
  switch (m) {
    case DriftMode::Normal:
      return "Normal";
    case DriftMode::Power:
      return "Power";
    case DriftMode::Delay:
      return "Delay";
    case DriftMode::DelayPower:
      return "DelayPower";
  }
  return "?";
}

// GoogleTest constructs a new fixture for each TEST_F, but not for each turn of a loop inside one.
// Tests that loop over independent cases therefore declare a local Harness and panel and leave h
// and p alone.
class DriftManagerTest : public ::testing::Test {
 protected:
  test::Harness h;
  // Filled in by the load callback, so its pointers are usable only after build() or a direct
  // h.load().
  DriftPanel p;

  // Hands configure to build_panel inside the load callback, so mode, drift time and similar
  // settings are in place before the first step.
  void build(const std::function<void(DriftManager&)>& configure = {}) {
    h.load([&](eng::Scene& s) { p = drifttest::build_panel(s, configure); });
  }
  // Game time, which slows or stops with the time scale. Under a scale of 0 runTo would never
  // finish, so paused stretches use run_seconds, which goes on counting.
  float now() { return h.game().clock().time(); }
  // Runs frames until game time reaches t seconds.
  void runTo(float t) {
    while (now() < t) h.step();
  }
  // Only writes the feed's fields: the manager notices in the frames stepped afterwards, and the
  // values hold until they are changed.
  void slide(float kmh) {
    p.feed->slide = true;
    p.feed->kmh = kmh;
  }
  // Ends the slide, not the drift. The drift stays open for driftTime in case the slide resumes,
  // which is why callers go on to wait for banking.
  void stopSliding() {
    p.feed->slide = false;
    p.feed->kmh = 0;
  }
  // Runs until the drift in progress has been banked.
  bool runUntilBanked(double maxSeconds = 10) {
    // An idle manager meets both conditions once its first frame has run, so call this only while
    // a drift is in progress; otherwise it reports success without anything having been banked.
    return h.run_until([&] { return !p.dm->isDrifting && p.dm->saved; }, maxSeconds);
  }
  int stored() { return h.store().get(keys::TotalScores); }
};

// The 77 is stored before loading, so reading 0 afterwards shows that bringing up the manager
// clears an earlier score.
TEST_F(DriftManagerTest, CreationZeroesTheStoredScoreAndSetsUpTheBarsByMode) {
  struct Case {
    DriftMode mode;
    bool healthShown;
  };
  const Case cases[] = {{DriftMode::Normal, false},
                        {DriftMode::Power, true},
                        {DriftMode::Delay, false},
                        {DriftMode::DelayPower, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(modeName(c.mode));
    test::Harness local;
    local.store().set(keys::TotalScores, 77);
    DriftPanel q;
    local.load([&](eng::Scene& s) {
      q = drifttest::build_panel(s, [&](DriftManager& dm) {
        dm.driftMode = c.mode;
        dm.maxHealth = 250;
      });
    });
    // Written after loading, so the 0 expected below in the power modes must come from the first
    // step and not from a bar that happened to begin empty.
    q.health->set_value(40);
    local.step();
    EXPECT_EQ(local.store().get(keys::TotalScores), 0);
    EXPECT_EQ(q.dm->totalDriftScore, 0);
    EXPECT_EQ(q.health->max_value, 250);
    EXPECT_EQ(q.health->object().active_self(), c.healthShown);
    if (c.healthShown) {
      EXPECT_EQ(q.health->value(), 0);
    }
    // The first frame banks an empty drift, which in the delay modes also hides the bar
    // again: it only shows while a drift lasts.
    EXPECT_FALSE(q.delayBar->object().active_self());
    EXPECT_FALSE(q.damageIcon->active_self());
    EXPECT_EQ(q.totalText(), "");
    EXPECT_TRUE(q.dm->saved);
    // A fully wired panel logs nothing; a missing scene reference would be reported here.
    EXPECT_TRUE(local.logs().empty());
  }
}

// Banking multiplies the drift's points by the multiplier, and Normal mode then halves the result:
// 200 x 3 = 600, or 300 in Normal.
TEST_F(DriftManagerTest, BankingAtMultiplierThreeHalvesOnlyInNormalMode) {
  const std::pair<DriftMode, float> cases[] = {{DriftMode::Normal, 300},
                                               {DriftMode::Power, 600},
                                               {DriftMode::Delay, 600},
                                               {DriftMode::DelayPower, 600}};
  for (auto [mode, expected] : cases) {
    SCOPED_TRACE(modeName(mode));
    test::Harness local;
    DriftPanel q;
    local.load([&](eng::Scene& s) {
      q = drifttest::build_panel(s, [&](DriftManager& dm) {
        dm.driftMode = mode;
        dm.driftTime = 0.5f;  // ends before the multiplier's next step
      });
    });
    local.step();
    q.feed->slide = true;
    q.feed->kmh = 100;
    ASSERT_TRUE(local.run_until([&] { return q.factorText() == "3x"; }, 10));
    q.feed->slide = false;
    q.feed->kmh = 0;
    // Lets the feed pass on the end of the slide before the score is overwritten; points added
    // after that would spoil the exact totals.
    local.step();
    q.dm->driftScore = 200;
    ASSERT_TRUE(local.run_until([&] { return !q.dm->isDrifting && q.dm->saved; }, 5));
    EXPECT_EQ(q.dm->totalDriftScore, expected);
    EXPECT_EQ(q.totalText(), std::to_string(static_cast<int>(expected)));
    // Banking closes the panel and resets the multiplier.
    EXPECT_FALSE(q.menu->active_self());
    EXPECT_EQ(q.dm->currentDriftFactor(), 1);
    EXPECT_EQ(q.dm->driftScore, 0);
  }
}

// A quarter second of sliding plus the half second of driftTime is 0.75 s, short of the
// multiplier's first step at one second, so the factor is still 1. Power banks the points as they
// are and Normal banks half.
TEST_F(DriftManagerTest, DriftBankedBeforeTheFirstMultiplierStepCountsOnce) {
  const std::pair<DriftMode, float> cases[] = {{DriftMode::Normal, 0.5f}, {DriftMode::Power, 1.0f}};
  for (auto [mode, banking] : cases) {
    SCOPED_TRACE(modeName(mode));
    test::Harness local;
    DriftPanel q;
    local.load([&](eng::Scene& s) {
      q = drifttest::build_panel(s, [&](DriftManager& dm) {
        dm.driftMode = mode;
        dm.driftTime = 0.5f;
      });
    });
    local.step();
    q.feed->slide = true;
    q.feed->kmh = 100;
    local.run_seconds(0.25);
    q.feed->slide = false;
    local.step();
    const float points = q.dm->driftScore;
    // A quarter second at 100 km/h is worth about 15 points. The guard keeps the final comparison
    // from passing as 0 == 0.
    ASSERT_GT(points, 5);
    EXPECT_EQ(q.pointsText(), std::to_string(static_cast<int>(points)));
    ASSERT_TRUE(local.run_until([&] { return !q.dm->isDrifting && q.dm->saved; }, 5));
    // Exact equality is fair here, because scaling a float of this size by 0.5 or 1 does not
    // round.
    EXPECT_EQ(q.dm->totalDriftScore, points * banking);
  }
}

// The gain per frame is the speed divided by 100, so 30 frames give 30 points at 100 km/h and 15
// at 50. Power mode has no delay bar to drain before scoring begins.
TEST_F(DriftManagerTest, AccrualIsPerFrameAtSpeedOverAHundred) {
  build([](DriftManager& dm) { dm.driftMode = DriftMode::Power; });
  h.step();
  slide(100);
  // Gets past the frames the slide needs to reach the manager, so the 30 measured steps all score.
  ASSERT_TRUE(h.run_until([&] { return p.dm->driftScore > 0; }, 1));
  float before = p.dm->driftScore;
  h.step(30);
  EXPECT_FLOAT_EQ(p.dm->driftScore - before, 30.0f);  // one point a frame at 100 km/h
  p.feed->kmh = 50;
  h.step();  // the feed writes the new speed after the manager's step of this frame
  before = p.dm->driftScore;
  h.step(30);
  EXPECT_FLOAT_EQ(p.dm->driftScore - before, 15.0f);
  EXPECT_TRUE(p.menu->active_self());
  EXPECT_EQ(p.pointsText(), std::to_string(static_cast<int>(p.dm->driftScore)));
}

// Uses plain TEST because the harness needs a different frame length in each round. A frame is
// worth 2 points at 30 fps but only about 0.42 at 144 fps, and both must add up to 60 a second.
TEST(DriftManagerRates, AccrualAndHealthKeepTheirPacePerSecondAtAnyFrameRate) {
  // At 100 km/h a drift gains 60 points a second and the health bar 60 steps, as at 60 fps.
  for (const double fps : {30.0, 60.0, 144.0}) {
    SCOPED_TRACE(fps);
    test::Harness h({.step = 1.0 / fps});
    DriftPanel p;
    h.load([&](eng::Scene& s) {
      p = drifttest::build_panel(s, [](DriftManager& dm) { dm.driftMode = DriftMode::Power; });
    });
    h.step();
    p.feed->slide = true;
    p.feed->kmh = 100;
    ASSERT_TRUE(h.run_until([&] { return p.dm->driftScore > 0; }, 1));
    const float points = p.dm->driftScore;
    const float health = p.health->value();
    const double start = h.game().clock().real_time();
    h.run_seconds(2);
    // Within a frame of the two seconds the run took.
    const auto expected = static_cast<float>((h.game().clock().real_time() - start) * 60);
    EXPECT_NEAR(p.dm->driftScore - points, expected, 0.5f);
    // The wider tolerance allows for whole steps: the bar may lag the exact figure by almost one.
    // About 120 steps from near zero also stay clear of the maximum, where clamping would hide the
    // rate.
    EXPECT_NEAR(p.health->value() - health, expected, 1.0f);
    // At 144 fps a frame is worth less than half a step, so the remainder has to be carried
    // between frames for the bar to move in whole steps and still keep pace.
    EXPECT_EQ(p.health->value(), std::floor(p.health->value())) << "the bar moves in whole steps";
  }
}

// Thirty seconds at a scale of 0.0001 is 0.003 s of game time, or 0.18 of a step at 60 steps a
// second. That is less than one whole step, so the bar must not move at all, whatever the frame
// rate.
TEST(DriftManagerRates, ThePowerBarsHealthStandsStillWhilePaused) {
  for (const double fps : {60.0, 144.0}) {
    for (const bool sliding : {true, false}) {
      SCOPED_TRACE(testing::Message() << fps << " fps, sliding " << sliding);
      test::Harness h({.step = 1.0 / fps});
      DriftPanel p;
      h.load([&](eng::Scene& s) {
        p = drifttest::build_panel(s, [](DriftManager& dm) { dm.driftMode = DriftMode::DelayPower; });
      });
      h.step();
      // Started by hand so that a drift is open in the non-sliding case too.
      p.dm->StartDrfit();
      // Mid-range, so that a move in either direction would show and not be swallowed by the
      // limits at 0 and the maximum.
      p.health->set_value(150);
      p.feed->slide = sliding;
      p.feed->kmh = 100;
      // The gameplay pause's crawl of game time.
      h.game().clock().set_time_scale(0.0001f);
      h.run_seconds(30);
      EXPECT_EQ(p.health->value(), 150);
    }
  }
}

TEST_F(DriftManagerTest, TheTotalLabelShowsOnlyWhatIsStillToBePaid) {
  build([](DriftManager& dm) { dm.driftMode = DriftMode::Power; });
  h.step();
  slide(100);
  h.run_seconds(1);
  stopSliding();
  ASSERT_TRUE(runUntilBanked());
  const int firstDrift = static_cast<int>(p.dm->totalDriftScore);
  ASSERT_GT(firstDrift, 10);
  // Just past the save at 6 s, by which time the first drift has been stored.
  runTo(6.1f);
  ASSERT_EQ(stored(), firstDrift);
  EXPECT_EQ(p.totalText(), std::to_string(firstDrift));

  // A completion pays "TotalScores" as coins and stores 0: nothing is owed any more.
  h.store().set(keys::TotalScores, 0);
  h.step();
  EXPECT_EQ(p.totalText(), "");

  // The next drift shows its own points only, and so does the store after the next save.
  slide(50);
  h.run_seconds(1);
  stopSliding();
  ASSERT_TRUE(runUntilBanked());
  // Whole parts are subtracted because a fraction left over from the first drift is still owed.
  // Totals of 60.7 and then 91.2, for example, give 91 - 60 = 31, although the second drift alone
  // earned 30.5.
  const int secondDrift = static_cast<int>(p.dm->totalDriftScore) - firstDrift;
  ASSERT_GT(secondDrift, 5);
  EXPECT_EQ(p.totalText(), std::to_string(secondDrift));
  // Longer than the three seconds between saves, so one falls within it wherever the drift
  // happened to end.
  h.run_seconds(3.1);
  EXPECT_EQ(stored(), secondDrift);
  EXPECT_EQ(p.totalText(), std::to_string(secondDrift));
}

// The two gaps lie on either side of a driftTime of one second. After 0.6 s the same drift goes
// on; after 1.3 s the first has been banked, and the half second that follows belongs to a new
// drift still at 1x.
TEST_F(DriftManagerTest, SlideResumedWithinDriftTimeContinuesTheSameDrift) {
  struct Case {
    float gap;
    bool sameDrift;
  };
  const Case cases[] = {{0.6f, true}, {1.3f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    test::Harness local;
    DriftPanel q;
    local.load([&](eng::Scene& s) { q = drifttest::build_panel(s); });
    local.step();
    q.feed->slide = true;
    q.feed->kmh = 100;
    local.run_seconds(1.2);
    ASSERT_EQ(q.factorText(), "2x");
    // The speed stays at 100: clearing the slide flag alone is enough to start the countdown.
    q.feed->slide = false;
    bool bankedDuringGap = false;
    const eng::Nanos gapEnd = local.game().clock().real_ns() + eng::to_nanos(c.gap);
    while (local.game().clock().real_ns() < gapEnd) {
      local.step();
      // Latched over the whole gap, because the point is whether banking happened before the slide
      // resumed.
      bankedDuringGap = bankedDuringGap || q.dm->totalDriftScore > 0;
    }
    q.feed->slide = true;
    local.run_seconds(0.5);
    EXPECT_EQ(bankedDuringGap, !c.sameDrift);
    if (c.sameDrift) {
      // The multiplier kept counting through the gap: 1.2 + 0.6 + 0.5 s of drift.
      EXPECT_EQ(q.factorText(), "3x");
      EXPECT_EQ(q.totalText(), "");
    } else {
      EXPECT_EQ(q.factorText(), "1x");
      EXPECT_NE(q.totalText(), "");
    }
  }
}

// StopDrift does not end the drift at once. It schedules a check for driftTime later, which ends
// the drift only if isDriftingTemp is false by then.
TEST_F(DriftManagerTest, StopThatEndsWhileStillSlidingKeepsTheDrift) {
  build();
  // Detached so that the feed cannot overwrite isDriftingTemp, which is set by hand below.
  p.feed->manager = nullptr;  // this test speaks for the vehicle itself
  h.step();
  p.dm->StartDrfit();
  p.dm->isDriftingTemp = true;
  p.dm->StopDrift();
  p.dm->StopDrift();  // a second call while one is pending schedules nothing more
  // Past the one-second delay: the check has run, found the slide still on and left the drift
  // open, with nothing pending any more.
  h.run_seconds(1.1);
  EXPECT_TRUE(p.dm->isDrifting);
  EXPECT_FALSE(p.dm->stopPending());
  // The next stop, with the slide really over, ends it.
  p.dm->isDriftingTemp = false;
  p.dm->StopDrift();
  // The 0.9 s here and the 0.2 s below bracket the one-second delay, so a stop that came early or
  // late would fail.
  h.run_seconds(0.9);
  EXPECT_TRUE(p.dm->isDrifting);
  h.run_seconds(0.2);
  EXPECT_FALSE(p.dm->isDrifting);
}

// A boundary value takes the lower colour: red needs more than 270 and yellow more than 210.
TEST_F(DriftManagerTest, HealthColourThresholdsAreStrict) {
  struct Case {
    float value;
    eng::Color colour;
    bool icon;
  };
  const Case cases[] = {
      {271, eng::kRed, true},    {270, kYellow, false},   {211, kYellow, false},
      {210, eng::kGreen, false}, {0, eng::kGreen, false}, {300, eng::kRed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // A fresh panel for each value matters here, since the damage icon remembers earlier ones: 270
    // after 271 would still show it.
    test::Harness local;
    DriftPanel q;
    local.load([&](eng::Scene& s) {
      q = drifttest::build_panel(s, [](DriftManager& dm) { dm.driftMode = DriftMode::Power; });
    });
    // The first frame resets the bar in the power modes, so the test value can only be set after
    // it.
    local.step();
    q.health->set_value(c.value);
    local.step();
    EXPECT_EQ(q.healthFill->color, c.colour);
    EXPECT_EQ(q.damageIcon->active_self(), c.icon);
  }
}

// The icon has memory: it appears in red and stays through yellow until green clears it. All
// values therefore run through one panel in order.
TEST_F(DriftManagerTest, DamageIconStaysShownFromRedDownToGreen) {
  build([](DriftManager& dm) { dm.driftMode = DriftMode::DelayPower; });
  h.step();
  // 250 appears twice on purpose: the icon is shown when coming down from red, and hidden when
  // coming from green.
  const std::pair<float, bool> fall[] = {{271, true}, {250, true}, {211, true}, {210, false}, {250, false}};
  for (auto [value, icon] : fall) {
    SCOPED_TRACE(value);
    p.health->set_value(value);
    h.step();
    EXPECT_EQ(p.damageIcon->active_self(), icon);
  }
}

TEST_F(DriftManagerTest, HealthStaysWithinZeroAndMax) {
  build([](DriftManager& dm) { dm.driftMode = DriftMode::Power; });
  h.step();
  slide(80);
  h.run_seconds(6);  // 360 frames of +1 against a maximum of 300
  EXPECT_EQ(p.health->value(), 300);
  EXPECT_EQ(p.healthFill->color, eng::kRed);
  stopSliding();
  h.run_seconds(6);
  EXPECT_EQ(p.health->value(), 0);
  EXPECT_FALSE(p.damageIcon->active_self());
}

// The delay bar drains with speed and holds back both points and panel until it is empty. At 0
// km/h it stays full for as long as the slide lasts, and the drift stays open because the slide
// flag, not the speed, sustains it.
TEST_F(DriftManagerTest, DelayBarHoldsAtStandstillAndDrainsInHalfASecondAtHundred) {
  build([](DriftManager& dm) { dm.driftMode = DriftMode::Delay; });
  h.step();
  slide(0);
  h.run_seconds(3);
  EXPECT_TRUE(p.dm->isDrifting);
  EXPECT_TRUE(p.delayBar->object().active_self());
  EXPECT_EQ(p.delayBar->fill_amount, 1);
  EXPECT_FALSE(p.dm->delayDrained());
  EXPECT_FALSE(p.menu->active_self());
  EXPECT_EQ(p.dm->driftScore, 0);

  p.feed->kmh = 100;
  const float start = now();
  ASSERT_TRUE(h.run_until([&] { return p.dm->delayDrained(); }, 2));
  // One and a half frames of tolerance, since both ends of the measurement fall on frame
  // boundaries.
  EXPECT_NEAR(now() - start, 0.5f, 1.5f / 60);
  EXPECT_EQ(p.delayBar->fill_amount, 0);
  EXPECT_FALSE(p.menu->active_self());  // nothing scored while it drained
  // Scoring begins only in the frames after the bar has emptied.
  h.step(2);
  EXPECT_GT(p.dm->driftScore, 0);
  EXPECT_TRUE(p.menu->active_self());

  // The end of the drift refills and hides the bar.
  stopSliding();
  ASSERT_TRUE(runUntilBanked());
  h.step();
  EXPECT_EQ(p.delayBar->fill_amount, 1);
  EXPECT_FALSE(p.delayBar->object().active_self());
  EXPECT_FALSE(p.dm->delayDrained());
}

// The stored value must rise by 100 at the 3 s save and stay there at 6 and 9 s; a save that added
// the whole total each time would reach 300.
TEST_F(DriftManagerTest, SavesAddOnlyWhatWasBankedSinceTheLastSave) {
  build();
  runTo(1);
  p.dm->totalDriftScore = 100;  // as if a drift had just banked 100
  const std::pair<float, int> timeline[] = {{2.9f, 0}, {3.1f, 100}, {6.1f, 100}, {9.1f, 100}};
  for (auto [t, value] : timeline) {
    runTo(t);
    EXPECT_EQ(stored(), value) << "at " << t << " s";
  }
  // A fraction waits for the next save instead of being lost.
  p.dm->totalDriftScore += 50.5f;
  runTo(12.1f);
  EXPECT_EQ(stored(), 150);
  p.dm->totalDriftScore += 0.6f;
  runTo(15.1f);
  EXPECT_EQ(stored(), 151);
}

// A save adds to the stored value and does not replace it with the manager's total. Writing 100 at
// 9 or 12 s would wipe out the 30 paid by the bonus in between.
TEST_F(DriftManagerTest, SavesKeepBonusesInTheStoredValue) {
  build();
  runTo(1);
  p.dm->totalDriftScore = 100;
  runTo(3.1f);
  p.dm->start_sequence("AirTimeCollect", p.dm->AirTimeCollect());  // +30 at 7.6 s
  runTo(7.7f);
  EXPECT_EQ(stored(), 130);
  EXPECT_EQ(p.totalText(), "130");
  runTo(12.1f);
  EXPECT_EQ(stored(), 130);
}

// 2147483600 + 100 passes the largest 32-bit int by 53, so the save has to stop at 2147483647, and
// the bonus that follows must leave it there.
TEST_F(DriftManagerTest, StoredScoreSaturatesInsteadOfWrapping) {
  build();
  h.step();
  // Stored after loading, because creating the manager clears this key.
  h.store().set(keys::TotalScores, 2147483600);
  p.dm->totalDriftScore = 100;
  runTo(3.1f);
  EXPECT_EQ(stored(), 2147483647);
  p.dm->start_sequence("AirTimeCollect", p.dm->AirTimeCollect());
  runTo(7.7f);
  EXPECT_EQ(stored(), 2147483647);
  // The label groups digits by thousands, which does not show in the tests whose amounts stay
  // below 1000.
  EXPECT_EQ(p.totalText(), "2,147,483,647");
}

// Checks each bonus three frames (0.05 s) before and after both of its deadlines: when the amount
// is paid and when the sequence ends, five seconds later in all three cases.
TEST_F(DriftManagerTest, BonusTimelines) {
  // pointsAt and length are seconds of game time counted from the start of the sequence.
  struct Case {
    const char* name;
    int amount;
    float pointsAt;
    float length;
  };
  const Case cases[] = {
      {"AirTimeCollect", 30, 4.5f, 9.5f},
      {"FreeCashbackCollection", 500, 1.5f, 6.5f},
      {"VideoCashbackCollection", 800, 6.0f, 11.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Harness local;
    DriftPanel q;
    eng::Object* gift = nullptr;
    local.load([&](eng::Scene& s) {
      q = drifttest::build_panel(s);
      gift = &s.create("Gift");
    });
    local.step();
    const std::string name = c.name;
    if (name == "AirTimeCollect")
      q.dm->start_sequence(name, q.dm->AirTimeCollect());
    else if (name == "FreeCashbackCollection")
      q.dm->start_sequence(name, q.dm->FreeCashbackCollection(gift));
    else
      q.dm->start_sequence(name, q.dm->VideoCashbackCollection(gift));
    const float t0 = local.game().clock().time();
    // Takes a time relative to the start t0, not to the previous call, so errors of a frame do not
    // add up.
    const auto at = [&](float t) {
      while (local.game().clock().time() < t0 + t) local.step();
    };
    // The running flag (air time) or the hidden object (cashbacks) marks the length.
    const auto running = [&] { return name == "AirTimeCollect" ? q.dm->AirTime : !gift->active_self(); };
    EXPECT_TRUE(running());
    at(c.pointsAt - 0.05f);
    EXPECT_EQ(local.store().get(keys::TotalScores), 0);
    EXPECT_EQ(q.totalText(), "");
    at(c.pointsAt + 0.05f);
    EXPECT_EQ(local.store().get(keys::TotalScores), c.amount);
    EXPECT_EQ(q.totalText(), std::to_string(c.amount));
    at(c.length - 0.05f);
    EXPECT_TRUE(running());
    at(c.length + 0.05f);
    EXPECT_FALSE(running());
    // Looked up by the name given to start_sequence, so the two strings have to match.
    EXPECT_FALSE(local.game().sequence_running(q.dm, name));
  }
}

// Messages change every 1.5 s, and each row samples a tenth of a second after a change. The last
// one goes away at 4.5 s, the moment the bonus is paid.
TEST_F(DriftManagerTest, AirTimeMessagesFollowEachOther) {
  build();
  h.step();
  p.dm->start_sequence("AirTimeCollect", p.dm->AirTimeCollect());
  const float t0 = now();
  struct Shown {
    float t;
    bool air, good, coins;
  };
  const Shown steps[] = {{0.1f, true, false, false},
                         {1.6f, false, true, false},
                         {3.1f, false, false, true},
                         {4.6f, false, false, false}};
  for (const Shown& s : steps) {
    runTo(t0 + s.t);
    EXPECT_EQ(p.airMsg->active_self(), s.air) << s.t;
    EXPECT_EQ(p.goodJump->active_self(), s.good) << s.t;
    EXPECT_EQ(p.coinsMsgAir->active_self(), s.coins) << s.t;
  }
}

// Rows sample just after the panel changes at multiples of 1.5 s. The test ad panel is still open
// after the sequence has ended, while the gift is hidden throughout and back by 11.1 s.
TEST_F(DriftManagerTest, VideoCashbackPanelsFollowEachOtherAndTheTestAdPanelStays) {
  eng::Object* gift = nullptr;
  h.load([&](eng::Scene& s) {
    p = drifttest::build_panel(s);
    gift = &s.create("Gift");
  });
  h.step();
  p.dm->start_sequence("VideoCashbackCollection", p.dm->VideoCashbackCollection(gift));
  const float t0 = now();
  struct Shown {
    float t;
    bool video, testAd, message, gift;
  };
  const Shown steps[] = {
      {0.1f, true, false, false, false}, {1.6f, true, true, false, false},  {3.1f, true, true, false, false},
      {4.6f, false, true, true, false},  {6.1f, false, true, false, false}, {11.1f, false, true, false, true},
  };
  for (const Shown& s : steps) {
    SCOPED_TRACE(s.t);
    runTo(t0 + s.t);
    EXPECT_EQ(p.videoPanel->active_self(), s.video);
    EXPECT_EQ(p.testAdPanel->active_self(), s.testAd);
    EXPECT_EQ(p.videoCashMsg->active_self(), s.message);
    EXPECT_EQ(gift->active_self(), s.gift);
  }
}

TEST_F(DriftManagerTest, CashbackSurvivesItsObjectBeingDestroyed) {
  eng::Object* gift = nullptr;
  h.load([&](eng::Scene& s) {
    p = drifttest::build_panel(s);
    gift = &s.create("Gift");
  });
  h.step();
  p.dm->start_sequence("FreeCashbackCollection", p.dm->FreeCashbackCollection(gift));
  // Destroyed while the sequence is still running. The seven seconds below go past its end at 6.5
  // s, where the object would be shown again, and the 500 must still be paid.
  gift->destroy();
  h.run_seconds(7);
  EXPECT_EQ(stored(), 500);
}

// Puts a scoring drift, an unsaved total and a running bonus in progress at once, then stops time,
// lets it crawl and resumes it.
TEST_F(DriftManagerTest, NothingAdvancesWhileTimeIsStopped) {
  build([](DriftManager& dm) { dm.driftMode = DriftMode::Power; });
  h.step();
  slide(100);
  h.run_seconds(1.2);
  p.dm->totalDriftScore = 40;  // waiting for the save at 3 s
  p.dm->start_sequence("AirTimeCollect", p.dm->AirTimeCollect());
  ASSERT_EQ(p.factorText(), "2x");
  const float points = p.dm->driftScore;
  const float health = p.health->value();

  h.game().clock().set_time_scale(0);
  h.run_seconds(5);
  EXPECT_EQ(p.dm->driftScore, points);
  EXPECT_EQ(p.health->value(), health);
  EXPECT_EQ(p.factorText(), "2x");
  EXPECT_EQ(stored(), 0);
  EXPECT_TRUE(p.airMsg->active_self());
  EXPECT_FALSE(p.goodJump->active_self());

  // The pause scale barely moves game time; a frozen slide must not farm points.
  h.game().clock().set_time_scale(0.0001f);
  h.run_seconds(5);
  // Five seconds at this scale are 0.0005 s of game time, worth 0.03 points at 60 a second.
  EXPECT_LT(p.dm->driftScore - points, 0.1f);
  EXPECT_EQ(p.factorText(), "2x");

  h.game().clock().set_time_scale(1);
  // Game time goes from about 1.2 to 3.2 s. That crosses the save at 3 s and puts the bonus two
  // seconds in, within its 1.5 to 3 s good-jump message.
  h.run_seconds(2);
  EXPECT_EQ(stored(), 40);
  EXPECT_GT(p.dm->driftScore, points + 60);
  EXPECT_TRUE(p.goodJump->active_self());
}

// The key works only if a LaunchOptions service is present and its dev_keys is on; a missing
// service counts as off.
TEST_F(DriftManagerTest, EraseKeyNeedsDeveloperKeys) {
  struct Case {
    const char* name;
    bool service;
    bool devKeys;
    bool erased;
  };
  const Case cases[] = {{"no options", false, false, false},
                        {"dev keys off", true, false, false},
                        {"dev keys on", true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Harness local;
    if (c.service) {
      auto options = std::make_unique<eng::LaunchOptions>();
      options->dev_keys = c.devKeys;
      local.game().set_service(std::move(options));
    }
    local.store().set(keys::TotalCoins, 500);
    local.load([&](eng::Scene& s) { drifttest::build_panel(s); });
    local.play_script("0.1 key H\n");
    local.run_seconds(0.5);
    EXPECT_EQ(local.store().get(keys::TotalCoins), c.erased ? 0 : 500);
    EXPECT_EQ(local.count_logged("Developer key H: every stored setting erased"), c.erased ? 1u : 0u);
    // Erasing touches the store only and leaves the scene loaded.
    EXPECT_TRUE(local.game().has_scene());
  }
}

// DelayPower brings in both the delay bar and the health bar, so the most references are missed.
// The feed is wired by hand because no panel is built.
TEST_F(DriftManagerTest, MissingReferencesAreReportedAndSkipped) {
  DriftManager* dm = nullptr;
  drifttest::ScriptedFeed* feed = nullptr;
  h.load([&](eng::Scene& s) {
    dm = &s.create("DriftManager").add_with<DriftManager>([](DriftManager& m) {
      m.driftMode = DriftMode::DelayPower;
    });
    feed = &s.create("Vehicle").add<drifttest::ScriptedFeed>();
    feed->manager = dm;
  });
  h.step();
  EXPECT_TRUE(h.logged("DriftManager: scene reference not set: driftScoreText"));
  EXPECT_TRUE(h.logged("DriftManager: scene reference not set: delaySliderImage"));
  feed->slide = true;
  feed->kmh = 100;
  h.run_seconds(2.2);
  EXPECT_EQ(dm->currentDriftFactor(), 3);  // the multiplier runs without a panel
  feed->slide = false;
  ASSERT_TRUE(h.run_until([&] { return !dm->isDrifting && dm->saved; }, 5));
  // In this mode points need a drained delay, so a positive total shows that the delay runs
  // without its image.
  EXPECT_GT(dm->totalDriftScore, 0);
}

// Deactivating the manager drops the pending stop. The drift must then end through a new one, or
// it would stay open and never be banked.
TEST_F(DriftManagerTest, ReactivatedManagerStillEndsDriftsAndSaves) {
  build([](DriftManager& dm) { dm.driftTime = 0.5f; });
  h.step();
  slide(100);
  h.run_seconds(0.5);
  stopSliding();
  h.step(3);  // the stop is pending
  // Three frames are 0.05 s, well inside the 0.5 s driftTime, so the stop cannot have run yet.
  ASSERT_TRUE(p.dm->stopPending());
  p.dm->object().set_active(false);
  h.step();
  p.dm->object().set_active(true);
  EXPECT_FALSE(p.dm->stopPending());
  ASSERT_TRUE(runUntilBanked(2));
  EXPECT_GT(p.dm->totalDriftScore, 0);
  h.run_seconds(3.1);
  EXPECT_EQ(stored(), static_cast<int>(p.dm->totalDriftScore));
}

}  // namespace

// ---- Road detection: a probe over real colliders ----

namespace {

// Adds solid ground for the probe to hit.
class DriftRoadTest : public ::testing::Test {
 protected:
  test::Harness h;
  DriftPanel p;
  // Set by build() and kept so that a test can retag the ground mid-run.
  eng::Object* ground = nullptr;

  // A 20 x 1 x 20 box under the probe point, its top at y = 0, tagged groundTag.
  void build(bool roadDetection, const std::string& groundTag) {
    h.load([&](eng::Scene& s) {
      p = drifttest::build_panel(s, [&](DriftManager& dm) { dm.roadDetection = roadDetection; });
      p.probe->transform().set_position({0, 1, 0});
      ground = &s.create("Ground");
      ground->set_tag(groundTag);
      ground->transform().set_position({0, -0.5f, 0});
      ground->add_with<eng::Collider>([](eng::Collider& c) { c.size = {20, 1, 20}; });
    });
  }
};

// The tag must match exactly: different case, a trailing space or a longer word all fail. With
// detection off, points are given on any ground while onRoad() stays false.
TEST_F(DriftRoadTest, PointsOnlyOverColliderTaggedExactlyRoad) {
  struct Case {
    bool roadDetection;
    const char* tag;
    bool onRoad;
    bool scores;
  };
  const Case cases[] = {
      {true, "Road", true, true},    {true, "road", false, false},     {true, "Road ", false, false},
      {true, "Roads", false, false}, {false, "Untagged", false, true}, {false, "Road", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.roadDetection ? "on " : "off ") << '"' << c.tag << '"');
    test::Harness local;
    DriftPanel q;
    local.load([&](eng::Scene& s) {
      q = drifttest::build_panel(s, [&](DriftManager& dm) { dm.roadDetection = c.roadDetection; });
      q.probe->transform().set_position({0, 1, 0});
      eng::Object& g = s.create("Ground");
      g.set_tag(c.tag);
      g.transform().set_position({0, -0.5f, 0});
      g.add_with<eng::Collider>([](eng::Collider& col) { col.size = {20, 1, 20}; });
    });
    local.step();
    q.feed->slide = true;
    q.feed->kmh = 100;
    local.run_seconds(1.2);
    EXPECT_EQ(q.dm->onRoad(), c.onRoad);
    EXPECT_EQ(q.dm->driftScore > 0, c.scores);
    // Off the road the drift is still shown and its multiplier runs.
    EXPECT_TRUE(q.menu->active_self());
    EXPECT_EQ(q.factorText(), "2x");
  }
}

// onRoad() starts out false and stays so until the first probe at 0.1 s; the extra 0.05 s carries
// the run past it.
TEST_F(DriftRoadTest, FirstProbeAfterATenthOfASecond) {
  build(true, "Road");
  while (h.game().clock().time() < 0.09f) {
    h.step();
    EXPECT_FALSE(p.dm->onRoad());
  }
  h.run_seconds(0.05);
  EXPECT_TRUE(p.dm->onRoad());
}

// A probe that hits nothing leaves the answer unchanged, so a jump or a gap beside the map does
// not stop the scoring. Only a hit on ground with another tag turns it off.
TEST_F(DriftRoadTest, ProbeOverNothingKeepsTheLastAnswer) {
  build(true, "Road");
  h.run_seconds(0.3);
  ASSERT_TRUE(p.dm->onRoad());
  const eng::Vec3 nowhere[] = {{1000, 1, 0}, {0, 150, 0}};  // beside the map, and a jump above 100 m
  for (eng::Vec3 at : nowhere) {
    p.probe->transform().set_position(at);
    // Spans several probes a tenth of a second apart, so the old answer has to survive repeated
    // misses.
    h.run_seconds(0.3);
    EXPECT_TRUE(p.dm->onRoad());
  }
  // Leaving the road for grass shows at the next probe.
  ground->set_tag("Grass");
  p.probe->transform().set_position({0, 1, 0});
  // Just over one probe interval, enough for a single new answer.
  h.run_seconds(0.12);
  EXPECT_FALSE(p.dm->onRoad());
}

TEST_F(DriftRoadTest, ProbeFollowsTheSpotsOwnDownAxis) {
  build(true, "Road");
  // Upside down, the spot's down axis points at the sky: nothing is hit.
  p.probe->transform().set_euler({180, 0, 0});
  h.run_seconds(0.3);
  EXPECT_FALSE(p.dm->onRoad());
  p.probe->transform().set_euler({0, 0, 0});
  h.run_seconds(0.12);
  EXPECT_TRUE(p.dm->onRoad());
}

// Starting to probe clears showDebug, so the value set at build time logs nothing over several
// probes. The ground is named apart from its tag to show that the log prints the object's name.
TEST_F(DriftRoadTest, DebugLogNamesTheGroundOnlyWhenSwitchedOnAfterStart) {
  h.load([&](eng::Scene& s) {
    p = drifttest::build_panel(s, [&](DriftManager& dm) {
      dm.roadDetection = true;
      dm.showDebug = true;  // cleared when probing starts
    });
    p.probe->transform().set_position({0, 1, 0});
    eng::Object& g = s.create("Asphalt");
    g.set_tag("Road");
    g.transform().set_position({0, -0.5f, 0});
    g.add_with<eng::Collider>([](eng::Collider& col) { col.size = {20, 1, 20}; });
  });
  h.run_seconds(0.5);
  EXPECT_EQ(h.count_logged("Ground Name : Asphalt"), 0u);
  p.dm->showDebug = true;
  h.run_seconds(0.15);
  EXPECT_GE(h.count_logged("Ground Name : Asphalt"), 1u);
}

}  // namespace
