#pragma once
// A small gameplay scene for the mission tests: three cars, nine fire levels of two
// checkpoints, one power-box power level of five, one sphere level of three whose scene
// shows only its first checkpoint, the three mission zones, a gift, a reward object, every
// panel and label of the controller, the click and checkpoint sounds and (optionally) the
// ad manager over the simulated networks.
#include <string>
#include <string_view>

#include "engine/core/game.h"
#include "engine/physics/physics.h"
#include "engine/ui/widgets.h"
#include "game/GameController.h"
#include "tests/support/harness.h"

namespace gameplay_test {

struct SceneDef {
  int cars = 3;
  float fireTime = 90;   // seconds allowed on fire level 0; the others get 60
  bool withAds = true;   // an ad manager object (created before the controller)
  bool offline = false;  // reachability reads "not reachable"
  // The ad manager's game identifier on the secondary network; empty, that network never
  // starts and the interstitial has no fallback.
  const char* secondaryGameId = "";
  bool withVehicle = false;  // an eng::Vehicle on each car (input modes)
  // The player drives: each car is a player-controlled eng::Vehicle under gravity on a flat
  // ground, so keys, pad and touch reach it through the input model as in the game.
  bool drivable = false;
};

// Builds the scene into h and returns its controller.
GameController& build(test::Harness& h, const SceneDef& def = {});

// Any object of the scene by name, active or not; fails the test when missing.
eng::Object& object(test::Harness& h, std::string_view name);
bool shown(test::Harness& h, std::string_view name);
std::string text(const eng::Ref<eng::Text>& label);
// The trigger collider on a named object.
eng::Collider& trigger(test::Harness& h, std::string_view name);

// Real seconds, as the clock counts them.
double realNow(test::Harness& h);

}  // namespace gameplay_test
