#include "content/scenes/menu_parts.h"

#include <cstdint>

#include "engine/core/game.h"
#include "engine/store/store.h"
#include "menu/Menu_Manager.h"
#include "stored_keys/StoredKeys.h"

namespace content {

void ShowroomNameplate::late_update() {
  if (!menu || !label) return;
  for (std::size_t i = 0; i < menu->AllCars.size() && i < names.size(); ++i)
    if (menu->AllCars[i] && menu->AllCars[i]->active_self()) {
      if (label->text() != names[i]) label->set_text(names[i]);
      return;
    }
}

void LevelPanelHeading::on_enable() {
  if (!label) return;
  const auto mode = game().store().get(keys::Mode);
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
