/*
 * Runs the simulated ad network inside a headless game and checks what banners, interstitials and
 * rewarded ads report back. An ad is created against the game, given its handlers, loaded, and
 * then the harness moves time past the load latency before the test looks at the result.
 * Full-screen ads then go through one shared overlay, which is closed by clicking its button or
 * left to close itself. The banner rectangle test at the end is plain arithmetic and needs no
 * game.
 */
#include "engine/simulated/primary_ads.h"

#include <gtest/gtest.h>

#include "engine/simulated/services.h"
#include "tests/support/harness.h"

namespace {

using eng::AdErrorCode;

// GoogleTest builds a new fixture, and with it a new harness, for each test, so a changed fill
// setting, reachability or time scale does not carry over into the next one.
class PrimaryAdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::LaunchOptions options;
    options.headless = true;
    // The waits in the tests are picked around this second: 0.9 is just short of it and 1.1 just
    // past it. Changing it means changing them too.
    options.ad_latency = 1.0;
    eng::install_platform_services(h.game(), options);
    // Pins the connection, so that loads do not depend on the network of the machine running the
    // tests.
    eng::application(h.game()).set_reachability_override(eng::Reachability::ViaLocalAreaNetwork);
    h.load([](eng::Scene&) {});
  }
  eng::PrimaryAdNetwork& net() { return eng::primary_ads(h.game()); }
  eng::AdOverlay& overlay() { return eng::ad_overlay(h.game()); }

  test::Harness h;
};

TEST_F(PrimaryAdsTest, BannerAppearsOnlyAfterTheLatency) {
  auto banner = eng::BannerView::create(h.game(), std::string(eng::kTestBannerUnit), eng::AdSize::Banner,
                                        eng::AdPosition::TopRight);
  int loaded = 0;
  banner->on_loaded.add([&](eng::BannerView&, const eng::AdEventArgs&) { ++loaded; });
  banner->load({});
  h.run_seconds(0.9);
  EXPECT_FALSE(banner->visible());
  EXPECT_EQ(loaded, 0);
  // Brings the total to 1.1 seconds, past the latency.
  h.run_seconds(0.2);
  EXPECT_TRUE(banner->visible());
  EXPECT_EQ(loaded, 1);
  ASSERT_EQ(net().visible_banners().size(), 1u);
  EXPECT_EQ(net().visible_banners()[0].get(), banner.get());
}

TEST_F(PrimaryAdsTest, HiddenBannerShowsAgainWithoutANewRequest) {
  auto banner = eng::BannerView::create(h.game(), std::string(eng::kTestBannerUnit),
                                        eng::AdSize::MediumRectangle, eng::AdPosition::TopRight);
  // Hiding comes before the load on purpose: the finished load must respect it and not put the
  // banner on screen.
  banner->hide();
  banner->load({});
  h.run_seconds(1.1);
  EXPECT_TRUE(banner->is_loaded());
  EXPECT_FALSE(banner->visible()) << "hidden before it loaded";
  // Drops the record of the load above, so the empty list at the end speaks only for the show and
  // hide calls.
  net().clear_calls();
  banner->show();
  EXPECT_TRUE(banner->visible());
  banner->hide();
  EXPECT_TRUE(net().visible_banners().empty());
  banner->show();
  EXPECT_TRUE(net().calls().empty());
}

TEST_F(PrimaryAdsTest, DroppedBannerLeavesTheScreenAndItsLoadReachesNothing) {
  auto banner = eng::BannerView::create(h.game(), std::string(eng::kTestBannerUnit), eng::AdSize::Banner,
                                        eng::AdPosition::Top);
  banner->load({});
  // The handle goes while the load is still pending. The 1.5 seconds then carry the game past the
  // moment the load would have finished, with no banner left to receive it.
  banner.reset();
  h.run_seconds(1.5);
  EXPECT_TRUE(net().banners().empty());
}

TEST_F(PrimaryAdsTest, LoadFailuresCarryTheirReason) {
  struct Case {
    const char* name;
    std::string unit;
    bool fill;
    eng::Reachability reach;
    // Empty means the load must succeed. This one field decides all three checks: the error, the
    // loaded event and is_loaded().
    std::optional<AdErrorCode> error;
  };
  const std::string good = "ca-app-pub-1234567890123456/1234567890";
  const Case cases[] = {
      {"production unit fills", good, true, eng::Reachability::ViaLocalAreaNetwork, std::nullopt},
      {"test unit fills on mobile data", std::string(eng::kTestInterstitialUnit), true,
       eng::Reachability::ViaCarrierDataNetwork, std::nullopt},
      {"no fill", std::string(eng::kTestInterstitialUnit), false, eng::Reachability::ViaLocalAreaNetwork,
       AdErrorCode::NoFill},
      {"offline", good, true, eng::Reachability::NotReachable, AdErrorCode::NetworkError},
      {"empty unit", "", true, eng::Reachability::ViaLocalAreaNetwork, AdErrorCode::InternalError},
      {"malformed unit", "my-banner", true, eng::Reachability::ViaLocalAreaNetwork,
       AdErrorCode::InternalError},
  };
  for (const auto& c : cases) {
    // Both settings live in the game and outlast a row, so each row sets both. Otherwise the false
    // from "no fill" would still be in force for "offline".
    net().simulation.fill = c.fill;
    eng::application(h.game()).set_reachability_override(c.reach);
    auto ad = eng::InterstitialAd::create(h.game(), c.unit);
    std::optional<AdErrorCode> error;
    bool loaded = false;
    ad->on_loaded.add([&](eng::InterstitialAd&, const eng::AdEventArgs&) { loaded = true; });
    ad->on_failed_to_load.add([&](eng::InterstitialAd&, const eng::AdErrorEventArgs& e) { error = e.code; });
    ad->load({});
    h.run_seconds(1.1);
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(loaded, !c.error.has_value()) << c.name;
    EXPECT_EQ(ad->is_loaded(), !c.error.has_value()) << c.name;
  }
}

TEST_F(PrimaryAdsTest, InterstitialShowsOnceFullScreen) {
  auto ad = eng::InterstitialAd::create(h.game(), std::string(eng::kTestInterstitialUnit));
  std::vector<std::string> events;
  ad->on_opening.add([&](auto&, auto&) { events.push_back("opening"); });
  ad->on_closed.add([&](auto&, auto&) { events.push_back("closed"); });
  ad->on_failed_to_show.add([&](auto&, auto&) { events.push_back("failed to show"); });
  ad->on_failed_to_load.add([&](auto&, const eng::AdErrorEventArgs& e) {
    events.push_back(std::string("failed to load ") + eng::ad_error_name(e.code));
  });

  ad->show();  // not loaded yet
  h.step();
  ad->load({});
  h.run_seconds(1.1);
  ad->show();
  ASSERT_NE(overlay().current(), nullptr);
  EXPECT_EQ(overlay().current()->title, "Test ad");
  EXPECT_EQ(overlay().current()->unit, eng::kTestInterstitialUnit);
  EXPECT_FALSE(ad->is_loaded()) << "spent by its show";
  h.step();
  // The refusal arrives while the ad is still on screen, which is why it stands before "closed" in
  // the expected list.
  ad->load({});  // a shown ad cannot be loaded again
  h.step();
  EXPECT_TRUE(h.click(eng::kCloseAdObject));
  EXPECT_FALSE(overlay().showing());
  h.step();
  // Comparing the whole list checks order and count together: an event that came twice or too
  // early would fail here.
  EXPECT_EQ(events, (std::vector<std::string>{"failed to show", "opening", "failed to load InvalidRequest",
                                              "closed"}));
}

TEST_F(PrimaryAdsTest, SecondFullScreenAdWhileOneIsShownFailsToShow) {
  auto a = eng::InterstitialAd::create(h.game(), std::string(eng::kTestInterstitialUnit));
  auto b = eng::InterstitialAd::create(h.game(), std::string(eng::kTestInterstitialUnit));
  int failed = 0;
  b->on_failed_to_show.add([&](auto&, auto&) { ++failed; });
  a->load({});
  b->load({});
  h.run_seconds(1.1);
  a->show();
  b->show();
  h.step();
  EXPECT_EQ(failed, 1);
  // A refused show does not use the ad up, unlike a successful one.
  EXPECT_TRUE(b->is_loaded()) << "still usable later";
}

TEST_F(PrimaryAdsTest, RewardedVideoRewardsOnlyWhenWatchedToTheEnd) {
  struct Case {
    const char* name;
    double close_after;  // real seconds after the show; 0: let the headless auto-close do it
    bool rewarded;
  };
  // The reward falls due somewhere between 1.0 and 4.5 seconds. The 4.5 must also stay below the
  // time of the automatic close, or the click would find no button.
  const Case cases[] = {
      {"closed early", 1.0, false}, {"closed after the video", 4.5, true}, {"auto-closed", 0, true}};
  for (const auto& c : cases) {
    // A shown ad is spent, so each row needs its own.
    auto ad = eng::RewardedAd::create(h.game(), std::string(eng::kTestRewardedUnit));
    std::vector<std::string> events;
    ad->on_user_earned_reward.add([&](auto&, const eng::Reward&) { events.push_back("reward"); });
    ad->on_closed.add([&](auto&, auto&) { events.push_back("closed"); });
    ad->load({});
    h.run_seconds(1.1);
    ASSERT_TRUE(ad->is_loaded()) << c.name;
    ad->show();
    if (c.close_after > 0) {
      h.run_seconds(c.close_after);
      EXPECT_TRUE(h.click(eng::kCloseAdObject)) << c.name;
    }
    // The empty check must come first, because back() on an empty vector is undefined. In the
    // "auto-closed" row this wait is also what lets the ad run to its end.
    h.run_until([&] { return !events.empty() && events.back() == "closed"; }, 10);
    const auto expected =
        c.rewarded ? std::vector<std::string>{"reward", "closed"} : std::vector<std::string>{"closed"};
    EXPECT_EQ(events, expected) << c.name;
  }
}

TEST_F(PrimaryAdsTest, HeadlessAdClosesAfterFiveRealSecondsWhateverTheTimeScale) {
  auto ad = eng::InterstitialAd::create(h.game(), std::string(eng::kTestInterstitialUnit));
  ad->load({});
  h.run_seconds(1.1);
  // Set only after the load is done, so that just the showing runs with game time stopped.
  h.game().clock().set_time_scale(0);
  ad->show();
  h.run_seconds(4.9);
  EXPECT_TRUE(overlay().showing());
  EXPECT_NE(h.scene().find(eng::kCloseAdObject), nullptr);
  // 4.9 and then 5.1 seconds after the show bracket the automatic close.
  h.run_seconds(0.2);
  EXPECT_FALSE(overlay().showing());
  h.step();
  EXPECT_EQ(h.scene().find(eng::kCloseAdObject), nullptr);
}

TEST(BannerRect, SizesAndPositionsOnScreen) {
  struct Case {
    eng::AdSize size;
    eng::AdPosition pos;
    eng::ScreenRect expected;
  };
  // The origin is the top left corner. On 1280 by 720, TopRight gives x = 1280 - 320 = 960, a
  // centred 300 wide banner x = (1280 - 300) / 2 = 490, and Bottom y = 720 - 50 = 670.
  const Case cases[] = {
      {eng::AdSize::Banner, eng::AdPosition::TopRight, {960, 0, 320, 50}},
      {eng::AdSize::Banner, eng::AdPosition::TopLeft, {0, 0, 320, 50}},
      {eng::AdSize::MediumRectangle, eng::AdPosition::Top, {490, 0, 300, 250}},
      {eng::AdSize::Banner, eng::AdPosition::Bottom, {480, 670, 320, 50}},
      {eng::AdSize::MediumRectangle, eng::AdPosition::BottomLeft, {0, 470, 300, 250}},
      {eng::AdSize::SmartBanner, eng::AdPosition::Top, {0, 0, 1280, 50}},
  };
  for (const auto& c : cases) {
    auto r = eng::banner_rect(c.size, c.pos, 1280, 720);
    EXPECT_FLOAT_EQ(r.x, c.expected.x);
    EXPECT_FLOAT_EQ(r.y, c.expected.y);
    EXPECT_FLOAT_EQ(r.w, c.expected.w);
    EXPECT_FLOAT_EQ(r.h, c.expected.h);
  }
  // The last argument is a scale: 1440 pixels at 2 count like 720, whose height of 50 doubles to
  // 100. The taller 1200 screen below gets 90, so a smart banner's height depends on the screen.
  EXPECT_FLOAT_EQ(eng::banner_rect(eng::AdSize::SmartBanner, eng::AdPosition::Top, 2560, 1440, 2).h, 100);
  EXPECT_FLOAT_EQ(eng::banner_rect(eng::AdSize::SmartBanner, eng::AdPosition::Top, 800, 1200).h, 90);
}

}  // namespace
