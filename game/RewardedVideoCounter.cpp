#include "game/RewardedVideoCounter.h"

#include "engine/core/game.h"
#include "engine/store/store.h"
#include "game/GameController.h"
#include "stored_keys/StoredKeys.h"

void RewardedVideoCounter::TimeEnd() {
  // The offer's coins and the count's reset are one commit.
  eng::Store::Batch offer(game().store());
  if (GC) GC->ShowAdsOnRewarded();
  game().store().set(keys::ADTimer, 0);
}
