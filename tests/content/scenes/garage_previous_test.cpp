// The garage's PREVIOUS CAR button beside NEXT CAR: the fleet both ways, wrapping at each
// end, with the price and the buy/select choice of the car shown.
#include <gtest/gtest.h>

#include "content/scenes/scenes.h"
#include "engine/ui/widgets.h"
#include "menu/Menu_Manager.h"
#include "stored_keys/StoredKeys.h"
#include "tests/support/harness.h"

namespace {

TEST(GaragePrevious, StepsBackWrappingAndShowsThatCarsChoice) {
  test::Harness h;
  content::add_scenes(h.game());
  h.game().load_scene_now(h.game().scene_index(content::kMenuScene));
  h.step();
  auto* menu = h.scene().find_first<Menu_Manager>();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(h.click("PlayBtn"));
  h.step(2);
  ASSERT_TRUE(h.scene().find("PrevTruckSkin")) << "no previous button in the garage";
  const struct {
    const char* button;
    int carNo;
  } steps[] = {{"PrevTruckSkin", 14},
               {"PrevTruckSkin", 13},
               {"NextTruckSkin", 14},
               {"NextTruckSkin", 0},
               {"PrevTruckSkin", 14}};
  for (const auto& s : steps) {
    ASSERT_TRUE(h.click(s.button)) << s.button;
    h.step();
    EXPECT_EQ(menu->car_no(), s.carNo) << s.button;
    // The car for sale shows BUY, the owned one SELECT.
    const bool owned = h.store().get(keys::Car(s.carNo)) == 1;
    EXPECT_EQ(h.scene().find("BuyThisCar") != nullptr, !owned) << s.carNo;
    EXPECT_EQ(h.scene().find("SelectCar") != nullptr, owned) << s.carNo;
  }
}

}  // namespace
