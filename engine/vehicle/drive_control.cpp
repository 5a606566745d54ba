/*
 * A press picks the vehicle; press and release then both copy its touch state, change the one
 * field that input selects and write the whole state back, so other controls held at the same time
 * keep their values.
 */
#include "engine/vehicle/drive_control.h"

#include "engine/core/scene.h"

namespace eng {

void DriveControl::on_pointer_down(const PointerEvent& /*event*/) {
  if (vehicle) {
    pressed_ = vehicle;
  } else {
    // Forgets the previous press's vehicle, so finding none now leaves apply() without a target.
    pressed_.reset();
    for (Vehicle* v : scene().find_all<Vehicle>())
      if (v->player_controlled) {
        pressed_ = v;
        break;
      }
  }
  apply(true);
}

void DriveControl::on_pointer_up(const PointerEvent& /*event*/) { apply(false); }

void DriveControl::on_disable() {
  // A control hidden under the finger (the pause panel opening) must not stick.
  if (held_) apply(false);
}

void DriveControl::apply(bool down) {
  // Set before the vehicle check, so held() follows the pointer even with no vehicle.
  held_ = down;
  Vehicle* v = pressed_.get();
  if (!v) return;
  TouchControls t = v->touch();
  switch (input) {
    case DriveInput::Gas:
      t.gas = down;
      break;
    case DriveInput::Brake:
      t.brake = down;
      break;
    case DriveInput::Left:
      t.left = down;
      break;
    case DriveInput::Right:
      t.right = down;
      break;
    case DriveInput::Handbrake:
      t.handbrake = down;
      break;
    case DriveInput::WheelLeft:
      t.wheel = down ? -1.f : 0.f;
      break;
    case DriveInput::WheelRight:
      t.wheel = down ? 1.f : 0.f;
      break;
  }
  v->set_touch(t);
}

}  // namespace eng
