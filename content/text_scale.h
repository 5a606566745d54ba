#pragma once
// The player's text scale (settings.toml, 1 to 2): every label of a scene drawn that much
// larger, applied once when the scene is built.
#include "engine/core/scene.h"

namespace content {

void apply_text_scale(eng::Scene& scene);

}  // namespace content
