#pragma once
// The gameplay scene's UI: every panel, label and button that the controller, the drift
// scoring, the coin offer and the review prompt use. Buttons are named after the operation
// their click runs, so scripts and tests press them by name.
#include "engine/core/scene.h"

class GameController;
class DriftManager;

namespace content {

// Builds the UI and sets the controller's and the drift scoring's UI fields.
void build_gameplay_hud(eng::Scene& scene, GameController& gc, DriftManager& drift);

}  // namespace content
