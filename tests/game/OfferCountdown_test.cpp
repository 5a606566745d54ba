/*
 * Runs the offer's countdown offline on simulated time. A reward pickup by the car opens the panel
 * and starts a five-second count. Reaching zero pays 800 coins and hides the panel, while closing
 * or pausing first pays nothing.
 */
#include "game/OfferCountdown.h"

#include <gtest/gtest.h>

#include "engine/store/store.h"
#include "game/GameController.h"
#include "game/PlayerVehicleBehavior.h"
#include "stored_keys/StoredKeys.h"
#include "tests/game/gameplay_fixture.h"

namespace {

using gameplay_test::build;
using gameplay_test::object;
using gameplay_test::shown;

std::string countShown(test::Harness& h) { return object(h, "OfferCountText").get<eng::Text>()->text(); }

void pickUpReward(test::Harness& h) {
  object(h, "Car0").get<PlayerVehicleBehavior>()->on_trigger_enter(gameplay_test::trigger(h, "Reward"));
}

TEST(OfferCountdown, RunsOutAfterItsSecondsAndPaysTheOffer) {
  test::Harness h;
  build(h, {.offline = true});
  h.step();
  pickUpReward(h);
  EXPECT_EQ(countShown(h), "5");
  h.run_seconds(1.01);
  EXPECT_EQ(countShown(h), "4");
  // 1.01 + 3.9 = 4.91 seconds, just short of five, so nothing is paid yet. The next 0.15 takes the
  // count to 5.06 and over the end.
  h.run_seconds(3.9);
  EXPECT_EQ(h.store().get(keys::TotalCoins), 0);
  EXPECT_TRUE(shown(h, "RewardedADForCoinsPanel"));
  h.run_seconds(0.15);
  EXPECT_EQ(countShown(h), "0");
  EXPECT_EQ(h.store().get(keys::TotalCoins), 800);
  EXPECT_EQ(h.store().get(keys::ADTimer), 0);
  EXPECT_FALSE(shown(h, "RewardedADForCoinsPanel"));
}

TEST(OfferCountdown, ClosingThePanelEndsTheCountAndAReopenedOfferCountsAfresh) {
  test::Harness h;
  GameController& gc = build(h, {.offline = true});
  h.step();
  pickUpReward(h);
  h.run_seconds(3);
  gc.CloseRewardAdDummy();
  h.run_seconds(5);
  EXPECT_EQ(h.store().get(keys::TotalCoins), 0);
  // The first count had used three seconds, so a label of 5 rather than 2 proves the count
  // restarts when the panel is shown again.
  object(h, "RewardedADForCoinsPanel").set_active(true);
  EXPECT_EQ(countShown(h), "5");
  h.run_seconds(5.05);
  EXPECT_EQ(h.store().get(keys::TotalCoins), 800);
}

TEST(OfferCountdown, APauseHoldsTheOffer) {
  test::Harness h;
  GameController& gc = build(h, {.offline = true});
  h.step();
  pickUpReward(h);
  gc.PGame();
  // Four times the length of the count, so any time leaking through the pause would show in the
  // label or the coins.
  h.run_seconds(20);
  EXPECT_EQ(h.store().get(keys::TotalCoins), 0);
  EXPECT_EQ(countShown(h), "5");
}

}  // namespace
