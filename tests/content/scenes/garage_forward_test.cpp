// The garage's showroom steps forward only: of every button a player can press on the
// garage panel, NEXT CAR alone changes the car on show, and always to the next one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/scenes/scenes.h"
#include "engine/ui/widgets.h"
#include "menu/Menu_Manager.h"
#include "tests/support/harness.h"

namespace {

// The menu opened on the garage, as PLAY opens it.
Menu_Manager* openGarage(test::Harness& h) {
  content::add_scenes(h.game());
  h.game().load_scene_now(h.game().scene_index(content::kMenuScene));
  h.step();
  auto* menu = h.scene().find_first<Menu_Manager>();
  if (menu && h.click("PlayBtn")) h.step();
  return menu;
}

bool under(const eng::Object& o, const eng::Object& panel) {
  for (const eng::Object* p = &o; p; p = p->transform().parent())
    if (p == &panel) return true;
  return false;
}

TEST(GarageShowroom, OnlyNextCarChangesTheCarAndOnlyForward) {
  std::vector<std::string> names;
  {
    test::Harness h;
    ASSERT_NE(openGarage(h), nullptr);
    const eng::Object* panel = h.scene().find("UiCarsPenal");
    ASSERT_NE(panel, nullptr);
    for (eng::Button* b : h.scene().find_all<eng::Button>())
      if (under(b->object(), *panel)) names.push_back(b->object().name());
    for (eng::Text* t : h.scene().find_all<eng::Text>(true)) EXPECT_NE(t->text(), "PREVIOUS CAR");
  }
  ASSERT_FALSE(names.empty());
  int changers = 0;
  for (const std::string& name : names) {
    test::Harness h;
    Menu_Manager* menu = openGarage(h);
    ASSERT_NE(menu, nullptr);
    for (int press = 0; press < 16; ++press) {
      const std::int32_t before = menu->car_no();
      if (!h.click(name)) break;  // the press closed the garage or hid the button
      h.step();
      if (menu->car_no() == before) continue;
      EXPECT_EQ(menu->car_no(), (before + 1) % 15) << name << ", press " << press;
      EXPECT_EQ(name, "NextTruckSkin");
      ++changers;
    }
  }
  EXPECT_EQ(changers, 16) << "NEXT CAR steps through the fleet and wraps";
}

}  // namespace
