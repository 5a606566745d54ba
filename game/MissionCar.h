#pragma once
// What the mission start asks of the player's car, so the controller needs no knowledge of
// the car's behaviour (which itself reads the controller and the course): take the mission
// type's checkpoint flash, and find the course of the level just set up.
#include "engine/core/object.h"
#include "engine/core/ref.h"

class MissionCar {
 public:
  virtual void take_check_fade(eng::Ref<eng::Object> fade) = 0;
  virtual void find_course() = 0;

 protected:
  ~MissionCar() = default;
};
