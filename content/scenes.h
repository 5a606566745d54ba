#pragma once
// The game's build list: the boot scene at index 0, "Menu_scene" at 1, "Gameplay" loaded by
// name, the window runtime's "demo" scene and the "garage-sheet" montage of every vehicle.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/core/game.h"

namespace content {

inline constexpr const char* kBootScene = "Boot";
inline constexpr const char* kMenuScene = "Menu_scene";
inline constexpr const char* kGameplayScene = "Gameplay";
inline constexpr const char* kDemoScene = "demo";
inline constexpr const char* kGarageSheetScene = "garage-sheet";

// A data file the scenes are built from is missing or malformed. what() names the file,
// the line and the fault.
class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Registers every scene of the build list on game, in build order.
void add_scenes(eng::Game& game);

// Reads and checks every data file before the first scene loads; throws DataError.
void validate_content();

// Where the data files are: the folder the data search path picks (--data-root,
// $DM_DATA_DIR, beside the executable, the install prefix, $XDG_DATA_DIRS).
std::filesystem::path data_dir();

}  // namespace content
