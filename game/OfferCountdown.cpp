/*
 * Each enable starts a coroutine that steps the label down once per game second, then shows 0 and
 * calls TimeEnd on the counter.
 */
#include "game/OfferCountdown.h"

#include <string>

#include "game/RewardedVideoCounter.h"

void OfferCountdown::on_enable() {
  if (!Counter) Counter = object().get<RewardedVideoCounter>();
  start_sequence("countDown", countDown());
}

eng::Sequence OfferCountdown::countDown() {
  for (int left = Seconds; left > 0; --left) {
    if (CountText) CountText->set_text(std::to_string(left));
    co_await eng::wait_game(1);
  }
  if (CountText) CountText->set_text("0");
  if (Counter) Counter->TimeEnd();
}
