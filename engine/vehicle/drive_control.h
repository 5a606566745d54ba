#pragma once
// An on-screen driving control: put one on each widget of the touch controls (the pedals,
// the left/right buttons, the handbrake, the two halves of the steering wheel). Pressing the
// widget holds its control on the vehicle until the pointer lifts or the widget is hidden.
// Which steering controls count is the vehicle's input mode (buttons, wheel, tilt).
#include "engine/core/component.h"
#include "engine/vehicle/vehicle.h"

namespace eng {

enum class DriveInput {
  Gas,    // throttle
  Brake,  // brake, then reverse
  Left,   // steering buttons
  Right,
  Handbrake,
  WheelLeft,  // the steering wheel turned full left while held
  WheelRight,
};

class DriveControl : public Component {
 public:
  DriveInput input = DriveInput::Gas;
  // The vehicle driven; empty means the scene's first enabled player-controlled vehicle at
  // the moment of the press.
  Ref<Vehicle> vehicle;

  bool held() const { return held_; }

  void on_pointer_down(const PointerEvent& event) override;
  void on_pointer_up(const PointerEvent& event) override;
  void on_disable() override;

 private:
  void apply(bool down);
  Ref<Vehicle> pressed_;  // the vehicle the press went to, so the release reaches it too
  bool held_ = false;
};

}  // namespace eng
