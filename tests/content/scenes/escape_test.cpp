// Escape closes the panel on top: every panel the menu and the gameplay scene can open, reached
// the way a player reaches it, is closed by one press of Escape, and what lay under it is back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/scenes/scenes.h"
#include "engine/core/game.h"
#include "engine/physics/physics.h"
#include "game/GameController.h"
#include "game/PlayerVehicleBehavior.h"
#include "stored_keys/StoredKeys.h"
#include "tests/support/harness.h"

namespace {

struct Case {
  const char* what;
  std::vector<std::string> clicks;  // the way there, pressed in order
  const char* panel;                // shown at the end of the way, closed by Escape
  const char* under;                // shown before and after Escape ("" for none)
};

class EscapeCloses : public ::testing::Test {
 protected:
  test::Harness h;

  bool shown(const std::string& name) {
    eng::Object* o = h.scene().find_any(name);
    return o && o->active_in_hierarchy();
  }
  void open(const char* scene) {
    content::add_scenes(h.game());
    h.game().load_scene_now(h.game().scene_index(scene));
    h.step(5);
  }
  void walk(const Case& c) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : c.clicks) {
      std::string why;
      ASSERT_TRUE(h.click(name, &why)) << name << ": " << why;
      h.step();
    }
    ASSERT_TRUE(shown(c.panel));
    h.press_key(eng::Key::Escape);
    h.step();
    EXPECT_FALSE(shown(c.panel));
    if (*c.under) {
      EXPECT_TRUE(shown(c.under));
    }
  }
};

TEST_F(EscapeCloses, EveryPanelOfTheMenu) {
  const Case cases[] = {
      {"options", {"OptionsBtn"}, "OptionsPanel", "UiMenuPenal"},
      {"controls over options", {"OptionsBtn", "OptionsControls"}, "ControlsPanel", "OptionsPanel"},
      {"replays", {"OpenReplays"}, "ReplaysPanel", "UiMenuPenal"},
      {"free coins", {"FreeCoinsBtn"}, "LowCoinsPenal", "UiMenuPenal"},
      {"garage", {"PlayBtn"}, "UiCarsPenal", "UiMenuPenal"},
      {"too few coins", {"PlayBtn", "NextTruckSkin", "BuyThisCar"}, "UiPurchaseAllCars", "UiCarsPenal"},
      {"modes", {"PlayBtn", "BackToTruckSelection"}, "UiModesPenal", "UiCarsPenal"},
      {"levels",
       {"PlayBtn", "BackToTruckSelection", "SelectMode0", "ModesNextBtn"},
       "UiLevelPenal",
       "UiModesPenal"},
  };
  for (const Case& c : cases) {
    open(content::kMenuScene);
    h.store().set(keys::TotalCoins, 0);
    walk(c);
  }
}

TEST_F(EscapeCloses, EveryPanelOfPlay) {
  const Case cases[] = {
      {"pause", {"PGame"}, "uiPause", ""},
      {"options over the pause", {"PGame", "OptionsBtn"}, "OptionsPanel", "uiPause"},
      {"controls over options", {"PGame", "OptionsBtn", "OptionsControls"}, "ControlsPanel", "OptionsPanel"},
  };
  for (const Case& c : cases) {
    open(content::kGameplayScene);
    walk(c);
  }
  // The panels play opens by itself: a zone's briefing, the coin offer, the review prompt.
  open(content::kGameplayScene);
  auto* gc = h.scene().find_first<GameController>();
  ASSERT_NE(gc, nullptr);
  auto* car = gc->PlayerVehicle()->get<PlayerVehicleBehavior>();
  car->on_trigger_enter(*h.scene().find_any("FireMission")->get<eng::Collider>());
  h.step();
  walk({"zone briefing", {}, "LevelInfoFire", ""});
  car->on_trigger_enter(*h.scene().find_any("RewardObj0")->get<eng::Collider>());
  h.step();
  walk({"coin offer", {}, "RewardedADForCoinsPanel", ""});
  h.store().set(keys::AppReview, 4);
  gc->CallMissionComplete();
  h.run_seconds(3.5);
  walk({"review prompt", {}, "UiAppReviewObject", "CompletePanel"});
}

}  // namespace
