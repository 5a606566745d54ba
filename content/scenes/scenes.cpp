/*
 * Binds the scene names from the header to their builder functions and passes the data check on. A
 * new scene needs a builder declaration and an add_scene call here, placed with care because the
 * build list counts by position.
 */
#include "content/scenes/scenes.h"

namespace content {

// Each scene's builder lives in its own file.
void build_boot_scene(eng::Scene& scene);
void build_menu_scene(eng::Scene& scene);
void build_gameplay_scene(eng::Scene& scene);
void build_demo_scene(eng::Scene& scene);
void build_garage_sheet_scene(eng::Scene& scene);
void validate_scene_data();

void add_scenes(eng::Game& game) {
  game.add_scene(kBootScene, build_boot_scene);
  game.add_scene(kMenuScene, build_menu_scene);
  game.add_scene(kGameplayScene, build_gameplay_scene);
  game.add_scene(kDemoScene, build_demo_scene);
  game.add_scene(kGarageSheetScene, build_garage_sheet_scene);
}

void validate_content() { validate_scene_data(); }

}  // namespace content
