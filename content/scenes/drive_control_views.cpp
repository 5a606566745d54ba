/*
 * Polls the controller's current vehicle every frame to pick the visible steering control, turn
 * the wheel picture and light the chosen mode. The car is looked up anew each time, so nothing has
 * to tell the views when it changes.
 */
#include "content/scenes/drive_control_views.h"

#include "engine/vehicle/vehicle.h"
#include "game/GameController.h"

namespace content {
namespace {

eng::Vehicle* playerVehicle(const eng::Ref<GameController>& controller) {
  eng::Object* car = controller ? controller->PlayerVehicle() : nullptr;
  return car ? car->get<eng::Vehicle>() : nullptr;
}

}  // namespace

void ControlModeView::update() {
  if (!controller) return;
  eng::Object* car = controller->PlayerVehicle();
  auto* v = car ? car->get<eng::Vehicle>() : nullptr;
  // Without a vehicle mode 0 applies, which shows the buttons.
  const int mode = v ? static_cast<int>(v->input_mode()) : 0;
  if (buttons) buttons->set_active(mode == 0);
  if (wheel) wheel->set_active(mode == 1);
  if (tilt) tilt->set_active(mode == 2);
}

void WheelTurn::update() {
  const eng::Vehicle* v = playerVehicle(controller);
  // Zero without a vehicle; steering 0.5 at a lock of 100 turns the picture by -50 degrees.
  const float steer = v ? v->steering() : 0.f;
  // A positive angle turns the picture anticlockwise; steering right turns it clockwise.
  transform().set_local_euler({0, 0, -steer * lockDeg});
}

void ControlModeChoice::update() {
  const eng::Vehicle* v = playerVehicle(controller);
  const int mode = v ? static_cast<int>(v->input_mode()) : 0;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const bool on = static_cast<int>(i) == mode;
    if (choices[i]) choices[i]->color = on ? active : inactive;
    if (i < choiceCaptions.size() && choiceCaptions[i])
      choiceCaptions[i]->set_color(on ? activeText : inactiveText);
  }
  // A mode past the end of names leaves the text alone.
  if (caption && static_cast<std::size_t>(mode) < names.size())
    caption->set_text("Controls: " + names[static_cast<std::size_t>(mode)]);
}

}  // namespace content
