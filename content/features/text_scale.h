#pragma once
// The player's text scale (settings.toml, 1 to 2): every label of a scene drawn that much
// larger, applied once when the scene is built. The boxes that hold the text grow with it as
// far as their room allows: a label, or the button whose caption it is (with the button's
// icons), grows about its middle up to the scale, but never past its parent's rectangle (the
// screen for a screen-wide parent) and never onto a sibling it did not already overlap. Text
// that still does not fit its grown box is drawn smaller to fit (eng::Text), never spilling.
#include "engine/core/scene.h"

namespace content {

void apply_text_scale(eng::Scene& scene);

}  // namespace content
