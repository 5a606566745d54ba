#pragma once
// The menu scene's own components and the game mode entries they show.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

class Menu_Manager;

namespace content {

// Soft text on the menu's dark cards.
inline constexpr eng::Color kSoft{0.8f, 0.84f, 0.92f, 1};

// One game mode as the menu offers it (data/menu.toml).
struct ModeDef {
  std::string name, text;
  eng::Color color;
};

// Writes the name of the vehicle on show into its label: the controller switches the
// showroom's vehicles on and off, and the label follows whichever is active.
class ShowroomNameplate : public eng::Component {
 public:
  eng::Ref<Menu_Manager> menu;
  eng::Ref<eng::Text> label;
  std::vector<std::string> names;

  void late_update() override;
};

// Heads the level panel with the stored mode each time the panel opens.
class LevelPanelHeading : public eng::Component {
 public:
  eng::Ref<eng::Text> label;
  std::vector<ModeDef> modes;

  void on_enable() override;
};

}  // namespace content
