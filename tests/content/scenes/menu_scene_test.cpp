// The menu scene as built from its data files: from the splash through the garage into the
// gameplay scene, buying, the mode and level panels, the rewarded video, every named button,
// and bad data stopped before the scene loads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "ads/AdsScript.h"
#include "content/scenes/scenes.h"
#include "content/scenes/vehicles.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/game.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/input/ui_input.h"
#include "engine/platform/application.h"
#include "engine/simulated/ad_overlay.h"
#include "engine/store/store.h"
#include "engine/ui/widgets.h"
#include "menu/Menu_Manager.h"
#include "stored_keys/StoredKeys.h"
#include "tests/support/harness.h"

namespace {

// Plays the menu through presses and reads the results from the scene and the store. `menu` stays
// null until OpenMenu runs, and a test that needs stored coins or a stored mode writes them first,
// so that the menu starts up with them. Tests that need several starting states build their own
// harness for each one.
class MenuScene : public ::testing::Test {
 protected:
  // Straight into the menu (as "Home" from the gameplay scene does), after one frame.
  void OpenMenu() {
    content::add_scenes(h.game());
    h.game().load_scene_now(h.game().scene_index(content::kMenuScene));
    h.step();
    menu = h.scene().find_first<Menu_Manager>();
    ASSERT_NE(menu, nullptr);
  }
  eng::Object& Any(const std::string& name) {
    eng::Object* o = h.scene().find_any(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  // False for a hidden object, for one under a hidden parent, and for a name that no object has.
  bool Shown(const std::string& name) {
    eng::Object* o = h.scene().find_any(name);
    return o && o->active_in_hierarchy();
  }
  std::string TextOf(const std::string& name) { return Any(name).get<eng::Text>()->text(); }

  test::Harness h;
  Menu_Manager* menu = nullptr;
};

TEST_F(MenuScene, TheFirstKeyPressFocusesPlay) {
  for (eng::Key k : {eng::Key::Down, eng::Key::Up, eng::Key::Right, eng::Key::Tab, eng::Key::Return}) {
    SCOPED_TRACE(eng::key_name(k));
    // `menu` serves here as the mark that the scenes are already registered. Later rounds only
    // reload the menu scene, so the pointer is not used for anything else after the first round.
    if (!menu)
      OpenMenu();
    else
      h.game().load_scene_now(h.game().scene_index(content::kMenuScene));  // a fresh menu
    h.step();
    h.press_key(k);
    h.step();
    const eng::Button* f = eng::ui_input(h.game()).focused(h.game());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->object().name(), "PlayBtn");
    // This matters most for Return: had it pressed PLAY as well as focusing it, the main panel
    // would have given way to the garage.
    EXPECT_TRUE(Shown("UiMenuPenal")) << "the first press only shows the focus";
  }
}

TEST_F(MenuScene, FromTheSplashThroughTheGarageIntoGameplayWithTheOwnedVehicle) {
  content::add_scenes(h.game());
  h.game().load_scene_now(0);
  // No press is made here: the first scene has to hand over to the menu by itself within these 6
  // seconds.
  h.run_seconds(6);
  ASSERT_EQ(h.scene().name(), content::kMenuScene);
  EXPECT_TRUE(Shown("UiMenuPenal"));
  EXPECT_FALSE(Shown("UiCarsPenal"));

  ASSERT_TRUE(h.click("PlayBtn"));
  EXPECT_FALSE(Shown("UiMenuPenal"));
  EXPECT_TRUE(Shown("UiCarsPenal"));
  // Vehicle 0 is owned by every player: select, not buy.
  EXPECT_TRUE(Shown("SelectCar"));
  EXPECT_FALSE(Shown("BuyThisCar"));
  ASSERT_TRUE(h.click("SelectCar"));
  EXPECT_TRUE(Shown("UiLoading"));
  EXPECT_EQ(h.store().get(keys::SelectedCar), 0);
  // The two waits stand on either side of the 5 seconds: at 4.9 the menu is still loaded, at 5.2
  // the gameplay scene has taken over.
  h.run_seconds(4.9);
  EXPECT_EQ(h.scene().name(), content::kMenuScene) << "the loading panel shows for 5 seconds";
  h.run_seconds(0.3);
  EXPECT_EQ(h.scene().name(), content::kGameplayScene);
  EXPECT_EQ(h.store().get(keys::SelectedCar), 0);
}

TEST_F(MenuScene, BuyingAVehicleWithStoredCoinsThenDrivingIt) {
  const auto fleet = content::load_vehicles();
  const int price = fleet[2].price;
  // Stored before the menu opens, so its labels show the sum from the start. The 150 above the
  // price is what must be left after the purchase.
  h.store().set(keys::TotalCoins, price + 150);
  OpenMenu();
  EXPECT_EQ(TextOf("MainCoinsText"), std::to_string(price + 150));

  ASSERT_TRUE(h.click("PlayBtn"));
  // Two presses lead from vehicle 0, on show at first, to vehicle 2, whose price was read above.
  ASSERT_TRUE(h.click("NextTruckSkin"));
  ASSERT_TRUE(h.click("NextTruckSkin"));
  h.step();
  EXPECT_EQ(TextOf("CarNameText"), fleet[2].name);
  EXPECT_EQ(TextOf("CarPriceText"), std::to_string(price));
  EXPECT_TRUE(Shown("CarNeon2"));
  EXPECT_FALSE(Shown("CarNeon0"));
  ASSERT_TRUE(h.click("BuyThisCar"));
  EXPECT_EQ(h.store().get(keys::TotalCoins), 150);
  EXPECT_EQ(h.store().get(keys::Car(2)), 1);
  // Every coin label of the menu shows the new total.
  for (const char* label : {"MainCoinsText", "GarageCoinsText", "PurchaseCoinsText", "LowCoinsText"})
    EXPECT_EQ(TextOf(label), "150") << label;
  EXPECT_FALSE(Shown("BuyThisCar"));
  ASSERT_TRUE(h.click("SelectCar"));
  h.run_seconds(5.2);
  EXPECT_EQ(h.scene().name(), content::kGameplayScene);
  EXPECT_EQ(h.store().get(keys::SelectedCar), 2);
}

TEST_F(MenuScene, APurchaseSucceedsExactlyWhenTheCoinsCoverThePrice) {
  const int price = content::load_vehicles()[1].price;
  // The first two cases sit on the boundary: coins equal to the price buy the car and leave 0,
  // while one coin less buys nothing and takes nothing.
  struct Case {
    int coins;
    bool bought;
    int left;
  } cases[] = {{price, true, 0}, {price - 1, false, price - 1}, {price + 900, true, 900}, {0, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coins);
    // Every case gets its own game and store; otherwise the car bought in the first case would
    // still be owned in the next, and BUY would not be there to press.
    test::Harness fresh;
    fresh.store().set(keys::TotalCoins, c.coins);
    content::add_scenes(fresh.game());
    fresh.game().load_scene_now(fresh.game().scene_index(content::kMenuScene));
    fresh.step();
    ASSERT_TRUE(fresh.click("PlayBtn"));
    ASSERT_TRUE(fresh.click("NextTruckSkin"));
    ASSERT_TRUE(fresh.click("BuyThisCar"));
    EXPECT_EQ(fresh.store().get(keys::TotalCoins), c.left);
    EXPECT_EQ(fresh.store().get(keys::Car(1)), c.bought ? 1 : 0);
    eng::Object* purchase = fresh.scene().find_any("UiPurchaseAllCars");
    ASSERT_NE(purchase, nullptr);
    EXPECT_EQ(purchase->active_self(), !c.bought);
    // `find` passes over hidden objects, so a null result means the button is not on show;
    // `find_any` above also reaches the hidden purchase panel.
    EXPECT_EQ(fresh.scene().find("SelectCar") != nullptr, c.bought);
    if (!c.bought) {
      // The purchase panel leads on to the rewarded video, or closes.
      ASSERT_TRUE(fresh.click("GetCoinsBtn"));
      EXPECT_FALSE(purchase->active_self());
      EXPECT_NE(fresh.scene().find("LowCoinsPenal"), nullptr);
    }
  }
}

TEST_F(MenuScene, TheShowroomHoldsTheGameplayVehiclesInTheirOrderAtOneSpot) {
  OpenMenu();
  const auto fleet = content::load_vehicles();
  // The three lists run parallel, one entry per vehicle, and the loops below index them with the
  // same number. A size that differs ends the test before any of them is read past its end.
  ASSERT_EQ(menu->AllCars.size(), fleet.size());
  ASSERT_EQ(menu->CarNeonLightsPng.size(), fleet.size());
  ASSERT_EQ(menu->CarPrice.size(), fleet.size());
  for (std::size_t i = 0; i < fleet.size(); ++i) {
    EXPECT_EQ(menu->CarPrice[i], fleet[i].price);
    eng::Object* body = menu->AllCars[i]->transform().find_child("Look");
    ASSERT_NE(body, nullptr);
    eng::Object* paint = body->transform().find_child("Body");
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(paint->get<eng::MeshRenderer>()->materials[0].color, fleet[i].color) << i;
  }
  // The gameplay scene's vehicle i is painted and shaped like the showroom's vehicle i.
  test::Harness gameplay;
  // A second harness keeps the gameplay scene loaded beside the menu, so the parts of both can be
  // compared directly.
  content::add_scenes(gameplay.game());
  gameplay.game().load_scene_now(gameplay.game().scene_index(content::kGameplayScene));
  for (std::size_t i = 0; i < fleet.size(); ++i) {
    eng::Object* driven = gameplay.scene().find_any("Car" + std::to_string(i));
    ASSERT_NE(driven, nullptr) << i;
    eng::Object* shown = menu->AllCars[i]->transform().find_child("Look");
    for (const char* part : {"Body", "Cabin", "Stripe", "Wheel FL"}) {
      // The parts hang directly on the car in the gameplay scene, but under its "Look" child in
      // the showroom.
      eng::Object* a = driven->transform().find_child(part);
      eng::Object* b = shown->transform().find_child(part);
      ASSERT_NE(a, nullptr) << i << part;
      ASSERT_NE(b, nullptr) << i << part;
      EXPECT_EQ(a->get<eng::MeshRenderer>()->materials, b->get<eng::MeshRenderer>()->materials) << i << part;
      EXPECT_EQ(a->get<eng::MeshRenderer>()->size, b->get<eng::MeshRenderer>()->size) << i << part;
    }
  }
  ASSERT_TRUE(h.click("PlayBtn"));
  // Read once before the browsing starts; every vehicle shown later is measured against this one
  // position, although the platform has turned in between.
  const eng::Vec3 spot = menu->TransformPos->transform().position();
  // Fifteen presses show vehicles 1 to 14 and then 0 again, so the wrap is part of the run and the
  // loop ends where it began.
  for (int press = 1; press <= 15; ++press) {
    ASSERT_TRUE(h.click("NextTruckSkin"));
    h.step(20);  // the platform turns meanwhile; the spot is on its axis
    const int shown = press % 15;
    EXPECT_EQ(menu->car_no(), shown);
    int active = 0;
    // Counting the active cars catches one that was left on when the next was shown, which the
    // check of the shown car alone would miss.
    for (auto& car : menu->AllCars) active += car->active_self() ? 1 : 0;
    EXPECT_EQ(active, 1);
    EXPECT_TRUE(menu->AllCars[static_cast<std::size_t>(shown)]->active_self());
    EXPECT_LT(glm::length(menu->AllCars[static_cast<std::size_t>(shown)]->transform().position() - spot),
              1e-3f);
    EXPECT_EQ(TextOf("CarNameText"), fleet[static_cast<std::size_t>(shown)].name);
  }
  // Browsing stored nothing; back on the main panel the selected vehicle is on show again.
  ASSERT_TRUE(h.click("NextTruckSkin"));
  ASSERT_TRUE(h.click("BackToMain"));
  EXPECT_TRUE(menu->AllCars[0]->active_self());
  EXPECT_FALSE(menu->AllCars[1]->active_self());
  EXPECT_EQ(h.store().get(keys::SelectedCar), 0);
}

TEST_F(MenuScene, LevelPanelFollowsTheStoredUnlockCounterOfTheChosenMode) {
  // The key names count from one and the modes from zero: mode 0 goes with UnlockMode1 and mode 1
  // with UnlockMode2.
  struct Case {
    int mode;
    std::string_view key;
  } cases[] = {{0, keys::UnlockMode1}, {1, keys::UnlockMode2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    test::Harness fresh;
    // Only the counter of the mode under test is set, so a panel that read the other mode's
    // counter would not open level 3.
    fresh.store().set(c.key, 3);
    content::add_scenes(fresh.game());
    fresh.game().load_scene_now(fresh.game().scene_index(content::kMenuScene));
    fresh.step();
    ASSERT_TRUE(fresh.click("PlayBtn"));
    // Despite its name, this button leads from the garage on to the mode panel.
    ASSERT_TRUE(fresh.click("BackToTruckSelection"));
    ASSERT_TRUE(fresh.click("SelectMode" + std::to_string(c.mode)));
    ASSERT_TRUE(fresh.click("ModesNextBtn"));
    auto* levelPanel = fresh.scene().find("UiLevelPenal");
    ASSERT_NE(levelPanel, nullptr);
    EXPECT_EQ(fresh.scene().find("UiModesPenal"), nullptr);
    fresh.step();
    const std::string heading = fresh.scene().find_any("LevelModeText")->get<eng::Text>()->text();
    EXPECT_NE(heading.find("LEVELS"), std::string::npos);
    for (int level = 0; level < 9; ++level) {
      SCOPED_TRACE(level);
      eng::Object* b = fresh.scene().find_any("SelectLevel" + std::to_string(level));
      ASSERT_NE(b, nullptr);
      // The card's parts are found by their position among its children: 5 carries the tint, 3 the
      // pin, and the first child of 1 the lock. Adding or reordering parts on a level card means
      // changing these numbers too.
      const eng::Color tint = b->transform().child(5)->get<eng::Image>()->color;
      const std::string pin = b->transform().child(3)->get<eng::Image>()->sprite;
      // With a counter of 3, levels 0 to 2 are behind the player, level 3 is the one to play next
      // and levels 4 to 8 are locked. The level equal to the counter is open, so one more level
      // can be pressed than the counter says.
      if (level < 3) {
        EXPECT_EQ(tint, (eng::Color{1, 1, 1, 1}));
        EXPECT_TRUE(b->get<eng::Button>()->interactable);
        EXPECT_EQ(pin, "circle");
      } else if (level == 3) {
        EXPECT_EQ(tint, (eng::Color{0, 1, 0, 1}));
        EXPECT_TRUE(b->get<eng::Button>()->interactable);
        EXPECT_EQ(pin, "play");
      } else {
        EXPECT_EQ(tint, (eng::Color{0.5f, 0.5f, 0.5f, 1}));
        EXPECT_FALSE(b->get<eng::Button>()->interactable);
        EXPECT_EQ(pin, "ring");
        EXPECT_EQ(b->transform().child(1)->transform().child(0)->get<eng::Image>()->sprite, "lock");
      }
    }
    // Level 4 is the first locked one and level 3 the last open one, so the two presses test both
    // sides of the limit.
    EXPECT_FALSE(fresh.click("SelectLevel4")) << "a locked level cannot be pressed";
    ASSERT_TRUE(fresh.click("SelectLevel3"));
    EXPECT_EQ(fresh.store().get(keys::Mylevel), 3);
    EXPECT_TRUE(fresh.logged("Level : 3"));
    EXPECT_NE(fresh.scene().find("UiLoading"), nullptr);
    fresh.run_seconds(5.2);
    EXPECT_EQ(fresh.scene().name(), content::kGameplayScene);
  }
}

TEST_F(MenuScene, TheModePanelHighlightsTheChosenMode) {
  // Set before the menu opens, so the highlight checked first comes from the stored mode and not
  // from a press.
  h.store().set(keys::Mode, 2);
  OpenMenu();
  for (int m = 0; m < 4; ++m) {
    eng::Object& b = Any("SelectMode" + std::to_string(m));
    EXPECT_EQ(b.get<eng::Shine>()->enabled(), m == 2) << m;
    EXPECT_EQ(b.get<eng::Animator>()->enabled(), m == 2) << m;
  }
  ASSERT_TRUE(h.click("PlayBtn"));
  ASSERT_TRUE(h.click("BackToTruckSelection"));
  ASSERT_TRUE(h.click("SelectMode0"));
  // The press itself stores the mode; ModesNextBtn is not needed for that.
  EXPECT_EQ(h.store().get(keys::Mode), 0);
  EXPECT_TRUE(Any("SelectMode0").get<eng::Shine>()->enabled());
  EXPECT_FALSE(Any("SelectMode2").get<eng::Shine>()->enabled());
  // The mode panel's own back leads to the garage again.
  ASSERT_TRUE(h.click("BackToGarage"));
  EXPECT_TRUE(Shown("UiCarsPenal"));
  EXPECT_FALSE(Shown("UiModesPenal"));
}

// A press on a button's icon is the button's: the speaker, the NEXT CAR arrow, a level
// card's star and lock.
TEST_F(MenuScene, PressesOnIconsPressTheirButtons) {
  OpenMenu();
  eng::UiInput& ui = eng::ui_input(h.game());
  // Taps the middle of an object's rectangle, turned from canvas into screen coordinates: a
  // rectangle at x 100 and 40 wide is tapped at x 120. The tap names no target, so whatever lies
  // on top at that point receives it, as with a finger.
  auto tapCentreOf = [&](eng::Object& o) {
    const auto r = o.get<eng::RectTransform>()->canvas_rect();
    ui.tap(h.game(), eng::UiInput::to_screen(h.game(), {r.x + r.w / 2, r.y + r.h / 2}));
    h.step();
  };
  tapCentreOf(Any("SoundIcon"));
  EXPECT_EQ(h.store().get(keys::Sound), 1) << "the speaker icon switches the sound off";

  ASSERT_TRUE(h.click("PlayBtn"));
  const std::int32_t shownBefore = menu->car_no();
  tapCentreOf(*Any("NextTruckSkin").transform().find_child("Arrow"));
  EXPECT_EQ(menu->car_no(), shownBefore + 1) << "the arrow shows the next car";

  // The level cards: every icon and label on a card reaches the card's button.
  ASSERT_TRUE(h.click("BackToTruckSelection"));
  ASSERT_TRUE(h.click("SelectMode0"));
  ASSERT_TRUE(h.click("ModesNextBtn"));
  for (int level = 0; level < 9; ++level) {
    eng::Object& card = Any("SelectLevel" + std::to_string(level));
    std::vector<eng::Object*> parts;
    // Collects the card's descendants at every depth, keeping those with a rectangle. It is a
    // std::function because the lambda has to call itself.
    std::function<void(eng::Object&)> walk = [&](eng::Object& o) {
      for (eng::Object* c : o.transform().children()) {
        if (c->get<eng::RectTransform>()) parts.push_back(c);
        walk(*c);
      }
    };
    walk(card);
    // Without this, a card whose parts were not found would pass the loop below with nothing
    // checked.
    ASSERT_GE(parts.size(), 5u);
    for (eng::Object* part : parts) {
      const auto r = part->get<eng::RectTransform>()->canvas_rect();
      // Asks which object would take a press at that point without pressing it, so no level starts
      // and all nine cards can be checked in one menu. Locked cards count as well: a button that
      // cannot be pressed still has to be the one that is hit.
      EXPECT_EQ(eng::UiInput::hit(h.scene(), {r.x + r.w / 2, r.y + r.h / 2}), &card)
          << "level " << level << " " << part->name();
    }
  }
}

// Escape closes the panel on top, one at a time, and does nothing on the main panel.
TEST_F(MenuScene, EscapeClosesThePanelOnTop) {
  OpenMenu();
  ASSERT_TRUE(h.click("PlayBtn"));
  ASSERT_TRUE(h.click("BackToTruckSelection"));
  ASSERT_TRUE(Shown("UiModesPenal"));
  // The panel expected after each Escape. The main panel stands twice because the third press
  // finds nothing left to close and must leave it up.
  const struct { const char* shown; } steps[] = {{"UiCarsPenal"}, {"UiMenuPenal"}, {"UiMenuPenal"}};
  for (const auto& step : steps) {
    h.press_key(eng::Key::Escape);
    h.step();
    EXPECT_TRUE(Shown(step.shown)) << step.shown;
  }
  EXPECT_FALSE(Shown("UiModesPenal"));
  EXPECT_FALSE(Shown("UiCarsPenal"));
  // A modal first: the low-coins panel over the main panel.
  ASSERT_TRUE(h.click("FreeCoinsBtn"));
  ASSERT_TRUE(Shown("LowCoinsPenal"));
  h.press_key(eng::Key::Escape);
  h.step();
  EXPECT_FALSE(Shown("LowCoinsPenal"));
  EXPECT_TRUE(Shown("UiMenuPenal"));
}

TEST_F(MenuScene, TheSoundSwitchShowsItsIcon) {
  OpenMenu();
  eng::Image* icon = menu->SoundImgBtn.get();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->sprite, "sound_on");
  ASSERT_TRUE(h.click("SoundSetting"));
  EXPECT_EQ(icon->sprite, "sound_off");
  // The stored value is 1 for sound off and 0 for sound on, the reverse of what the key's name
  // suggests.
  EXPECT_EQ(h.store().get(keys::Sound), 1);
  EXPECT_EQ(h.game().audio().volume(), 0.f);
  ASSERT_TRUE(h.click("SoundSetting"));
  EXPECT_EQ(icon->sprite, "sound_on");
  EXPECT_EQ(h.store().get(keys::Sound), 0);
  EXPECT_GE(h.count_plays("click"), 1u);
}

TEST_F(MenuScene, TheRewardedVideoOfTheLowCoinsPanelPaysAThousandCoins) {
  OpenMenu();
  // Started without the boot scene, the menu brought the ad manager the reward panel reads.
  ASSERT_TRUE(AdsScript::instance);
  EXPECT_TRUE(AdsScript::instance->TestAD);
  ASSERT_TRUE(h.click("FreeCoinsBtn"));
  ASSERT_TRUE(Shown("LowCoinsPenal"));
  h.step();
  EXPECT_EQ(TextOf("CommentText"), "Watch a short video for 1000 coins");
  ASSERT_TRUE(h.click("OnWatchVideoClicked"));
  // Waits for the log line, for 30 seconds at most. The coins are paid while the ad is still on
  // screen, so the total is checked before the ad is closed.
  ASSERT_TRUE(h.run_until([&] { return h.logged("Reward Success"); }, 30));
  EXPECT_EQ(h.store().get(keys::TotalCoins), 1000);
  EXPECT_EQ(TextOf("MainCoinsText"), "1000");
  EXPECT_FALSE(Shown("LowCoinsPenal")) << "the payment closes the low-coins panel";
  std::string why;
  EXPECT_FALSE(h.click("FreeCoinsBtn", &why)) << "the video's ad still covers the menu";
  // The full text is compared, position included, so moving FreeCoinsBtn in the layout changes the
  // expected message too.
  EXPECT_EQ(why, "the press at (1140, 330) on 'FreeCoinsBtn' was taken by 'FullScreenAdBackdrop'");
  ASSERT_TRUE(h.click(eng::kCloseAdObject));
  h.step();
  // Opened again, its back button closes it.
  ASSERT_TRUE(h.click("FreeCoinsBtn", &why)) << why;
  ASSERT_TRUE(h.click("OnclickBackBtn"));
  EXPECT_FALSE(Shown("LowCoinsPenal"));
}

TEST_F(MenuScene, LinkButtonsOpenTheAddressesOfTheDataFile) {
  // The game takes ownership of the service and `app` is only a reference to it. With record_only
  // set, the addresses are kept in `opened()` for the checks below, and no browser starts during
  // the test.
  auto& app = h.game().set_service(std::make_unique<eng::Application>(h.game()));
  app.record_only = true;
  OpenMenu();
  const struct {
    const char* button;
    const char* url;
  } cases[] = {{"OpenUrlBtnMoreGames", "https://example.com/drift-missions/more-games"},
               {"OpenUrlBtnRate", "https://example.com/drift-missions/rate"},
               {"OpenUrlBtnPrivacy", "https://example.com/drift-missions/privacy"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(h.click(c.button)) << c.button;
    ASSERT_FALSE(app.opened().empty());
    EXPECT_EQ(app.opened().back(), c.url);
  }
  // Three presses and three addresses: none of the buttons opened a second one.
  EXPECT_EQ(app.opened().size(), 3u);
}

TEST_F(MenuScene, EveryButtonTheMenuBindsExistsByItsOperationsName) {
  OpenMenu();
  std::vector<std::string> names = {"PlayBtn",
                                    "BackToMain",
                                    "NextTruckSkin",
                                    "BuyThisCar",
                                    "SelectCar",
                                    "BackToTruckSelection",
                                    "ModesNextBtn",
                                    "BackToModes",
                                    "SoundSetting",
                                    "QuitGame",
                                    "OnWatchVideoClicked",
                                    "OnclickBackBtn",
                                    "OpenUrlBtnMoreGames",
                                    "OpenUrlBtnRate",
                                    "OpenUrlBtnPrivacy",
                                    "FreeCoinsBtn",
                                    "GetCoinsBtn",
                                    "ClosePurchaseBtn",
                                    "BackToGarage"};
  for (int m = 0; m < 4; ++m) names.push_back("SelectMode" + std::to_string(m));
  for (int l = 0; l < 9; ++l) names.push_back("SelectLevel" + std::to_string(l));
  // A multiset keeps repeated names, so two buttons with the same name count as 2 and fail, where
  // a plain set would hide the second. Passing true to find_all brings in the buttons on hidden
  // panels, which is most of the menu at this point.
  std::multiset<std::string> buttons;
  for (eng::Button* b : h.scene().find_all<eng::Button>(true)) buttons.insert(b->object().name());
  for (const std::string& name : names) EXPECT_EQ(buttons.count(name), 1u) << name;
  ASSERT_NE(h.scene().find("Btn_Click"), nullptr);
  EXPECT_EQ(h.scene().find("Btn_Click")->get<eng::AudioSource>()->clip, "click");
  // The controller never reads past what the scene gives it.
  EXPECT_EQ(menu->ModesBtn.size(), 4u);
  EXPECT_EQ(menu->LevelsBtn.size(), 9u);
  EXPECT_EQ(menu->AllCoinsText.size(), 4u);
  // Goes through the addresses of four of the controller's own references; the cast to bool tells
  // whether the scene has filled each one.
  for (const auto* field :
       {&menu->UiPurchaseAllTrailer, &menu->UiSpecailOffer, &menu->SparkBrustParticle, &menu->CarObj})
    EXPECT_TRUE(static_cast<bool>(*field));
  for (const std::string& line : h.logs()) EXPECT_EQ(line.find("are needed"), std::string::npos) << line;
}

TEST_F(MenuScene, QuitEndsTheRun) {
  OpenMenu();
  ASSERT_TRUE(h.click("QuitGame"));
  EXPECT_TRUE(h.game().quit_requested());
}

// ---- Bad data -----------------------------------------------------------------------------

class MenuData : public ::testing::Test {
 protected:
  // Each test works on its own copy of the data files, so menu.toml can be spoiled freely while
  // the shipped one stays as it is.
  void SetUp() override {
    // The process id and the test's name make the directory unique, so tests running side by side
    // in several processes do not overwrite each other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("dm-menu-data-test-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // Must be read before DM_DATA_DIR is set below, because the shipped directory is the source of
    // the copy.
    const auto shipped = content::data_dir();
    for (const auto& entry : std::filesystem::directory_iterator(shipped))
      if (entry.path().extension() == ".toml")
        std::filesystem::copy_file(entry.path(), dir_ / entry.path().filename());
    // The text is kept in memory so that each fault can be put into an unspoiled copy.
    std::ifstream in(shipped / "menu.toml");
    std::stringstream ss;
    ss << in.rdbuf();
    original_ = ss.str();
    setenv("DM_DATA_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    // The variable belongs to the whole process: left set, it would send later tests to a
    // directory that the next line deletes.
    unsetenv("DM_DATA_DIR");
    std::filesystem::remove_all(dir_);
  }
  // The shipped menu.toml with `from` replaced by `to`; returns the message of the refusal.
  std::string RefusalOf(const std::string& from, const std::string& to) {
    // Starts from the shipped text on every call, so a fault from an earlier case never adds to
    // the present one.
    std::string text = original_;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // Replaces the first match only; where the same text stands in the file more than once, the
    // later ones stay.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    // The stream is a temporary that ends with this statement, which writes out and closes the
    // file before validate_content reads it.
    std::ofstream(dir_ / "menu.toml") << text;
    try {
      content::validate_content();
    } catch (const content::DataError& e) {
      return e.what();
    }
    // An empty message means the data was accepted. The callers look for "menu.toml line " in the
    // result, so an accepted fault fails their test.
    return "";
  }
  int LineOf(const std::string& needle) {
    const auto at = original_.find(needle);
    return 1 + static_cast<int>(
                   std::count(original_.begin(), original_.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  }
  std::filesystem::path dir_;
  std::string original_;
};

TEST_F(MenuData, ShippedFileLoads) { EXPECT_NO_THROW(content::validate_content()); }

TEST_F(MenuData, BadLinesAreRefusedWithTheFileTheLineAndTheFault) {
  // Each case spoils one thing, and `fault` is a piece of the message that must name it: a wrong
  // scheme, a repeated name, a forbidden character, a number out of range, an unknown key, an
  // empty name and a value of the wrong type.
  struct Case {
    std::string from, to, fault;
  } cases[] = {
      {"url = \"https://example.com/drift-missions/rate\"", "url = \"ftp://example.com/rate\"", "http"},
      {"name = \"Rate\"", "name = \"MoreGames\"", "used by another link"},
      {"name = \"Privacy\"", "name = \"Pri vacy\"", "letters and digits"},
      {"turn_per_frame = 0.3", "turn_per_frame = 40", "between"},
      {"turn_per_frame = 0.3", "turn_per_frame = 0.3\nspin = 2", "spin"},
      {"name = \"DRIFT\"", "name = \"\"", "must not be empty"},
      {"color = [1.00, 0.80, 0.15]", "color = \"gold\"", "color"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    const std::string message = RefusalOf(c.from, c.to);
    EXPECT_NE(message.find("menu.toml line "), std::string::npos) << message;
    EXPECT_NE(message.find(c.fault), std::string::npos) << message;
  }
  const std::string scheme =
      RefusalOf("url = \"https://example.com/drift-missions/rate\"", "url = \"mailto:x\"");
  // Checks the number itself, where the loop above only asks that a line is named. The new address
  // replaces the old one on the same line, so the line of the shipped text still holds.
  EXPECT_NE(
      scheme.find("line " + std::to_string(LineOf("url = \"https://example.com/drift-missions/rate\""))),
      std::string::npos)
      << scheme;
}

TEST_F(MenuData, AMissingModeIsRefused) {
  const auto start = original_.find("[[mode]]\nname = \"DRIFT\"");
  ASSERT_NE(start, std::string::npos);
  // The cut runs from the DRIFT block up to the reward section, so a mode standing between them
  // goes as well. Moving the sections in menu.toml changes what is removed here.
  const auto end = original_.find("[reward]");
  const std::string message = RefusalOf(original_.substr(start, end - start), "");
  EXPECT_NE(message.find("menu.toml line "), std::string::npos) << message;
  EXPECT_NE(message.find("mode: needs at least 4"), std::string::npos) << message;
}

}  // namespace
