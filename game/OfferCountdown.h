#pragma once
// The coin offer panel's own countdown: each time the panel opens it counts whole seconds
// down on its label and, when it runs out, tells the panel's RewardedVideoCounter. Closing
// the panel first ends the count with it, so nothing is paid. It counts game time, so a
// pause holds the offer where it is.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

class RewardedVideoCounter;

class OfferCountdown : public eng::Component {
 public:
  // Whole seconds the offer stays open.
  int Seconds = 5;
  // Shows the seconds left; may be empty.
  eng::Ref<eng::Text> CountText;
  // Told when the count runs out; the one on this object when left empty.
  eng::Ref<RewardedVideoCounter> Counter;

  void on_enable() override;

 private:
  eng::Sequence countDown();
};
