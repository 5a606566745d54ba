// Scenes not built yet: each builder moves to its own file as the scene is made.
#include "engine/core/scene.h"

namespace content {
void build_boot_scene(eng::Scene& scene) { scene.create("Splash"); }
void build_menu_scene(eng::Scene& scene) { scene.create("Menu"); }
void build_gameplay_scene(eng::Scene& scene) { scene.create("Map"); }
void build_demo_scene(eng::Scene& scene) { scene.create("Demo"); }
void validate_scene_data() {}
}  // namespace content
