#pragma once
// The game's one ad manager. It sits on an object of the boot scene, publishes itself
// through AdsScript::instance and survives every scene load; menus and gameplay call it
// through instance. Two banner slots and one interstitial live on the primary network; the
// secondary network is the fallback interstitial and a rewarded placement.
//
// Scene set-up: add AdsScript to the boot scene's ad manager object with the identifier
// fields filled from the ad configuration data file and TestAD (on unless the data says
// otherwise). Start-up runs when the object is first active.
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/simulated/primary_ads.h"
#include "engine/simulated/secondary_ads.h"

class AdsScript : public eng::Component,
                  public eng::InitializationListener,
                  public eng::LoadListener,
                  public eng::ShowListener {
 public:
  // First banner slot: a standard banner at the top right from start-up, replaced by most
  // ShowBanner names.
  std::shared_ptr<eng::BannerView> bannerView;
  // Second banner slot: the medium rectangle at the top right, created once at start-up.
  std::shared_ptr<eng::BannerView> bannerView2;
  // The current interstitial; replaced by a fresh loading one after each show.
  std::shared_ptr<eng::InterstitialAd> interstitalAd;
  // Reserved; never created.
  std::shared_ptr<eng::RewardedInterstitialAd> rewardedInterstitialAd;
  std::string app_ID;  // reserved configuration slot
  std::string BannerAD_ID;
  std::string BannerAD_ID2;
  std::string Interstitial_ID;
  std::string RewardedAds_ID;           // reserved; the rewarded panel carries its own unit
  std::string Vantor_AD_ID;             // the secondary network's game identifier
  static eng::Ref<AdsScript> adScript;  // reserved
  bool HasRewarded = false;             // reserved
  static bool isAd;                     // reserved
  // Test mode for both networks and the rewarded panel: the published test units replace
  // the banner and interstitial identifiers at start-up.
  bool TestAD = true;
  // The live ad manager; empty before the boot scene's start-up and after it is destroyed.
  static eng::Ref<AdsScript> instance;
  // Reserved hooks: the ad manager raises none of them.
  eng::Event OnAdLoadedEvent;
  eng::Event OnAdFailedToLoadEvent;
  eng::Event OnAdOpeningEvent;
  eng::Event OnAdFailedToShowEvent;
  eng::Event OnUserEarnedRewardEvent;
  eng::Event OnAdClosedEvent;

  // Start-up. A second ad manager created while instance holds a live one removes itself
  // and changes nothing, so the first one's banners stay the only ones.
  void on_create() override;

  // Hides both banners and shows or creates the one the name selects ("TopRight",
  // "TopRightBig", "TopLeft", "TopCenter", "TopCenterBig", "BottomLeft", "BottomRight",
  // "BottomCenter", "CenterBig", "Smart", "BottomBannerSmall"; exact case). Nothing when ads
  // are switched off or no network is reachable.
  void ShowBanner(std::string bannerName);
  // True when the device reports a reachable network (mobile data or local-area).
  bool CheckInternet();
  void RemoveBanner();   // hides the first banner
  void RemoveBanner2();  // hides the second banner
  void ShowSmallBanner();
  void ShowBigBanner();
  void LoadBannerAD(eng::AdSize size, eng::AdPosition position);
  void LoadBannerAD2(eng::AdSize size, eng::AdPosition position);
  void LoadInterstitialAds();
  // Interstitial with fallback to the secondary network's "Android_Interstitial". Returns
  // at once; leaves the time scale to the caller on the primary network.
  void ShowAdOnLevelCompleteOrPause();
  void ShowAdOnLevelFail();
  void ShowVantorAD();
  // Interstitial without fallback.
  void ShowInterstitial();
  bool CheckInterstitialAvailability();
  void LoadInerstitialAd();
  void LoadingMain() {}
  void LoadRemoteSettingParameters() {}
  void ShowRewardedInterstitialAd() {}
  void LoadRewardedAdVantor();

  // Secondary-network listener.
  void on_initialization_complete() override;
  void on_initialization_failed(eng::InitializationError error, const std::string& message) override;
  void on_ad_loaded(const std::string& placement) override;
  void on_ad_load_failed(const std::string& placement, eng::LoadError error,
                         const std::string& message) override;
  void on_show_failure(const std::string& placement, eng::ShowError error,
                       const std::string& message) override;
  void on_show_start(const std::string& placement) override;
  void on_show_click(const std::string& placement) override;
  void on_show_complete(const std::string& placement, eng::ShowCompletionState state) override;

 private:
  void Request_Banner(eng::AdSize size, eng::AdPosition position);
  void Request_Banner2(eng::AdSize size, eng::AdPosition position);
  bool adsSwitchedOff() const;
  void showWithFallback();
};
