/*
 * Passes the delayed call straight on to the game's scheduler.
 */
#include "engine/simulated/deliver.h"

namespace eng {

void deliver_after(Game& game, double real_seconds, std::function<void()> fn) {
  game.scheduler().deliver_after(real_seconds, std::move(fn));
}

}  // namespace eng
