#pragma once
// The press sound of a control: on pointer down it plays the audio source of the active
// scene object named "Button_Sound", looked up afresh on every press. No such object, or no
// source on it, means no sound.
#include "engine/core/component.h"

class Button_Sound : public eng::Component {
 public:
  void on_pointer_down(const eng::PointerEvent& event) override;
  void on_pointer_up(const eng::PointerEvent& event) override;
};
