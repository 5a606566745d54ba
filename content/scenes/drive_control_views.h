#pragma once
// The gameplay HUD's views of the player's drive controls, each reading the car the
// controller has active: which steering control is shown, the on-screen wheel's turn and
// the pause panel's control-mode choice.
#include <string>
#include <vector>

#include "content/ui_kit/ui_kit.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

class GameController;

namespace content {

// Shows the steering control of the vehicle's input mode: buttons, wheel or the tilt hint.
class ControlModeView : public eng::Component {
 public:
  eng::Ref<GameController> controller;
  eng::Ref<eng::Object> buttons, wheel, tilt;

  void update() override;
};

// Turns the on-screen steering wheel with the steering the car is given, from the keys, the
// pad or the wheel's own halves alike.
class WheelTurn : public eng::Component {
 public:
  eng::Ref<GameController> controller;
  float lockDeg = 100;  // the picture's turn at full steering

  void update() override;
};

// The pause panel's control-mode choice: the active mode's button is lit and named.
class ControlModeChoice : public eng::Component {
 public:
  eng::Ref<GameController> controller;
  std::vector<eng::Ref<eng::Image>> choices;  // by mode: buttons, wheel, tilt
  std::vector<eng::Ref<eng::Text>> choiceCaptions;
  std::vector<std::string> names;
  eng::Ref<eng::Text> caption;
  eng::Color active = ui::kGold, inactive = ui::kBlueBtn;
  eng::Color activeText{0.1f, 0.1f, 0.14f, 1}, inactiveText = eng::kWhite;  // readable on each

  void update() override;
};

}  // namespace content
