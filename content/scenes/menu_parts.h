#pragma once
// The menu scene's own components and the game mode entries they show.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"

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

// A vehicle's figures as the garage shows them, worked out from its handling data.
struct VehicleFigures {
  float topSpeedKmh = 0;
  float powerKw = 0;  // the engine's peak power along its torque curve
  float grip = 0;     // tyre grip, 1 = normal
  std::string drive;  // the driven axle, its differential and the gears
};
VehicleFigures figures_of(const eng::VehicleDef& handling);
// The four rows' values: "150 km/h", "98 kW", "1.00", "REAR, LSD, 5 GEARS".
std::vector<std::string> figure_texts(const VehicleFigures& f);

// The scale that fits a vehicle to the showroom's turntable: turning, its footprint stays
// inside the table's top (tableRadius), and its top stays under the name plate
// (kShowroomHeight above the table). 1 for a vehicle that fits as it is. boundsMin/Max are
// its look's extent in the look's space; lift is how high the look sits above the table.
inline constexpr float kShowroomHeight = 2.3f;  // metres
float showroom_scale(eng::Vec3 boundsMin, eng::Vec3 boundsMax, float lift, float tableRadius);

// Writes the figures of the vehicle on show into the garage's figure rows, as the name
// plate follows the name.
class ShowroomFigures : public eng::Component {
 public:
  eng::Ref<Menu_Manager> menu;
  std::vector<eng::Ref<eng::Text>> values;         // one label a row
  std::vector<std::vector<std::string>> vehicles;  // figure_texts of each vehicle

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
