/*
 * Keeps the menu's labels in step with the menu's state and turns vehicle data into what they
 * show. Handling data passes through figures_of and figure_texts into rows of text that
 * ShowroomFigures later copies to its labels. Both showroom components poll AllCars, so their
 * lists must keep its order.
 */
#include "content/scenes/menu_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/core/fmath.h"
#include "engine/core/game.h"
#include "engine/store/store.h"
#include "menu/Menu_Manager.h"
#include "stored_keys/StoredKeys.h"

namespace content {

void ShowroomNameplate::late_update() {
  if (!menu || !label) return;
  // The first active car wins; with none active the label keeps its last text.
  for (std::size_t i = 0; i < menu->AllCars.size() && i < names.size(); ++i)
    if (menu->AllCars[i] && menu->AllCars[i]->active_self()) {
      if (label->text() != names[i]) label->set_text(names[i]);
      return;
    }
}

VehicleFigures figures_of(const eng::VehicleDef& handling) {
  VehicleFigures f;
  f.topSpeedKmh = handling.top_speed_kmh;
  // Power = torque x angular speed, at each point of the curve (linear between points, so
  // the peak lies on one of them or at the redline).
  constexpr float kRpmToRadPerSecond = 2 * 3.14159265f / 60;
  // Holds rpm x torque until the end: 5000 rpm at 200 Nm gives 1,000,000, which converts to about
  // 104.7 kW.
  float peak = 0;
  for (const eng::Vec2& p : handling.engine.torque_curve)
    if (p.x <= handling.engine.redline_rpm) peak = std::max(peak, p.x * p.y);
  const float red = handling.engine.redline_rpm;
  peak = std::max(peak, red * eng::curve_torque(handling.engine, red));
  f.powerKw = peak * kRpmToRadPerSecond / 1000;
  f.grip = handling.grip;
  const char* diff = handling.diff.type == eng::DiffType::Open      ? "OPEN"
                     : handling.diff.type == eng::DiffType::Limited ? "LSD"
                                                                    : "LOCKED";
  // The gearbox drives the rear wheels (VehicleDef::gearbox).
  f.drive = "REAR, " + std::string(diff) + ", " + std::to_string(handling.gearbox.ratios.size()) + " GEARS";
  return f;
}

std::vector<std::string> figure_texts(const VehicleFigures& f) {
  char speed[32], power[32], grip[32];
  std::snprintf(speed, sizeof speed, "%.0f km/h", static_cast<double>(f.topSpeedKmh));
  std::snprintf(power, sizeof power, "%.0f kW", static_cast<double>(f.powerKw));
  std::snprintf(grip, sizeof grip, "%.2f", static_cast<double>(f.grip));
  // The garage's captions are laid out in this same order, so the two must change together.
  return {speed, power, grip, f.drive};
}

float showroom_scale(eng::Vec3 boundsMin, eng::Vec3 boundsMax, float lift, float tableRadius) {
  // Turning about the table's axis, the corner furthest from it sweeps the widest circle.
  const float x = std::max(std::fabs(boundsMin.x), std::fabs(boundsMax.x));
  const float z = std::max(std::fabs(boundsMin.z), std::fabs(boundsMax.z));
  const float reach = dm::hypot(x, z);
  // The scale goes on the car's root, above the lifted look, so it shrinks the lift too. With lift
  // 0.5 and boundsMax.y 3, top is 3.5 and the scale at most 2.3 / 3.5, about 0.66.
  const float top = lift + boundsMax.y;
  float scale = 1;
  if (reach > tableRadius) scale = std::min(scale, tableRadius / reach);
  if (top > kShowroomHeight) scale = std::min(scale, kShowroomHeight / top);
  return scale;
}

void ShowroomFigures::late_update() {
  if (!menu) return;
  for (std::size_t i = 0; i < menu->AllCars.size() && i < vehicles.size(); ++i)
    if (menu->AllCars[i] && menu->AllCars[i]->active_self()) {
      // Labels beyond the vehicle's row count keep their text.
      for (std::size_t r = 0; r < values.size() && r < vehicles[i].size(); ++r)
        if (eng::Text* t = values[r].get(); t && t->text() != vehicles[i][r]) t->set_text(vehicles[i][r]);
      return;
    }
}

void LevelPanelHeading::on_enable() {
  if (!label) return;
  // The range test comes before the cast to size_t, which would turn -1 into a huge index.
  const auto mode = game().store().get(keys::Mode);
  if (mode >= 0 && mode < static_cast<std::int32_t>(modes.size())) {
    const ModeDef& m = modes[static_cast<std::size_t>(mode)];
    label->set_text(m.name + " LEVELS");
    label->set_color(m.color);
  } else {
    label->set_text("LEVELS");
    // Resets the colour as well, since an earlier opening may have left a mode's colour on the
    // label.
    label->set_color(kSoft);
  }
}

}  // namespace content
