#pragma once
// The rewarded-video panel: a press loads a rewarded ad from the primary network, shows it
// once loaded and raises OnUserEarnedRewardEvent when the network reports the reward. The
// panel pays nothing itself; the scene's listeners on the hook do (the menu's
// OnUserEarnedReward).
//
// Scene set-up: BtnReward (the watch button, bound to OnWatchVideoClicked), CommentText
// (the status line), HeadingText (its idle text), idReward (the production rewarded unit,
// from the ad configuration data; replaced by the test unit when the ad manager's TestAD is
// on), the back button bound to OnclickBackBtn. The ad manager must exist before the panel
// is first active.
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/simulated/primary_ads.h"
#include "engine/ui/widgets.h"

class AdmobRewardBasedVideo : public eng::Component {
 public:
  std::shared_ptr<eng::RewardedAd> adReward;  // null until the first press
  std::string idApp;                          // reserved configuration slot
  std::string idReward;
  eng::Ref<eng::Button> BtnReward;
  eng::Ref<eng::Text> CommentText;
  std::string HeadingText;
  eng::Event OnUserEarnedRewardEvent;

  void on_create() override;
  void on_destroy() override;

  void OnWatchVideoClicked();
  void OnclickBackBtn();
  void RequestRewardAd();
  void ShowRewardAd();
  void HandleOnRewardedAdLoaded(eng::RewardedAd& sender, const eng::AdEventArgs& args);
  void HandleOnAdRewarded(eng::RewardedAd& sender, const eng::Reward& args);
  void HandleOnRewardedAdClosed(eng::RewardedAd& sender, const eng::AdEventArgs& args);

 private:
  eng::Sequence WaitForTextInfoOnFailReward();
  void detachHandlers();

  // Handler ids on adReward's events, 0 when not attached.
  int loadedHandler = 0;
  int rewardHandler = 0;
  int closedHandler = 0;
};
