#pragma once
// The boot scene's splash: it holds the splash for five seconds, then hands over to the menu
// scene (build index 1). The boot scene is also where the ad manager is created, so the
// splash is the ad networks' head start before the first banner request.
#include "engine/core/component.h"

class Preloading_Screen : public eng::Component {
 public:
  // Loads the menu scene (build index 1). Public so a control of the boot scene can skip
  // the wait.
  void LoadNextScene();

  void on_start() override;

 private:
  // Game seconds of the splash; the time scale is forced to 1 first, so these are real
  // seconds whatever scale the previous scene left behind (an ad break leaves 0).
  static constexpr double kSplashSeconds = 5.0;
};
