#pragma once
// The game's models (assets/models/*.glb): which ones the scenes use, where they are, and
// loading them all before the first scene that places one, in a run that draws. Scenes
// built without the library (headless runs) keep the plain primitive looks: nothing is
// drawn there.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/game.h"
#include "engine/gfx/model.h"

namespace content {

// Every model a scene may place, by name (the file is NAME.glb).
const std::vector<std::string>& game_model_names();

// The garage's vehicle number i (0..14) as a model name: "vehicle_07".
std::string vehicle_model_name(int index);

// Where the models are: the data folder's models/ when it has one (an installed game),
// else the source tree's assets/models.
std::filesystem::path models_dir();

// Puts a ModelLibrary on game and loads every model into it. Throws DataError naming the
// file and the fault of the first model that is missing or malformed.
void load_models(eng::Game& game);

// The same, read on a worker thread while the first frames run (behind the splash): the
// first look-up of a model, or finish_loading_models, waits for it and installs the
// library, throwing the load's DataError there.
void start_loading_models(eng::Game& game);
void finish_loading_models(eng::Game& game);
// Whether models started by start_loading_models are still being read.
bool models_loading(eng::Game& game);

// The library of the game, nullptr when the run does not draw models.
eng::ModelLibrary* model_library(eng::Game& game);

// The model NAME from game's library, or nullptr without one.
const eng::Model* find_model(eng::Game& game, const std::string& name);

// Finds a descendant of root by name, depth first; nullptr when there is none.
eng::Object* find_descendant(eng::Object& root, std::string_view name);

// Places model under parent with its materials' colours set by name ("paint" to color,
// "accent" to accent and so on): names not in the list keep the model's colours.
struct Tint {
  std::string material;
  eng::Color color;
};
eng::Object& place_model(eng::Object& parent, const eng::Model& model, const std::vector<Tint>& tints = {});

}  // namespace content
