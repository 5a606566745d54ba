#pragma once
// The game's build list: the boot scene at index 0, "Menu_scene" at 1, "Gameplay" loaded by
// name, the window runtime's "demo" scene and the "garage-sheet" montage of every vehicle.
#include <string>

#include "content/data/data_file.h"
#include "engine/core/game.h"

namespace content {

inline constexpr const char* kBootScene = "Boot";
inline constexpr const char* kMenuScene = "Menu_scene";
inline constexpr const char* kGameplayScene = "Gameplay";
inline constexpr const char* kDemoScene = "demo";
inline constexpr const char* kGarageSheetScene = "garage-sheet";

// Registers every scene of the build list on game, in build order.
void add_scenes(eng::Game& game);

// Reads and checks every data file before the first scene loads; throws DataError.
void validate_content();

}  // namespace content
