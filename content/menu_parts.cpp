/*
 * Keeps the showroom's car texts and the level panel's heading in step with what is selected. Both
 * showroom components look on each late update for the first active entry in the menu's AllCars
 * and use its index in their own parallel lists, writing a text just when it differs. figures_of
 * and figure_texts turn a vehicle definition into four display strings in a fixed order. The
 * heading reads the stored mode when it is enabled.
 */
#include "content/menu_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/core/game.h"
#include "engine/store/store.h"
#include "keys/StoredKeys.h"
#include "menu/Menu_Manager.h"

namespace content {

void ShowroomNameplate::late_update() {
  if (!menu || !label) return;
  for (std::size_t i = 0; i < menu->AllCars.size() && i < names.size(); ++i)
    if (menu->AllCars[i] && menu->AllCars[i]->active_self()) {
      if (label->text() != names[i]) label->set_text(names[i]);
      return;
    }
}

VehicleFigures figures_of(const eng::VehicleDef& handling) {
  constexpr float kGravity = 9.81f;
  VehicleFigures f;
  f.topSpeedKmh = handling.top_speed_kmh;
  // Engine force over weight: 11772 N on 1200 kg is 11772 / (1200 * 9.81) = 1.00 g. A mass of zero
  // or less gives 0 instead of a division.
  f.pullG = handling.mass > 0 ? handling.engine_force / (handling.mass * kGravity) : 0;
  f.grip = handling.grip;
  f.drive = eng::VehicleDef::drives_front && eng::VehicleDef::drives_rear ? "ALL WHEELS"
            : eng::VehicleDef::drives_front                               ? "FRONT"
                                                                          : "REAR";
  return f;
}

std::vector<std::string> figure_texts(const VehicleFigures& f) {
  char speed[32], pull[32], grip[32];
  std::snprintf(speed, sizeof speed, "%.0f km/h", static_cast<double>(f.topSpeedKmh));
  std::snprintf(pull, sizeof pull, "%.2f g", static_cast<double>(f.pullG));
  std::snprintf(grip, sizeof grip, "%.2f", static_cast<double>(f.grip));
  return {speed, pull, grip, f.drive};
}

float showroom_scale(eng::Vec3 boundsMin, eng::Vec3 boundsMax, float lift, float tableRadius) {
  // Turning about the table's axis, the corner furthest from it sweeps the widest circle.
  const float x = std::max(std::fabs(boundsMin.x), std::fabs(boundsMax.x));
  const float z = std::max(std::fabs(boundsMin.z), std::fabs(boundsMax.z));
  const float reach = std::hypot(x, z);
  const float top = lift + boundsMax.y;
  float scale = 1;
  // Each limit can lower the scale but not raise it: a reach of 5 on a radius of 4 gives 0.8, and
  // a top at twice kShowroomHeight then brings it to 0.5. Models within both limits keep their
  // size.
  if (reach > tableRadius) scale = std::min(scale, tableRadius / reach);
  if (top > kShowroomHeight) scale = std::min(scale, kShowroomHeight / top);
  return scale;
}

void ShowroomFigures::late_update() {
  if (!menu) return;
  for (std::size_t i = 0; i < menu->AllCars.size() && i < vehicles.size(); ++i)
    if (menu->AllCars[i] && menu->AllCars[i]->active_self()) {
      for (std::size_t r = 0; r < values.size() && r < vehicles[i].size(); ++r)
        if (eng::Text* t = values[r].get(); t && t->text() != vehicles[i][r]) t->set_text(vehicles[i][r]);
      return;
    }
}

void LevelPanelHeading::on_enable() {
  if (!label) return;
  const auto mode = game().store().get(keys::Mode);
  // The stored number is checked before it becomes an index, so a negative or too large one gets
  // the plain heading.
  if (mode >= 0 && mode < static_cast<std::int32_t>(modes.size())) {
    const ModeDef& m = modes[static_cast<std::size_t>(mode)];
    label->set_text(m.name + " LEVELS");
    label->set_color(m.color);
  } else {
    label->set_text("LEVELS");
    label->set_color(kSoft);
  }
}

}  // namespace content
