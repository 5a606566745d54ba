#pragma once
// A hash of what a run has made of the game so far: the clock, the stored settings and
// every object of the scene (name, active flag, local transform) in the scene's order.
// Two runs that hash alike at a frame are, for all a player can see, in the same state.
#include <cstdint>

#include "engine/core/game.h"

namespace eng {

std::uint64_t hash_game_state(Game& game);

}  // namespace eng
