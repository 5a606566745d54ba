#pragma once
// Wipes the current drift's points when its object (the player's vehicle) runs into a wall.
// The drift itself goes on: its multiplier keeps counting, later points still count and
// the banked total is untouched.
#include <string>

#include "drift/DriftManager.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

class DriftCollision : public eng::Component {
 public:
  // Found when this component is created; the scene's one drift scoring component.
  eng::Ref<DriftManager> manager;
  // Tag of the colliders that cost the drift its points; compared exactly.
  std::string cornerTag = "Wall";

  // How many drifts with points a wall has wiped, for the HUD's cue.
  int wipes() const { return wipes_; }

  void on_create() override;
  void on_collision_enter(const eng::Collision& collision) override;

 private:
  int wipes_ = 0;
};
