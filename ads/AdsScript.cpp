/*
 * Decides when banners and full-screen ads appear, across two ad networks. on_create sets up both
 * networks and fills the two banner slots and the interstitial, unless the stored ADSUNLOCK key is
 * 1. The level-end and pause calls go through showWithFallback, which shows the primary
 * interstitial if it is ready and otherwise asks the secondary network for one; that one comes
 * back through on_ad_loaded, which shows it. Time is stopped in on_show_start and handed back in
 * on_show_complete through ads::resume_after_ad, so the pause state is respected.
 */
#include "ads/AdsScript.h"

#include "ads/after_ad.h"
#include "engine/core/game.h"
#include "engine/core/scene.h"
#include "engine/simulated/services.h"
#include "engine/store/store.h"
#include "stored_keys/StoredKeys.h"

eng::Ref<AdsScript> AdsScript::adScript;
bool AdsScript::isAd = false;
eng::Ref<AdsScript> AdsScript::instance;

namespace {

constexpr const char* kFallbackPlacement = "Android_Interstitial";
constexpr const char* kRewardedPlacement = "Rewarded_Android";

}  // namespace

void AdsScript::on_create() {
  // Loading the boot scene again must not start a second manager with banners of its own.
  if (instance && instance.get() != this) {
    // Leaves before the time scale, the store or instance is touched, so the running manager's
    // state is undisturbed.
    destroy();
    return;
  }
  game().clock().set_time_scale(1);
  instance.reset(this);
  // The identifiers must be swapped before the requests further down, which read these fields when
  // they create their ads.
  if (TestAD) {
    BannerAD_ID = std::string(eng::kTestBannerUnit);
    BannerAD_ID2 = std::string(eng::kTestBannerUnit);
    Interstitial_ID = std::string(eng::kTestInterstitialUnit);
  }
  eng::Store& store = game().store();
  store.set(keys::MainLoading, 1);
  // The checks in this class look only at ADSUNLOCK, so RemoveAds is carried over to it before the
  // test that follows.
  if (store.get(keys::RemoveAds) == 1) store.set(keys::ADSUNLOCK, 1);
  // With ads off nothing is created and the banner and interstitial pointers stay null, which is
  // why the other methods test them before use.
  if (store.get(keys::ADSUNLOCK) != 1) {
    eng::primary_ads(game()).initialize([] {});
    eng::secondary_ads(game()).initialize(Vantor_AD_ID, TestAD, this, this);
    LoadInterstitialAds();
    Request_Banner(eng::AdSize::Banner, eng::AdPosition::TopRight);
    Request_Banner2(eng::AdSize::MediumRectangle, eng::AdPosition::TopRight);
    // Both slots are created at the top right; hiding the first keeps it from overlapping the
    // second.
    bannerView->hide();
  }
  object().keep_across_loads();
}

bool AdsScript::adsSwitchedOff() const { return game().store().get(keys::ADSUNLOCK) == 1; }

void AdsScript::ShowBanner(std::string bannerName) {
  log("isAdmob = " + bannerName);
  // Returning before the two hide calls leaves the screen as it was. Past this point both slots
  // are hidden, so a name that matches no branch ends with no banner from either.
  if (adsSwitchedOff() || !CheckInternet()) return;
  if (bannerView) bannerView->hide();
  if (bannerView2) bannerView2->hide();

  using Size = eng::AdSize;
  using Pos = eng::AdPosition;
  eng::Store& store = game().store();
  if (bannerName == "TopLeft") {
    Request_Banner(Size::Banner, Pos::TopLeft);
  } else if (bannerName == "TopCenter") {
    Request_Banner(Size::Banner, Pos::Top);
  } else if (bannerName == "TopCenterBig") {
    Request_Banner(Size::MediumRectangle, Pos::Top);
  } else if (bannerName == "TopRight") {
    // Only the two top-right names write BannerPos: 1 for the first slot, 2 for the second.
    store.set(keys::BannerPos, 1);
    if (bannerView) bannerView->show();
  } else if (bannerName == "TopRightBig") {
    store.set(keys::BannerPos, 2);
    if (bannerView2) bannerView2->show();
  } else if (bannerName == "BottomLeft") {
    Request_Banner(Size::MediumRectangle, Pos::BottomLeft);
  } else if (bannerName == "BottomRight") {
    // The second slot sits at the top right; this name shows it all the same.
    if (bannerView2) bannerView2->show();
  } else if (bannerName == "BottomCenter") {
    Request_Banner(Size::Banner, Pos::Bottom);
  } else if (bannerName == "CenterBig") {
    // Placed at the top centre, not the middle of the screen.
    Request_Banner(Size::MediumRectangle, Pos::Top);
  } else if (bannerName == "Smart") {
    Request_Banner(Size::SmartBanner, Pos::Top);
  } else if (bannerName == "BottomBannerSmall") {
    Request_Banner(Size::Banner, Pos::Bottom);
  }
}

bool AdsScript::CheckInternet() {
  switch (eng::application(game()).reachability()) {
    case eng::Reachability::ViaCarrierDataNetwork:
    case eng::Reachability::ViaLocalAreaNetwork:
      return true;
    case eng::Reachability::NotReachable:
      return false;
  }
  // Reached only for a value outside the three cases, which counts as no network.
  return false;
}

void AdsScript::RemoveBanner() {
  if (bannerView) bannerView->hide();
}

void AdsScript::RemoveBanner2() {
  if (bannerView2) bannerView2->hide();
}

void AdsScript::ShowSmallBanner() {
  if (bannerView) bannerView->show();
}

void AdsScript::ShowBigBanner() {
  if (bannerView2) bannerView2->show();
}

void AdsScript::LoadBannerAD(eng::AdSize size, eng::AdPosition position) { Request_Banner(size, position); }

void AdsScript::LoadBannerAD2(eng::AdSize size, eng::AdPosition position) { Request_Banner2(size, position); }

void AdsScript::Request_Banner(eng::AdSize size, eng::AdPosition position) {
  // The banner replaced here is dropped: it leaves the screen with its last reference.
  bannerView = eng::BannerView::create(game(), BannerAD_ID, size, position);
  bannerView->load(eng::AdRequest{});
}

void AdsScript::Request_Banner2(eng::AdSize size, eng::AdPosition position) {
  bannerView2 = eng::BannerView::create(game(), BannerAD_ID2, size, position);
  bannerView2->load(eng::AdRequest{});
}

void AdsScript::LoadInterstitialAds() {
  interstitalAd = eng::InterstitialAd::create(game(), Interstitial_ID);
  interstitalAd->load(eng::AdRequest{});
}

// An ad from the fallback path may appear well after this returns, since it must load first; the
// primary path shows at once.
void AdsScript::showWithFallback() {
  if (adsSwitchedOff() || !CheckInternet()) return;
  if (interstitalAd && interstitalAd->is_loaded()) {
    interstitalAd->show();
    // An interstitial serves one show, so the next is requested straight away to have time to load
    // before the following break.
    LoadInterstitialAds();
    return;
  }
  LoadInerstitialAd();
}

void AdsScript::ShowAdOnLevelCompleteOrPause() { showWithFallback(); }

void AdsScript::ShowAdOnLevelFail() { showWithFallback(); }

void AdsScript::ShowVantorAD() { showWithFallback(); }

void AdsScript::ShowInterstitial() {
  if (adsSwitchedOff() || !CheckInternet()) return;
  if (!interstitalAd || !interstitalAd->is_loaded()) return;
  interstitalAd->show();
  LoadInterstitialAds();
}

bool AdsScript::CheckInterstitialAvailability() {
  // Null when start-up ran with ads switched off, as nothing was requested then.
  if (!interstitalAd) return false;
  return interstitalAd->is_loaded() && CheckInternet();
}

void AdsScript::LoadInerstitialAd() { eng::secondary_ads(game()).load(kFallbackPlacement, this, this); }

void AdsScript::LoadRewardedAdVantor() { eng::secondary_ads(game()).load(kRewardedPlacement, this, this); }

void AdsScript::on_initialization_complete() { log("Vantor Ads initialization complete."); }

void AdsScript::on_initialization_failed(eng::InitializationError error, const std::string& message) {
  log(std::string("Vantor Ads Initialization Failed: ") + eng::error_name(error) + " - " + message);
}

void AdsScript::on_ad_loaded(const std::string& placement) {
  log("OnVantorAdsAdLoaded");
  // The interstitial and rewarded placements share this listener; passing placement on shows the
  // one that was loaded.
  eng::secondary_ads(game()).show(placement, this, this);
}

void AdsScript::on_ad_load_failed(const std::string& placement, eng::LoadError error,
                                  const std::string& message) {
  log("Error showing Ad Unit " + placement + ": " + eng::error_name(error) + " - " + message);
}

void AdsScript::on_show_failure(const std::string& /*placement*/, eng::ShowError /*error*/,
                                const std::string& /*message*/) {
  log("OnVantorAdsShowFailure");
}

void AdsScript::on_show_start(const std::string& /*placement*/) {
  log("OnVantorAdsShowStart");
  // Stopped only when the show really begins, so the game keeps running while the ad loads.
  game().clock().set_time_scale(0);
}

void AdsScript::on_show_click(const std::string& /*placement*/) { log("OnVantorAdsShowClick"); }

void AdsScript::on_show_complete(const std::string& placement, eng::ShowCompletionState state) {
  log(std::string("OnVantorAdsShowComplete ") + eng::state_name(state));
  if (placement == kRewardedPlacement && state == eng::ShowCompletionState::COMPLETED) log("rewared Player");
  // Back to what the game was in: a show that ends under the pause panel leaves it paused.
  ads::resume_after_ad(game());
}
