/*
 * Runs a rewarded ad from the button press to the reward. OnWatchVideoClicked blocks the button,
 * requests an ad and starts a six-second status notice; after that the ad's own events drive the
 * panel: loaded shows it, earned raises the event, closed restores the button and text. on_create
 * reads TestAD through AdsScript::instance, so that must be set first, and it settles the idReward
 * that later requests use.
 */
#include "ads/AdmobRewardBasedVideo.h"

#include "ads/AdsScript.h"
#include "engine/simulated/services.h"

void AdmobRewardBasedVideo::on_create() {
  CommentText->set_text(HeadingText);
  if (AdsScript::instance->TestAD) {
    idReward = std::string(eng::kTestRewardedUnit);
    log("Test Admob reward");
  } else {
    // idReward keeps the production unit the scene configured.
    log("Original Admob reward");
  }
  // Whatever "ADSUNLOCK" says: a rewarded video is the player's own choice.
  eng::primary_ads(game()).initialize([] {});
}

// The handlers capture this, and adReward is shared, so they must come off before the panel is
// gone.
void AdmobRewardBasedVideo::on_destroy() { detachHandlers(); }

void AdmobRewardBasedVideo::OnWatchVideoClicked() {
  // Stays off until the ad closes or Back is pressed, so a second press cannot start another
  // request meanwhile.
  BtnReward->interactable = false;
  CommentText->set_text("Loading Ad...");
  RequestRewardAd();
  start_sequence("WaitForTextInfoOnFailReward", WaitForTextInfoOnFailReward());
}

void AdmobRewardBasedVideo::OnclickBackBtn() {
  BtnReward->interactable = true;
  CommentText->set_text(HeadingText);
}

void AdmobRewardBasedVideo::RequestRewardAd() {
  // The previous ad is dropped; its handlers were detached when it closed.
  adReward = eng::RewardedAd::create(game(), idReward);
  // All three handlers are attached before load(), so no result can arrive unheard.
  loadedHandler = adReward->on_loaded.add(
      [this](eng::RewardedAd& s, const eng::AdEventArgs& a) { HandleOnRewardedAdLoaded(s, a); });
  rewardHandler = adReward->on_user_earned_reward.add(
      [this](eng::RewardedAd& s, const eng::Reward& r) { HandleOnAdRewarded(s, r); });
  closedHandler = adReward->on_closed.add(
      [this](eng::RewardedAd& s, const eng::AdEventArgs& a) { HandleOnRewardedAdClosed(s, a); });
  adReward->load(eng::AdRequest{});
}

void AdmobRewardBasedVideo::ShowRewardAd() {
  // Does nothing before the first request or while the ad is still loading.
  if (adReward && adReward->is_loaded()) adReward->show();
}

void AdmobRewardBasedVideo::HandleOnRewardedAdLoaded(eng::RewardedAd& /*sender*/,
                                                     const eng::AdEventArgs& /*args*/) {
  log("Reward Reward AD Loaded");
  ShowRewardAd();
}

void AdmobRewardBasedVideo::HandleOnAdRewarded(eng::RewardedAd& /*sender*/, const eng::Reward& /*args*/) {
  log("Reward Success");
  OnUserEarnedRewardEvent.raise();
}

void AdmobRewardBasedVideo::HandleOnRewardedAdClosed(eng::RewardedAd& /*sender*/,
                                                     const eng::AdEventArgs& /*args*/) {
  BtnReward->interactable = true;
  CommentText->set_text(HeadingText);
  log("Reward AD Close");
  detachHandlers();
}

void AdmobRewardBasedVideo::detachHandlers() {
  if (!adReward) return;
  adReward->on_loaded.remove(loadedHandler);
  adReward->on_user_earned_reward.remove(rewardHandler);
  adReward->on_closed.remove(closedHandler);
  loadedHandler = rewardHandler = closedHandler = 0;
}

eng::Sequence AdmobRewardBasedVideo::WaitForTextInfoOnFailReward() {
  // Real time: the notice comes due while an ad has the game stopped.
  co_await eng::wait_real(6);
  CommentText->set_text("Video is not available");
}
