#include "content/features/touch_visibility.h"

#include <cmath>

#include "engine/core/game.h"
#include "engine/input/input.h"

namespace content {
namespace {

// A stick or trigger past this reads as the pad driving (well past its dead zone's noise).
constexpr float kPadDriving = 0.3f;

bool keys_drive(const eng::Input& in) {
  using eng::Action;
  for (Action a : {Action::Throttle, Action::Brake, Action::SteerLeft, Action::SteerRight, Action::Handbrake})
    if (in.action_held(a)) return true;
  return false;
}

bool pad_drives(const eng::Input& in) {
  const eng::DriveAxes& a = in.analog();
  return std::abs(a.steer) > kPadDriving || std::abs(a.throttle) > kPadDriving || a.handbrake;
}

}  // namespace

void TouchVisibility::set(bool on) {
  shown_ = on;
  if (touchControls && touchControls->active_self() != on) touchControls->set_active(on);
}

void TouchVisibility::on_start() {
  if (desktop) set(false);
}

void TouchVisibility::update() {
  if (!desktop) return;
  const eng::Input& in = game().input();
  // A device's own press (mouse button, finger), not the presses the keys make on buttons:
  // Escape, P or Enter tap their control through the same hit test as a pointer.
  bool pressed = false;
  for (const eng::PointerAction& a : in.frame_pointer_actions())
    pressed = pressed || a.kind == eng::PointerAction::Kind::Down;
  if (pressed)
    set(true);
  else if (keys_drive(in) || pad_drives(in))
    set(false);
}

}  // namespace content
