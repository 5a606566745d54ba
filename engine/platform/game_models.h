#pragma once
// A game that owns the models it runs on: its own input, audio and immediate pass over a
// store that the caller keeps. What the app, the tests and the benchmarks make; the core's
// Game is handed its models and never makes them.
#include "engine/audio/audio.h"
#include "engine/core/game.h"
#include "engine/input/input.h"
#include "engine/store/store.h"
#include "engine/ui/gui.h"

namespace eng {

// The models, as a base, so they are built before the Game that is handed them and
// destroyed after it (a scene's teardown still stops sounds and reads input).
struct OwnedModels {
  Input owned_input;
  Audio owned_audio;
  Gui owned_gui;
};

class GameWithModels : private OwnedModels, public Game {
 public:
  explicit GameWithModels(Store& store, GameDef def = {})
      : Game(GameModels(store, owned_input, owned_audio, owned_gui), def) {}
};

}  // namespace eng
