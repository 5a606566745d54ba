#pragma once
// Whether the frames of a run are shown: a window, or a headless run that ends in a
// screenshot. A headless run that shows nothing turns it off (absent, frames are shown), and
// what only makes the picture skips its work: the maps and markers, smoke and skid marks,
// the camera's check for walls. Those parts take no part in play; the objects they place are
// left out of the state hash, so a run hashes alike whether it was shown or not.
#include "engine/core/game.h"

namespace eng {

struct Presentation : Service {
  bool shown = true;
};

inline bool frames_shown(const Game& game) {
  const auto* p = game.find_service<Presentation>();
  return !p || p->shown;
}

}  // namespace eng
