/*
 * Drives the reward panel from button press to payout through the simulated ad network, checking
 * status text, button state and payout count. A press disables the button, makes a new ad object
 * and starts its load; the loaded ad covers the game, reports its reward, and its close restores
 * the panel. A notice due six seconds after the press runs alongside this path, so several tests
 * move the clock just past six seconds to see how the two interleave.
 */
#include "ads/AdmobRewardBasedVideo.h"

#include <gtest/gtest.h>

#include "engine/store/store.h"
#include "tests/ads/ads_fixture.h"

namespace {

constexpr const char* kHeading = "Watch a video for 500 coins";

// Kept apart from ::testing::Test, which is abstract, so that a test body can also create a world
// of its own as a plain local.
struct PanelWorld : test::AdsFixture {
  // The ad manager and the panel, in one scene; the panel's reward hook counts payouts.
  AdmobRewardBasedVideo& loadPanel(bool testAd = true) {
    loadManager(testAd, [&](eng::Scene& s) {
      auto& btn = test::ui_button(test::ui_canvas(s), "BtnReward", {640, 360});
      auto& text = s.create("CommentText").add<eng::Text>();
      panel = &s.create("RewardPanel").add_with<AdmobRewardBasedVideo>([&](AdmobRewardBasedVideo& p) {
        p.BtnReward = &btn;
        p.CommentText = &text;
        p.HeadingText = kHeading;
        p.idReward = test::kProdRewarded;
        p.OnUserEarnedRewardEvent.add([this] { ++rewards; });
      });
      // The panel pointer is read at click time, so this handler may be added while the panel is
      // still being built.
      btn.on_click.add([this] { panel->OnWatchVideoClicked(); });
    });
    return *panel;
  }
  std::string status() { return panel->CommentText->text(); }
  bool buttonOn() { return panel->BtnReward->interactable; }
  double now() { return h.game().clock().real_time(); }

  AdmobRewardBasedVideo* panel = nullptr;
  int rewards = 0;
};

class RewardPanelTest : public ::testing::Test, public PanelWorld {};

TEST_F(RewardPanelTest, SetUpChoosesTheUnitByTestMode) {
  struct Case {
    bool testAd;
    std::string unit;
    const char* line;
  };
  const Case cases[] = {{true, std::string(eng::kTestRewardedUnit), "Test Admob reward"},
                        {false, test::kProdRewarded, "Original Admob reward"}};
  for (const auto& c : cases) {
    // A new world for each mode keeps the first case's log lines from satisfying the second case's
    // check.
    PanelWorld fresh;
    AdmobRewardBasedVideo& p = fresh.loadPanel(c.testAd);
    EXPECT_EQ(p.idReward, c.unit);
    EXPECT_TRUE(fresh.h.logged(c.line));
    EXPECT_EQ(fresh.status(), kHeading);
    EXPECT_EQ(p.adReward, nullptr);
  }
}

TEST_F(RewardPanelTest, RewardAndCloseWithinSixSeconds) {
  // Half a second of loading, instead of the fixture's full second, leaves room for the video and
  // its close before the six-second notice.
  eng::primary_ads(h.game()).simulation.latency = 0.5;
  loadPanel();
  const double pressed = now();
  ASSERT_TRUE(h.click("BtnReward"));
  EXPECT_FALSE(buttonOn());
  EXPECT_EQ(status(), "Loading Ad...");
  ASSERT_TRUE(h.run_until([&] { return h.logged("Reward Success"); }, 6));
  EXPECT_EQ(rewards, 1);
  ASSERT_TRUE(h.click(eng::kCloseAdObject));
  ASSERT_TRUE(h.run_until([&] { return h.logged("Reward AD Close"); }, 1));
  EXPECT_LT(now() - pressed, 6.0);
  EXPECT_EQ(status(), kHeading);
  EXPECT_TRUE(buttonOn());
  EXPECT_TRUE(h.logged("Reward Reward AD Loaded"));
  EXPECT_EQ(panel->adReward->on_closed.size(), 0u) << "handlers detached at close";
  // Tops the time since the press up to 6.05 seconds: if 5.6 have passed, it runs 0.45 more. The
  // notice is therefore seen to replace the heading even after a normal close.
  h.run_seconds(6.05 - (now() - pressed));
  EXPECT_EQ(status(), "Video is not available");
  EXPECT_TRUE(buttonOn());
  EXPECT_EQ(rewards, 1);
}

TEST_F(RewardPanelTest, AdStillOnScreenAtSixSecondsHoldsThePanelUntilItCloses) {
  // Without the automatic close, the ad stays up past six seconds until the test clicks it away.
  overlay().auto_close_seconds.reset();
  loadPanel();
  h.click("BtnReward");
  h.run_seconds(6.05);
  EXPECT_TRUE(overlay().showing());
  // The ad's own reward report arrives while it covers the game; the panel's six-second
  // notice is game logic and waits behind the ad.
  EXPECT_EQ(rewards, 1) << "the video ran its length";
  EXPECT_EQ(status(), "Loading Ad...");
  EXPECT_FALSE(buttonOn());
  h.click(eng::kCloseAdObject);
  h.step(2);
  EXPECT_TRUE(h.logged("Reward AD Close"));
  EXPECT_TRUE(buttonOn());
  EXPECT_EQ(status(), "Video is not available") << "the notice came due during the ad";
}

TEST_F(RewardPanelTest, ClosedBeforeTheRewardPaysNothing) {
  loadPanel();
  h.click("BtnReward");
  ASSERT_TRUE(h.run_until([&] { return overlay().showing(); }, 2));
  // One second into the video is too early for the reward; the six seconds run after the close
  // would expose a late payout.
  h.run_seconds(1);
  h.click(eng::kCloseAdObject);
  ASSERT_TRUE(h.run_until([&] { return h.logged("Reward AD Close"); }, 1));
  h.run_seconds(6);
  EXPECT_EQ(rewards, 0);
  EXPECT_FALSE(h.logged("Reward Success"));
  EXPECT_TRUE(buttonOn());
}

// Back resets the button and the text but does not cancel the load, so the ad still arrives and
// covers the game.
TEST_F(RewardPanelTest, BackWhileFetchingRestoresAtOnceAndTheAdStillShows) {
  loadPanel();
  h.click("BtnReward");
  panel->OnclickBackBtn();
  EXPECT_TRUE(buttonOn());
  EXPECT_EQ(status(), kHeading);
  ASSERT_TRUE(h.run_until([&] { return overlay().showing(); }, 2));
  EXPECT_EQ(overlay().current()->unit, eng::kTestRewardedUnit);
}

TEST_F(RewardPanelTest, AdsSwitchedOffStillShowRewardedVideos) {
  // Stored before the scene loads because the manager reads the flag at start-up; the null
  // bannerView below confirms that it took effect.
  h.store().set(keys::ADSUNLOCK, 1);
  loadPanel();
  EXPECT_EQ(AdsScript::instance->bannerView, nullptr);
  h.click("BtnReward");
  ASSERT_TRUE(h.run_until([&] { return h.logged("Reward Success"); }, 7));
  EXPECT_EQ(rewards, 1);
}

TEST_F(RewardPanelTest, SecondPressMakesANewAdObject) {
  loadPanel();
  h.click("BtnReward");
  ASSERT_TRUE(h.run_until([&] { return h.logged("Reward AD Close"); }, 8));
  // This copy lets the test inspect the finished ad and compare it with the one the second press
  // creates.
  auto first = panel->adReward;
  EXPECT_EQ(first->on_loaded.size() + first->on_user_earned_reward.size() + first->on_closed.size(), 0u);
  h.click("BtnReward");
  EXPECT_NE(panel->adReward, first);
  EXPECT_EQ(panel->adReward->state(), eng::AdLoadState::Loading);
  ASSERT_TRUE(h.run_until([&] { return h.count_logged("Reward AD Close") == 2; }, 8));
  EXPECT_EQ(rewards, 2);
}

TEST_F(RewardPanelTest, DestroyedWhileLoadingDetachesAndTheLoadReachesNothing) {
  loadPanel();
  h.click("BtnReward");
  // Copied before the panel goes away, since the ad's handler lists must still be readable
  // afterwards.
  auto ad = panel->adReward;
  panel->object().destroy();
  h.step();
  EXPECT_EQ(ad->on_loaded.size() + ad->on_user_earned_reward.size() + ad->on_closed.size(), 0u);
  // Seven seconds outlast both the one-second load and the six-second notice, so a handler left
  // attached would have run by now.
  h.run_seconds(7);
  EXPECT_FALSE(h.logged("Reward Reward AD Loaded"));
  EXPECT_FALSE(overlay().showing());
}

TEST_F(RewardPanelTest, FailedLoadLeavesTheButtonOffUntilBack) {
  // With no ad to fill the request there is no close to restore the panel. The notice changes the
  // text alone, and Back is what enables the button again.
  eng::primary_ads(h.game()).simulation.fill = false;
  loadPanel();
  h.click("BtnReward");
  h.run_seconds(6.05);
  EXPECT_EQ(status(), "Video is not available");
  EXPECT_FALSE(buttonOn());
  panel->OnclickBackBtn();
  EXPECT_TRUE(buttonOn());
  EXPECT_EQ(status(), kHeading);
}

TEST_F(RewardPanelTest, ShowRewardAdWithoutALoadedAdDoesNothing) {
  loadPanel();
  // The first call finds no ad object at all, the second one that is still loading; neither may
  // bring up the overlay.
  panel->ShowRewardAd();
  h.click("BtnReward");
  panel->ShowRewardAd();  // still loading
  h.step();
  EXPECT_FALSE(overlay().showing());
}

}  // namespace
