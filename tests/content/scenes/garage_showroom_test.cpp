// The garage's showroom with the game's models: every vehicle fits on the turntable and
// under its name plate, and the figures rows follow the vehicle on show, from its data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/data/models.h"
#include "content/scenes/menu_parts.h"
#include "content/scenes/scenes.h"
#include "content/scenes/vehicles.h"
#include "engine/gfx/model.h"
#include "menu/Menu_Manager.h"
#include "tests/support/harness.h"

namespace {

// Compares the built menu with the data by position: `fleet` is read straight from the vehicle
// data and `menu->AllCars[i]` must be its vehicle i. SetUp loads the models, registers the scenes,
// loads the menu and runs one frame before it looks for the controller.
class ShowroomFit : public ::testing::Test {
 protected:
  test::Harness h;
  Menu_Manager* menu = nullptr;
  std::vector<content::VehicleData> fleet = content::load_vehicles();

  void SetUp() override {
    content::load_models(h.game());
    content::add_scenes(h.game());
    h.game().load_scene_now(h.game().scene_index(content::kMenuScene));
    h.step();
    menu = h.scene().find_first<Menu_Manager>();
    ASSERT_NE(menu, nullptr);
  }
  std::string text(const std::string& name) { return h.scene().find_any(name)->get<eng::Text>()->text(); }
};

TEST_F(ShowroomFit, EveryVehicleFitsTheTurntableAndStaysUnderItsNamePlate) {
  const eng::Model* table = content::find_model(h.game(), "turntable");
  ASSERT_NE(table, nullptr);
  // Takes the table as round and uses half its width along x as the radius.
  const float tableRadius = 0.5f * (table->bounds_max.x - table->bounds_min.x);
  int fitted = 0;
  for (std::size_t i = 0; i < fleet.size(); ++i) {
    SCOPED_TRACE(fleet[i].name);
    const eng::Model* model = content::find_model(h.game(), fleet[i].model);
    ASSERT_NE(model, nullptr);
    const eng::Object& car = *menu->AllCars[i];
    const float scale = car.transform().local_scale().x;
    // The lift lies in the car's own space, so it grows and shrinks with the car's scale, like the
    // model's height.
    const float lift = car.transform().find_child("Look")->transform().local_position().y;
    const eng::Vec3 lo = model->bounds_min, hi = model->bounds_max;
    // The farthest corner of the bounding box from the car's axis, seen from above. With x from -1
    // to 0.9 and z from -2 to 2.2 that is hypot(1, 2.2), about 2.42, which holds however the car
    // is turned.
    const float reach =
        std::hypot(std::max(std::fabs(lo.x), std::fabs(hi.x)), std::max(std::fabs(lo.z), std::fabs(hi.z)));
    EXPECT_LE(scale * reach, tableRadius) << "overhangs the turntable";
    EXPECT_LE(scale * (lift + hi.y), content::kShowroomHeight + 1e-4f) << "reaches into the name plate";
    EXPECT_LE(scale, 1.f);
    if (scale < 1) ++fitted;
    // What fits as it is keeps its size.
    if (reach <= 0.95f * tableRadius && lift + hi.y <= content::kShowroomHeight) {
      // A reach between 0.95 and 1 times the radius is left open: full size and a slight shrink
      // both pass there.
      EXPECT_EQ(scale, 1.f);
    }
  }
  EXPECT_GE(fitted, 1) << "the truck, at least, needs fitting";
  EXPECT_LT(menu->AllCars[10]->transform().local_scale().x, 1.f) << fleet[10].name;
}

TEST_F(ShowroomFit, TheFiguresFollowTheVehicleOnShowFromItsData) {
  ASSERT_TRUE(h.click("PlayBtn"));
  h.step();
  // Starts at 1 because the garage opens on vehicle 0; the last press wraps, and the modulo gives
  // 0 again.
  for (std::size_t n = 1; n <= fleet.size(); ++n) {
    ASSERT_TRUE(h.click("NextTruckSkin"));
    h.step();
    const content::VehicleData& v = fleet[n % fleet.size()];
    SCOPED_TRACE(v.name);
    EXPECT_EQ(text("CarNameText"), v.name);
    // From the data: the top speed, the torque curve's peak power (kW), the grip, and the
    // driveline: rear wheels, its differential, its gears.
    const eng::VehicleDef& d = v.handling;
    float peak = 0;
    for (float rpm = d.engine.idle_rpm; rpm <= d.engine.redline_rpm; rpm += 1)
      peak = std::max(peak, rpm * eng::curve_torque(d.engine, rpm));
    // Torque times rpm becomes watts through 2 pi / 60, then kilowatts: 300 Nm at 6000 rpm gives
    // about 188 kW.
    const float kw = peak * 2 * 3.14159265f / 60 / 1000;
    char speed[32], grip[32];
    std::snprintf(speed, sizeof speed, "%.0f km/h", static_cast<double>(d.top_speed_kmh));
    std::snprintf(grip, sizeof grip, "%.2f", static_cast<double>(d.grip));
    EXPECT_EQ(text("FigureValue0"), speed);
    // stof reads the leading number and stops at the unit.
    EXPECT_NEAR(std::stof(text("FigureValue1")), kw, 1.f) << text("FigureValue1");
    EXPECT_NE(text("FigureValue1").find(" kW"), std::string::npos);
    EXPECT_EQ(text("FigureValue2"), grip);
    const std::string drive = text("FigureValue3");
    EXPECT_EQ(drive.rfind("REAR, ", 0), 0u) << drive;
    EXPECT_NE(drive.find(std::to_string(d.gearbox.ratios.size()) + " GEARS"), std::string::npos) << drive;
  }
}

}  // namespace
