// Scenes not built yet: each builder moves to its own file as the scene is made.
#include "engine/core/scene.h"

namespace content {
void build_menu_scene(eng::Scene& scene) { scene.create("Menu"); }
void build_gameplay_scene(eng::Scene& scene) { scene.create("Map"); }
void validate_ads_data();
void validate_scene_data() { validate_ads_data(); }
}  // namespace content
