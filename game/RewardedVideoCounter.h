#pragma once
// On the coin offer panel: when the panel's own countdown runs out, the offer is paid and
// its ad break follows.
#include "engine/core/component.h"
#include "engine/core/ref.h"

class GameController;

class RewardedVideoCounter : public eng::Component {
 public:
  eng::Ref<eng::Object> RewardedPanelObj;
  eng::Ref<GameController> GC;

  // The panel's countdown ended: credit the offer and restart the ad-break count.
  void TimeEnd();
};
