#pragma once
// On every player vehicle: turns the vehicle's trigger contacts into game events (mission
// zones, checkpoints, gifts, reward objects) and slows the car inside zones and at pickups
// through its body's linear drag.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/MissionCar.h"

class Checkpint_Manager;
class GameController;

class PlayerVehicleBehavior : public eng::Component, public MissionCar {
 public:
  // The course of the current level and the scene's controller; found by GetCheckManger.
  eng::Ref<Checkpint_Manager> CM;
  eng::Ref<GameController> GC;
  // Checkpoint flash of the current mission type, handed over by the mission start.
  eng::Ref<eng::Object> CheckFade;
  eng::Ref<eng::Object> SpeedEffect;

  void GetCheckManger();
  // Adds 50 to the gift coins shown in the controller's InGameCoinsText.
  void GetCoinCollection();

  void take_check_fade(eng::Ref<eng::Object> fade) override { CheckFade = fade; }
  void find_course() override { GetCheckManger(); }

  void on_start() override;
  void on_trigger_enter(eng::Collider& other) override;
  void on_trigger_exit(eng::Collider& other) override;

 private:
  void setDrag(float drag);
  // GC, looked up now when the first GetCheckManger has not run yet.
  GameController* controller();
};
