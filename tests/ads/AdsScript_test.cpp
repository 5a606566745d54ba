/*
 * Pins down the ad manager by comparing the call logs of two simulated networks, the banners on
 * screen, stored values and the time scale. Start-up requests two banners and an interstitial from
 * the primary network; later calls show or hide those banner slots, or show the interstitial, with
 * the secondary network as the fallback for some operations. Loads are answered a second later, so
 * a test runs the clock 1.1 seconds to get loaded ads, or acts at once to catch the loading state.
 * Logs are cleared after start-up where a test must see just its own requests.
 */
#include "ads/AdsScript.h"

#include <gtest/gtest.h>

#include "engine/store/store.h"
#include "tests/ads/ads_fixture.h"

namespace {

using eng::AdPosition;
using eng::AdSize;
using Lines = std::vector<std::string>;

// Table tests leave this class's own world unloaded and build a fresh AdsFixture for each row, so
// that stored values, logs and network calls start blank.
class AdsScriptTest : public ::testing::Test, public test::AdsFixture {
 protected:
  // Start-up with every load answered.
  AdsScript& started(bool testAd = true) {
    AdsScript& ads = loadManager(testAd);
    // The fixture's latency is 1.0 second; the extra tenth lets the answers be delivered.
    h.run_seconds(1.1);
    return ads;
  }
  // A banner reduced to what a player sees. Equality allows whole lists to be compared, and
  // GoogleTest picks up PrintTo to print a readable line on a mismatch.
  struct Shown {
    std::string size;
    AdPosition position;
    friend bool operator==(const Shown&, const Shown&) = default;
    friend void PrintTo(const Shown& s, std::ostream* os) {
      *os << s.size << " " << eng::ad_position_name(s.position);
    }
  };
  // Keeps the order in which the network lists its banners, so comparisons depend on that order as
  // well as on the content.
  std::vector<Shown> visible() {
    std::vector<Shown> out;
    for (auto& b : primary().visible_banners()) out.push_back({eng::ad_size_name(b->size()), b->position()});
    return out;
  }
};

TEST_F(AdsScriptTest, StartUpPublishesInstanceAndRequestsTwoBannersAndAnInterstitial) {
  // Starts from a scale other than 1, so the check below proves that the manager sets it.
  h.game().clock().set_time_scale(0.5f);
  AdsScript& ads = loadManager(true);
  EXPECT_EQ(AdsScript::instance.get(), &ads);
  EXPECT_EQ(timeScale(), 1.f);
  EXPECT_EQ(stored(keys::MainLoading), 1);
  EXPECT_TRUE(ads.object().kept_across_loads());
  const std::string banner(eng::kTestBannerUnit);
  // The whole log is compared, which fixes the order too: interstitial first, then each banner
  // created before it is loaded.
  EXPECT_EQ(
      primary().calls(),
      (Lines{"initialize", "interstitial load " + std::string(eng::kTestInterstitialUnit),
             "banner create " + banner + " 320x50 TopRight", "banner load " + banner + " 320x50 TopRight",
             "banner create " + banner + " 300x250 TopRight",
             "banner load " + banner + " 300x250 TopRight"}));
  EXPECT_EQ(secondary().calls(), Lines{"initialize 1234567 test"});
  h.run_seconds(1.1);
  // The first banner waits hidden; the medium rectangle shows until the first ShowBanner.
  EXPECT_EQ(visible(), (std::vector<Shown>{{"300x250", AdPosition::TopRight}}));
  EXPECT_TRUE(ads.interstitalAd->is_loaded());
  EXPECT_TRUE(h.logged("Vantor Ads initialization complete."));
}

TEST_F(AdsScriptTest, TestModeChoosesTheUnits) {
  struct Case {
    bool testAd;
    std::string banner, banner2, interstitial;
    const char* secondaryInit;
  };
  // Test mode puts the same unit in both banner slots, while production gives each slot its own.
  // The secondary network keeps its identifier in both modes and is told of test mode by a flag in
  // its initialize call.
  const Case cases[] = {
      {true, std::string(eng::kTestBannerUnit), std::string(eng::kTestBannerUnit),
       std::string(eng::kTestInterstitialUnit), "initialize 1234567 test"},
      {false, test::kProdBanner, test::kProdBanner2, test::kProdInterstitial, "initialize 1234567"},
  };
  for (const auto& c : cases) {
    AdsFixture fresh;
    AdsScript& ads = fresh.loadManager(c.testAd);
    EXPECT_EQ(ads.bannerView->ad_unit(), c.banner);
    EXPECT_EQ(ads.bannerView2->ad_unit(), c.banner2);
    EXPECT_EQ(ads.interstitalAd->ad_unit(), c.interstitial);
    EXPECT_EQ(ads.Vantor_AD_ID, "1234567") << "never replaced";
    EXPECT_EQ(fresh.secondary().calls(), Lines{c.secondaryInit});
  }
}

TEST_F(AdsScriptTest, RemoveAdsAndAdsUnlockSwitchAdsOff) {
  struct Case {
    int removeAds, adsUnlock;
    int adsUnlockAfter;
    bool adsOn;
  };
  // Either flag alone switches ads off. In the first row RemoveAds is 1 and ADSUNLOCK 0, and
  // ADSUNLOCK ends as 1: start-up carries the first flag over into the second.
  const Case cases[] = {{1, 0, 1, false}, {0, 1, 1, false}, {1, 1, 1, false}, {0, 0, 0, true}};
  for (const auto& c : cases) {
    AdsFixture fresh;
    fresh.h.store().set(keys::RemoveAds, c.removeAds);
    fresh.h.store().set(keys::ADSUNLOCK, c.adsUnlock);
    AdsScript& ads = fresh.loadManager();
    EXPECT_EQ(fresh.stored(keys::ADSUNLOCK), c.adsUnlockAfter);
    EXPECT_EQ(fresh.stored(keys::MainLoading), 1);
    EXPECT_TRUE(ads.object().kept_across_loads());
    EXPECT_EQ(ads.bannerView != nullptr, c.adsOn);
    EXPECT_EQ(ads.interstitalAd != nullptr, c.adsOn);
    EXPECT_EQ(fresh.primary().calls().empty(), !c.adsOn);
    EXPECT_EQ(fresh.secondary().calls().empty(), !c.adsOn);
    // With ads off the banner and interstitial members are null, so the calls below also check
    // that the show operations cope with that. ShowBanner still logs its name but stores no
    // position.
    if (c.adsOn) continue;
    ads.ShowBanner("TopRight");
    ads.ShowAdOnLevelCompleteOrPause();
    ads.ShowInterstitial();
    fresh.h.run_seconds(1.5);
    EXPECT_TRUE(fresh.h.logged("isAdmob = TopRight"));
    EXPECT_EQ(fresh.stored(keys::BannerPos), 0);
    EXPECT_TRUE(fresh.primary().calls().empty());
    EXPECT_TRUE(fresh.secondary().calls().empty());
    EXPECT_FALSE(fresh.overlay().showing());
  }
}

TEST_F(AdsScriptTest, BannerNameTable) {
  struct Case {
    const char* name;
    std::vector<Shown> shown;
    int bannerPos;  // 9: left as it was
    bool newRequest;
  };
  // TopRight, TopRightBig and BottomRight reuse the banners loaded at start-up; the other known
  // names request a new one. Matching is case-sensitive, and a name that matches nothing still
  // hides the medium rectangle that start-up left on screen, hence the empty lists in the last
  // rows.
  const Case cases[] = {
      {"TopLeft", {{"320x50", AdPosition::TopLeft}}, 9, true},
      {"TopCenter", {{"320x50", AdPosition::Top}}, 9, true},
      {"TopCenterBig", {{"300x250", AdPosition::Top}}, 9, true},
      {"TopRight", {{"320x50", AdPosition::TopRight}}, 1, false},
      {"TopRightBig", {{"300x250", AdPosition::TopRight}}, 2, false},
      {"BottomLeft", {{"300x250", AdPosition::BottomLeft}}, 9, true},
      {"BottomRight", {{"300x250", AdPosition::TopRight}}, 9, false},
      {"BottomCenter", {{"320x50", AdPosition::Bottom}}, 9, true},
      {"CenterBig", {{"300x250", AdPosition::Top}}, 9, true},
      {"Smart", {{"smart", AdPosition::Top}}, 9, true},
      {"BottomBannerSmall", {{"320x50", AdPosition::Bottom}}, 9, true},
      {"topright", {}, 9, false},
      {"TOPRIGHTBIG", {}, 9, false},
      {"", {}, 9, false},
  };
  for (const auto& c : cases) {
    AdsFixture fresh;
    // No name stores 9, so finding it afterwards means the call left BannerPos alone.
    fresh.h.store().set(keys::BannerPos, 9);
    AdsScript& ads = fresh.loadManager();
    fresh.h.run_seconds(1.1);
    fresh.primary().clear_calls();
    ads.ShowBanner(c.name);
    // Checked before the clock moves: a new request is made within the ShowBanner call itself, and
    // the banner appears after the wait below.
    EXPECT_EQ(fresh.primary().calls().empty(), !c.newRequest) << c.name;
    fresh.h.run_seconds(1.1);
    std::vector<Shown> shown;
    for (auto& b : fresh.primary().visible_banners())
      shown.push_back({eng::ad_size_name(b->size()), b->position()});
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_EQ(fresh.stored(keys::BannerPos), c.bannerPos) << c.name;
    EXPECT_TRUE(fresh.h.logged(std::string("isAdmob = ") + c.name)) << c.name;
  }
}

TEST_F(AdsScriptTest, TopRightShowsWhateverTheFirstSlotHolds) {
  AdsScript& ads = started();
  // Puts a new banner at the top left into the first slot. TopRight then shows that same banner
  // where it is, yet stores 1 as it would for the original.
  ads.ShowBanner("TopLeft");
  h.run_seconds(1.1);
  ads.ShowBanner("TopRight");
  EXPECT_EQ(visible(), (std::vector<Shown>{{"320x50", AdPosition::TopLeft}}));
  EXPECT_EQ(stored(keys::BannerPos), 1);
}

TEST_F(AdsScriptTest, TopRightThenTopRightBigLeavesOnlyTheMediumRectangle) {
  AdsScript& ads = started();
  ads.ShowBanner("TopRight");
  EXPECT_EQ(visible(), (std::vector<Shown>{{"320x50", AdPosition::TopRight}}));
  // Both banners are already loaded, so the swap needs no waiting: the small one is hidden and the
  // medium one shown within the call.
  ads.ShowBanner("TopRightBig");
  EXPECT_EQ(visible(), (std::vector<Shown>{{"300x250", AdPosition::TopRight}}));
  EXPECT_EQ(stored(keys::BannerPos), 2);
}

TEST_F(AdsScriptTest, NoReachableNetworkLeavesTheBannerOnScreen) {
  AdsScript& ads = started();
  ads.ShowBanner("TopRight");
  // From here ShowBanner logs its name and goes no further. TopRightBig would have stored 2, so
  // the 1 left by TopRight shows that the store was not touched either.
  reach(eng::Reachability::NotReachable);
  primary().clear_calls();
  ads.ShowBanner("TopRightBig");
  ads.ShowBanner("Smart");
  EXPECT_EQ(visible(), (std::vector<Shown>{{"320x50", AdPosition::TopRight}}));
  EXPECT_EQ(stored(keys::BannerPos), 1);
  EXPECT_TRUE(primary().calls().empty());
  EXPECT_TRUE(h.logged("isAdmob = Smart"));
}

// Carrier data and local network both count as online; only NotReachable gives false.
TEST_F(AdsScriptTest, CheckInternetReadsTheReachabilityState) {
  AdsScript& ads = started();
  const std::pair<eng::Reachability, bool> cases[] = {{eng::Reachability::NotReachable, false},
                                                      {eng::Reachability::ViaCarrierDataNetwork, true},
                                                      {eng::Reachability::ViaLocalAreaNetwork, true}};
  for (auto [r, expected] : cases) {
    reach(r);
    EXPECT_EQ(ads.CheckInternet(), expected) << eng::reachability_name(r);
  }
}

TEST_F(AdsScriptTest, BannerOperationsWithoutTheFlagOrNetworkTests) {
  AdsScript& ads = started();
  reach(eng::Reachability::NotReachable);
  // Unlike ShowBanner, this adds the small banner without hiding the medium one, which gives two
  // on screen.
  ads.ShowSmallBanner();
  EXPECT_EQ(visible().size(), 2u);
  ads.RemoveBanner2();
  EXPECT_EQ(visible(), (std::vector<Shown>{{"320x50", AdPosition::TopRight}}));
  ads.RemoveBanner();
  EXPECT_TRUE(visible().empty());
  // Comes back at once with no network and no waiting, so RemoveBanner2 must have hidden the
  // banner and kept it loaded.
  ads.ShowBigBanner();
  EXPECT_EQ(visible(), (std::vector<Shown>{{"300x250", AdPosition::TopRight}}));
}

TEST_F(AdsScriptTest, LoadedInterstitialShowsAndAFreshOneLoads) {
  AdsScript& ads = started();
  // Kept for comparison: showing the ad replaces interstitalAd within the same call, and the
  // replacement is still loading when the call returns.
  auto first = ads.interstitalAd;
  ads.ShowAdOnLevelCompleteOrPause();
  ASSERT_TRUE(overlay().showing());
  EXPECT_EQ(overlay().current()->network, "primary");
  EXPECT_NE(ads.interstitalAd, first);
  EXPECT_EQ(ads.interstitalAd->state(), eng::AdLoadState::Loading);
  EXPECT_EQ(timeScale(), 1.f) << "the primary path leaves the time scale to the caller";
  // The single entry is the initialize call from start-up.
  EXPECT_TRUE(secondary().calls().size() == 1) << "no fallback";
}

TEST_F(AdsScriptTest, TwoCallsInARowFallBackTheSecondTime) {
  AdsScript& ads = started();
  secondary().clear_calls();
  ads.ShowAdOnLevelCompleteOrPause();
  // The first call showed the loaded ad and started a replacement. That one is still loading here,
  // so this call turns to the secondary network.
  ads.ShowAdOnLevelCompleteOrPause();
  EXPECT_EQ(secondary().calls(), Lines{"load Android_Interstitial"});
  // The primary ad is closed before the secondary one arrives.
  EXPECT_TRUE(h.click(eng::kCloseAdObject));
  ASSERT_TRUE(h.run_until([&] { return h.logged("OnVantorAdsShowStart"); }, 3));
  EXPECT_TRUE(h.logged("OnVantorAdsAdLoaded"));
  EXPECT_EQ(overlay().current()->unit, "Android_Interstitial");
  // The secondary network's callbacks stop game time when its ad starts and set it back to 1 when
  // the ad completes; the primary path does neither.
  EXPECT_EQ(timeScale(), 0.f);
  ASSERT_TRUE(h.run_until([&] { return h.logged("OnVantorAdsShowComplete COMPLETED"); }, 7));
  EXPECT_EQ(timeScale(), 1.f);
  EXPECT_FALSE(h.logged("rewared Player"));
}

TEST_F(AdsScriptTest, UnloadedInterstitialFallsBackWithoutRequestingItAgain) {
  // Set before start-up, so the interstitial requested there fails and stays unloaded for the
  // whole test.
  primary().simulation.fill = false;
  AdsScript& ads = started();
  secondary().simulation.fill = true;
  primary().clear_calls();
  for (auto op :
       {&AdsScript::ShowAdOnLevelCompleteOrPause, &AdsScript::ShowAdOnLevelFail, &AdsScript::ShowVantorAD}) {
    secondary().clear_calls();
    // Without this, the completion line of the previous operation would end the wait below
    // immediately.
    h.clear_logs();
    (ads.*op)();
    EXPECT_EQ(secondary().calls(), Lines{"load Android_Interstitial"});
    ASSERT_TRUE(h.run_until([&] { return h.logged("OnVantorAdsShowComplete COMPLETED"); }, 8));
    EXPECT_EQ(timeScale(), 1.f);
  }
  // Checked once after three fallbacks: none of them asked the primary network for another
  // interstitial.
  EXPECT_TRUE(primary().calls().empty());
}

// With nothing loaded this operation does nothing, where ShowAdOnLevelCompleteOrPause would load a
// secondary ad.
TEST_F(AdsScriptTest, ShowInterstitialNeverFallsBack) {
  primary().simulation.fill = false;
  AdsScript& ads = started();
  secondary().clear_calls();
  ads.ShowInterstitial();
  EXPECT_TRUE(secondary().calls().empty());
  EXPECT_FALSE(overlay().showing());
  EXPECT_FALSE(ads.CheckInterstitialAvailability());
}

// Availability needs a reachable network, an existing ad object and a finished load; the steps
// below take away one of these at a time.
TEST_F(AdsScriptTest, CheckInterstitialAvailability) {
  AdsScript& ads = loadManager();
  EXPECT_FALSE(ads.CheckInterstitialAvailability()) << "still loading";
  h.run_seconds(1.1);
  EXPECT_TRUE(ads.CheckInterstitialAvailability());
  reach(eng::Reachability::NotReachable);
  EXPECT_FALSE(ads.CheckInterstitialAvailability());
  ads.interstitalAd.reset();
  // The network is restored first so that the missing ad object is the sole reason for the final
  // false.
  reach(eng::Reachability::ViaLocalAreaNetwork);
  EXPECT_FALSE(ads.CheckInterstitialAvailability());
}

TEST_F(AdsScriptTest, SecondaryShowFailureLeavesTheTimeScale) {
  AdsScript& ads = started();
  ads.ShowInterstitial();  // the primary ad holds the screen
  ASSERT_TRUE(overlay().showing());
  // A scale that is neither 0 nor 1 reveals a write by the start callback as well as one by the
  // completion callback.
  h.game().clock().set_time_scale(0.25f);
  ads.LoadInerstitialAd();
  ASSERT_TRUE(h.run_until([&] { return h.logged("OnVantorAdsShowFailure"); }, 3));
  EXPECT_EQ(timeScale(), 0.25f);
  EXPECT_FALSE(h.logged("OnVantorAdsShowStart"));
}

TEST_F(AdsScriptTest, SecondaryCallbackLogLines) {
  {
    AdsFixture noId;
    noId.h.load([](eng::Scene& s) {
      s.create("AdManager").add_with<AdsScript>([](AdsScript& a) { a.Vantor_AD_ID = ""; });
    });
    noId.h.run_seconds(1.1);
    EXPECT_TRUE(
        noId.h.logged("Vantor Ads Initialization Failed: INVALID_ARGUMENT - The game identifier is empty"));
  }

  // The noId world ended with the block above, so its manager no longer occupies the static
  // AdsScript::instance when this one starts.
  AdsScript& ads = started();
  secondary().simulation.fill = false;
  ads.LoadInerstitialAd();
  h.run_seconds(1.1);
  EXPECT_TRUE(h.logged(
      "Error showing Ad Unit Android_Interstitial: NO_FILL - No ad to show for Android_Interstitial"));
  secondary().simulation.fill = true;
  ads.LoadInerstitialAd();
  ASSERT_TRUE(h.run_until([&] { return overlay().showing(); }, 2));
  // Clicks the ad itself, not its close button; the step after it lets the callback reach the log.
  overlay().click_ad();
  h.step();
  EXPECT_TRUE(h.logged("OnVantorAdsShowClick"));
}

// Game time is stopped during the show and returns to 1 for both outcomes, but the reward line is
// logged just for COMPLETED. A skipped show must still restore the time scale, or the game would
// stay frozen.
TEST_F(AdsScriptTest, RewardedPlacementRewardsOnlyACompletedShow) {
  struct Case {
    const char* name;
    bool closeEarly;
    const char* complete;
    bool rewarded;
  };
  const Case cases[] = {{"watched", false, "OnVantorAdsShowComplete COMPLETED", true},
                        {"skipped", true, "OnVantorAdsShowComplete SKIPPED", false}};
  for (const auto& c : cases) {
    AdsFixture fresh;
    AdsScript& ads = fresh.loadManager();
    fresh.h.run_seconds(1.1);
    ads.LoadRewardedAdVantor();
    ASSERT_TRUE(fresh.h.run_until([&] { return fresh.h.logged("OnVantorAdsShowStart"); }, 3)) << c.name;
    EXPECT_EQ(fresh.timeScale(), 0.f);
    if (c.closeEarly) fresh.h.click(eng::kCloseAdObject);
    ASSERT_TRUE(fresh.h.run_until([&] { return fresh.h.logged(c.complete); }, 7)) << c.name;
    EXPECT_EQ(fresh.h.logged("rewared Player"), c.rewarded) << c.name;
    EXPECT_EQ(fresh.timeScale(), 1.f) << c.name;
  }
}

// These operations are callable but have no effect. The 1.1 seconds afterwards give a delayed load
// the time to show up in the call logs.
TEST_F(AdsScriptTest, ReservedOperationsChangeNothing) {
  AdsScript& ads = started();
  primary().clear_calls();
  secondary().clear_calls();
  const float before = timeScale();
  ads.ShowRewardedInterstitialAd();
  ads.LoadingMain();
  ads.LoadRemoteSettingParameters();
  h.run_seconds(1.1);
  EXPECT_TRUE(primary().calls().empty());
  EXPECT_TRUE(secondary().calls().empty());
  EXPECT_EQ(ads.rewardedInterstitialAd, nullptr);
  EXPECT_EQ(timeScale(), before);
}

// Each operation replaces the banner in its own slot. The new banners come on screen once loaded,
// with no separate show call, unlike the small banner at start-up, which waits hidden.
TEST_F(AdsScriptTest, LoadBannerOperationsRequestNewBanners) {
  AdsScript& ads = started();
  auto second = ads.bannerView2;
  ads.LoadBannerAD(AdSize::Banner, AdPosition::BottomLeft);
  ads.LoadBannerAD2(AdSize::Banner, AdPosition::BottomRight);
  EXPECT_NE(ads.bannerView2, second);
  second.reset();  // the replaced banner leaves the screen with its last reference
  h.run_seconds(1.1);
  EXPECT_EQ(visible(),
            (std::vector<Shown>{{"320x50", AdPosition::BottomLeft}, {"320x50", AdPosition::BottomRight}}));
}

TEST_F(AdsScriptTest, ReloadedBootSceneKeepsTheFirstManagerAndItsBanners) {
  // Added first, so this scene has build index 0, the number that the load calls below use.
  h.game().add_scene("Boot", [](eng::Scene& s) {
    s.create("AdManager").add_with<AdsScript>([](AdsScript& a) { a.Vantor_AD_ID = "1234567"; });
  });
  h.game().add_scene("Menu_scene", [](eng::Scene& s) { s.create("Menu"); });
  // Takes effect before returning, so the instance can be read on the next line. The later
  // load_scene calls are each followed by a step.
  h.game().load_scene_now(0);
  AdsScript* first = AdsScript::instance.get();
  ASSERT_NE(first, nullptr);
  h.run_seconds(1.1);
  first->ShowBanner("TopRightBig");
  auto banner = first->bannerView;
  auto banner2 = first->bannerView2;
  h.game().load_scene("Menu_scene");
  h.step();
  // One full return to the boot scene happens before the logs are cleared; the second return,
  // further down, is the one whose effects are measured.
  h.game().load_scene(0);
  h.step();
  primary().clear_calls();
  secondary().clear_calls();
  h.game().clock().set_time_scale(0.5f);
  const int mainLoading = stored(keys::MainLoading);
  // A starting manager writes 1 here and sets the time scale to 1. With 0 and 0.5 in place
  // beforehand, either write by the second manager would be visible.
  h.store().set(keys::MainLoading, 0);
  h.game().load_scene(0);
  // Leaves time both for the scene load and for the second manager's removal before the counts are
  // taken.
  h.step(2);
  EXPECT_EQ(AdsScript::instance.get(), first);
  EXPECT_EQ(first->bannerView, banner);
  EXPECT_EQ(first->bannerView2, banner2);
  EXPECT_EQ(h.scene().find_all<AdsScript>().size(), 1u);
  EXPECT_EQ(primary().banners().size(), 2u);
  EXPECT_TRUE(primary().calls().empty());
  EXPECT_TRUE(secondary().calls().empty());
  EXPECT_EQ(timeScale(), 0.5f) << "the removed manager changes nothing";
  EXPECT_EQ(mainLoading, 1);
  EXPECT_EQ(stored(keys::MainLoading), 0);
  EXPECT_EQ(visible(), (std::vector<Shown>{{"300x250", AdPosition::TopRight}}));
}

TEST_F(AdsScriptTest, InstanceEmptiesWhenTheManagerIsGone) {
  {
    AdsFixture other;
    other.loadManager();
    EXPECT_TRUE(AdsScript::instance);
  }
  // The world that owned the manager ended with the block, and the static reference must then read
  // as empty; a stale one would affect the next world in the same process.
  EXPECT_FALSE(AdsScript::instance);
}

}  // namespace
