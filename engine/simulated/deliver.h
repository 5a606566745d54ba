#pragma once
// Hands work to the main thread at the start of a frame once some real time has passed:
// how the simulated platform services answer "later". Zero seconds means the start of the
// next frame. Calls due at the same frame run in the order they were scheduled.
#include <functional>

#include "engine/core/game.h"

namespace eng {

void deliver_after(Game& game, double real_seconds, std::function<void()> fn);

}  // namespace eng
