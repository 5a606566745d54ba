// Scenes not built yet: each builder moves to its own file as the scene is made.
#include "engine/core/scene.h"

namespace content {
void build_menu_scene(eng::Scene& scene) { scene.create("Menu"); }
void validate_ads_data();
void validate_gameplay_data();
void validate_scene_data() {
  validate_ads_data();
  validate_gameplay_data();
}
}  // namespace content
