#pragma once
// What is happening, beside the gameplay HUD: the speedometer, a short cue when a drift is
// banked or wiped by a wall, and the mission timer turning red (and pulsing, so it does
// not rest on colour alone) in its last five seconds.
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene.h"
#include "engine/ui/widgets.h"

class GameController;
class DriftManager;

namespace content {

// Seconds left at which the mission timer turns red.
inline constexpr float kTimerWarnSeconds = 5;
// How long a drift cue stays up, in seconds of real time.
inline constexpr float kDriftCueSeconds = 1.6f;

class HudReadouts : public eng::Component {
 public:
  eng::Ref<GameController> controller;
  eng::Ref<DriftManager> drift;
  eng::Ref<eng::Object> speedo;
  eng::Ref<eng::Text> speedText;
  eng::Ref<eng::Text> cueText;
  eng::Color timerColor = eng::kWhite;  // the timer's colour outside its last seconds

  // The cue shown now ("" when none).
  const std::string& cue() const { return cue_; }

  void update() override;

 private:
  void showCue(std::string text, eng::Color color);
  void updateTimer();
  void updateDriftCue();

  std::string cue_;
  double cueUntil_ = 0;
  float lastTotal_ = -1;
  float lastScore_ = 0;
  int lastWipes_ = -1;
  const void* lastCar_ = nullptr;
};

void build_hud_readouts(eng::Scene& scene, GameController& gc, DriftManager& drift);

}  // namespace content
