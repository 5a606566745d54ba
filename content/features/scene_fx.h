#pragma once
// Where the scenes attach their effects and music: the scene's FxField, each car's VehicleFx and thud,
// the camera's shake setting, and the cues that watch the mission (a burst at each
// checkpoint passed, confetti on LEVEL COMPLETE, a sparkle on coin rewards). The cues read
// the game's state and never change it.
#include <cstdint>

#include "engine/core/component.h"
#include "engine/fx/effects.h"
#include "engine/vehicle/vehicle.h"

class GameController;
class Checkpint_Manager;

namespace content {

class MissionFxCues : public eng::Component {
 public:
  eng::Ref<::GameController> controller;
  void late_update() override;

 private:
  struct Course {
    const void* manager = nullptr;
    std::int32_t due = 0;
    bool complete = false;
  };
  // The running course: looked up again only when the one held has ended, and then at most
  // every kLookupFrames frames, since a look-up walks every component of the scene (several
  // thousand in the gameplay scene) and free roam has no course to find.
  static constexpr int kLookupFrames = 15;
  const Checkpint_Manager* running_course();
  eng::Ref<eng::FxField> field_;
  eng::Ref<Checkpint_Manager> course_;
  int lookupWait_ = 0;
  Course seen_;
  bool complete_shown_ = false;
  bool coins_shown_ = false;
};

// The scene's FxField (one a scene).
eng::FxField& add_scene_fx(eng::Scene& scene);
// Smoke, marks, dust, sparks and the thud for this vehicle.
eng::VehicleFx& add_vehicle_fx(eng::Vehicle& vehicle);
// A looping music source on the music bus, playing while the scene runs.
void add_music(eng::Scene& scene, const char* clip);
// The camera-feel settings of the player (how far hard hits shake the view).
void apply_camera_settings(eng::FollowCamera& camera);

}  // namespace content
