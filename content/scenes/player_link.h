#pragma once
// The gameplay scene's link between the controller's active vehicle and what follows it.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

class DriftManager;
class GameController;
namespace eng {
class FollowCamera;
}

namespace content {

// Keeps the camera and the drift probe on whichever vehicle the controller has active.
class PlayerLink : public eng::Component {
 public:
  eng::Ref<GameController> controller;
  eng::Ref<eng::FollowCamera> camera;
  eng::Ref<DriftManager> drift;

  void late_update() override;

 private:
  eng::Vec3 last_{0, 0, 0};
};

}  // namespace content
