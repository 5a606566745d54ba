#include "game/RewardedVideoCounter.h"

#include "engine/core/game.h"
#include "game/GameController.h"
#include "game/StoredKeys.h"

void RewardedVideoCounter::TimeEnd() {
  if (GC) GC->ShowAdsOnRewarded();
  game().store().set(keys::ADTimer, 0);
}
