#pragma once
// A hash of what a run has made of the game so far: the clock, the stored settings and
// every object of the scene (name, active flag, and for active ones the local transform and
// children) in the scene's order.
// Two runs that hash alike at a frame are, for all a player can see, in the same state.
#include <cstdint>
#include <string_view>

#include "engine/core/game.h"

namespace eng {

// Objects with this tag, and everything under them, only show things and are left out of
// the hash: a ghost of a best run, which depends on the files of this machine, not on the
// run. They must take no part in play.
inline constexpr std::string_view kUnrecordedTag = "Unrecorded";

std::uint64_t hash_game_state(Game& game);

}  // namespace eng
