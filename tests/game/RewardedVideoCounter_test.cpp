/*
 * Calls TimeEnd directly, without waiting for a count, and checks the payment, the timer reset and
 * the closing of the offer. With ads, the coins come first and the game is then frozen until the
 * ad closes. Offline, the panel closes at once. With no controller in the scene, only the timer is
 * reset.
 */
#include "game/RewardedVideoCounter.h"

#include <gtest/gtest.h>

#include "engine/simulated/services.h"
#include "engine/store/store.h"
#include "game/GameController.h"
#include "game/PlayerVehicleBehavior.h"
#include "stored_keys/StoredKeys.h"
#include "tests/game/gameplay_fixture.h"

namespace {

using gameplay_test::build;
using gameplay_test::object;
using gameplay_test::realNow;
using gameplay_test::shown;

TEST(RewardedVideoCounter, RunOutCreditsTheOfferThenHoldsItsBreak) {
  test::Harness h;
  h.store().set(keys::TotalCoins, 100);
  // The pickup raises this before TimeEnd runs, so the later zero can only come from the reset.
  h.store().set(keys::ADTimer, 10);
  build(h);
  h.step();
  object(h, "Car0").get<PlayerVehicleBehavior>()->on_trigger_enter(gameplay_test::trigger(h, "Reward"));
  ASSERT_TRUE(shown(h, "RewardedADForCoinsPanel"));
  // Measured on the real clock, because the break sets the time scale to 0 and scaled time would
  // stand still.
  const double end = realNow(h);
  object(h, "RewardedADForCoinsPanel").get<RewardedVideoCounter>()->TimeEnd();
  // Paid before any ad, whatever happens next.
  EXPECT_EQ(h.store().get(keys::TotalCoins), 900);
  EXPECT_EQ(h.store().get(keys::ADTimer), 0);
  EXPECT_EQ(h.game().clock().time_scale(), 0);
  EXPECT_TRUE(shown(h, "LoadingForAd"));
  EXPECT_TRUE(shown(h, "RewardedADForCoinsPanel"));
  h.run_until([&] { return realNow(h) >= end + 4.4; });
  EXPECT_TRUE(shown(h, "RewardedADForCoinsPanel"));
  // The break's ad holds the game until it closes (5 s headless, shown 3 s into the break).
  ASSERT_TRUE(h.run_until([&] { return !eng::ad_overlay(h.game()).showing(); }, 5));
  // Three seconds until the ad plus five of ad makes eight, with two steps allowed for rounding to
  // whole steps.
  EXPECT_NEAR(realNow(h) - end, 8.0, 2 * h.step_seconds());
  h.step();
  EXPECT_FALSE(shown(h, "RewardedADForCoinsPanel"));
  EXPECT_FALSE(shown(h, "LoadingForAd"));
  EXPECT_EQ(h.game().clock().time_scale(), 1);
  EXPECT_FLOAT_EQ(object(h, "Car0").get<eng::RigidBody>()->linear_drag(), 0.01f);
  // Still 100 + 800, so the end of the ad doesn't pay a second time.
  EXPECT_EQ(h.store().get(keys::TotalCoins), 900);
}

TEST(RewardedVideoCounter, RunOutOfflineCreditsAndClosesAtOnce) {
  test::Harness h;
  build(h, {.offline = true});
  object(h, "RewardedADForCoinsPanel").set_active(true);
  // Starts at half speed, so the final 1 shows that the time scale was actually set.
  h.game().clock().set_time_scale(0.5f);
  object(h, "RewardedADForCoinsPanel").get<RewardedVideoCounter>()->TimeEnd();
  EXPECT_EQ(h.store().get(keys::TotalCoins), 800);
  EXPECT_FALSE(shown(h, "RewardedADForCoinsPanel"));
  EXPECT_FALSE(shown(h, "LoadingForAd"));
  EXPECT_EQ(h.game().clock().time_scale(), 1);
}

TEST(RewardedVideoCounter, WithoutAControllerOnlyResetsTheCount) {
  test::Harness h;
  h.store().set(keys::ADTimer, 20);
  RewardedVideoCounter* counter = nullptr;
  // The scene holds nothing but the counter, so there is no controller to pay the coins or close a
  // panel.
  h.load([&](eng::Scene& s) { counter = &s.create("offer").add<RewardedVideoCounter>(); });
  counter->TimeEnd();
  EXPECT_EQ(h.store().get(keys::ADTimer), 0);
  EXPECT_EQ(h.store().get(keys::TotalCoins), 0);
}

}  // namespace
