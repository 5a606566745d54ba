#pragma once
// A stand-alone showroom switcher with its own stored choice ("PlayerCar", 0 to 3): it shows
// one of its vehicles under the following camera, and its button steps to the next one by
// reloading the boot scene, which builds the switcher again.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/vehicle/vehicle.h"

class NextCar : public eng::Component {
 public:
  // The vehicles cycled through, by stored "PlayerCar" (at least 4).
  std::vector<eng::Ref<eng::Object>> Cars;
  eng::Ref<eng::FollowCamera> FollowCam;
  eng::Vec3 startPos{0, 0, 0};
  // The vehicle on show; set when the switcher is created.
  eng::Ref<eng::Object> PlayerCar;

  // Advances "PlayerCar" (0, 1, 2, 3, 0, ...) and reloads build index 0.
  void NextCarFun();

  void on_create() override;
};
