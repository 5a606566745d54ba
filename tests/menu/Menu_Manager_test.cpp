/*
 * Drives the menu controller through its public methods in a scene built in code, then checks
 * panels, sprites, stored values, clicks and log lines. BuildMenu creates the widgets and fills
 * the controller's arrays; the fixture registers that scene between a boot and a gameplay scene,
 * and StartMenu loads it and runs the frame in which set-up happens. The store outlives a scene
 * load, so tests write keys before StartMenu to choose the starting state, and some start the menu
 * several times on the same store. A second fixture adds checks for the look of the level buttons.
 */
#include "menu/Menu_Manager.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ads/AdsScript.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/game.h"
#include "engine/platform/application.h"
#include "engine/store/store.h"
#include "menu/Preloading_Screen.h"
#include "stored_keys/StoredKeys.h"
#include "tests/support/harness.h"

namespace {

// The manager's set-up expects 15 vehicles and logs a shorter list, so this has to match.
constexpr int kCars = 15;
constexpr int kModes = 4;
constexpr int kLevels = 6;
// Differs from each vehicle's starting place (c, 0, -3), so a position tells whether a vehicle was
// moved.
const eng::Vec3 kShowroomSpot{10, 0, 5};

// A small menu scene: every panel and array the controller touches, with sprites named
// after the field that holds them so a test can read which one a widget got.
void BuildMenu(eng::Scene& s) {
  auto& manager = s.create("Manager").add<Menu_Manager>();
  auto panel = [&](const char* name, bool active) {
    auto& o = s.create(name);
    o.set_active(active);
    return eng::Ref<eng::Object>(o);
  };
  manager.UiMenuPenal = panel("MenuPanel", true);
  manager.UiCarsPenal = panel("CarsPanel", false);
  manager.UiLevelPenal = panel("LevelPanel", false);
  manager.UiModesPenal = panel("ModesPanel", false);
  manager.UiLoading = panel("Loading", false);
  manager.UiPurchaseAllCars = panel("PurchaseAllCars", false);
  // Starts visible, so that a reward can be seen to close it.
  manager.LowCoinsPenal = panel("LowCoins", true);

  for (int m = 0; m < kModes; ++m) {
    auto& b = s.create("Mode" + std::to_string(m));
    b.add<eng::Button>();
    b.add<eng::Animator>();
    b.add<eng::Shine>();
    manager.ModesBtn.push_back(b);
  }
  for (int l = 0; l < kLevels; ++l) {
    auto& b = s.create("Level" + std::to_string(l));
    b.add<eng::Button>();
    // The order of children matters, since the level checks read them by index: Label 0, StarBg 1,
    // Lock 2, Pin 3, Base 4, Tint 5, with Star as the first child of StarBg.
    s.create("Label", &b);
    auto& starBg = s.create("StarBg", &b);
    starBg.add<eng::Image>();
    s.create("Star", &starBg).add<eng::Image>();
    s.create("Lock", &b).add<eng::Animator>();
    auto& pin = s.create("Pin", &b);
    pin.add<eng::Image>();
    pin.add<eng::Shine>();
    s.create("Base", &b).add<eng::Image>();
    s.create("Tint", &b).add<eng::Image>();
    manager.LevelsBtn.push_back(b);
  }
  manager.LevelLockedStarBg = "LockedStarBg";
  manager.LevelUnlockedStarBg = "UnlockedStarBg";
  manager.LevelActiveStarBg = "ActiveStarBg";
  manager.LevelLockedStar = "LockedStar";
  manager.LevelUnlockedStar = "UnlockedStar";
  manager.LevelLockedPin = "LockedPin";
  manager.LevelUnlockedPin = "UnlockedPin";
  manager.LevelActivePin = "ActivePin";
  manager.LevelLockedBase = "LockedBase";
  manager.LevelUnlockedBase = "UnlockedBase";
  manager.LevelActiveBase = "ActiveBase";

  for (int i = 0; i < 2; ++i) {
    auto& label = s.create("Coins" + std::to_string(i)).add<eng::Text>();
    // A text no balance produces, so a test can tell untouched labels from updated ones.
    label.set_text("scene text");
    manager.AllCoinsText.push_back(label);
  }
  for (int c = 0; c < kCars; ++c) {
    // Vehicles and their neon lights start active, so finding just one on show means that set-up
    // put away the others.
    auto& car = s.create("Car" + std::to_string(c));
    car.transform().set_position({static_cast<float>(c), 0, -3});
    manager.AllCars.push_back(car);
    manager.CarNeonLightsPng.push_back(s.create("Neon" + std::to_string(c)));
    // Vehicle c costs c * 100, so a test can work out a price: vehicle 12 costs 1200 and vehicle 0
    // nothing.
    manager.CarPrice.push_back(c * 100);
  }
  manager.CarPriceText = s.create("Price").add<eng::Text>();
  manager.BuyThisCarBtn = s.create("BuyBtn");
  manager.SelectCarBtn = s.create("SelectBtn");
  auto& spot = s.create("ShowroomSpot");
  spot.transform().set_position(kShowroomSpot);
  manager.TransformPos = spot;

  manager.SoundImgBtn = s.create("SoundBtn").add<eng::Image>();
  manager.SoundImgBtn->sprite = "scene icon";
  manager.OnSound = "OnSound";
  manager.OffSound = "OffSound";
  auto& reward = s.create("RewardBtn");
  auto& rewardButton = reward.add<eng::Button>();
  // Button and caption start in the waiting state, which a paid reward has to undo.
  rewardButton.interactable = false;
  auto& caption = s.create("RewardCaption").add<eng::Text>();
  caption.set_text("Loading Ad...");
  manager.set_reward_panel(rewardButton, caption);

  // Not handed to the manager, which has to find it in the scene; the clip name is what clicks()
  // counts.
  s.create("Btn_Click").add<eng::AudioSource>().clip = "click";
  auto& linkFailed = s.create("LinkFailed");
  linkFailed.set_active(false);
  manager.LinkFailedText = linkFailed.add<eng::Text>();
}

class MenuTest : public ::testing::Test {
 protected:
  // Scenes are loaded by their order here: Boot is 0 and the menu 1, so a scene added ahead of
  // them would break the numbers used below.
  void SetUp() override {
    // The boot scene as the build has it: the ad manager and the splash. Most tests start
    // the menu directly, so they run without an ad manager.
    h.game().add_scene("Boot", [](eng::Scene& s) {
      s.create("AdManager").add<AdsScript>();
      s.create("Splash").add<Preloading_Screen>();
    });
    h.game().add_scene("Menu_scene", BuildMenu);
    h.game().add_scene("Gameplay", [this](eng::Scene& s) {
      // Counts builds of the gameplay scene, which tells a test that the hand-over came and
      // whether it came twice.
      ++gameplayBuilds;
      s.create("Map");
    });
  }

  // Loads the menu and runs its first frame, where the set-up happens.
  void StartMenu() {
    // Loading only builds the scene; a test that has to change the controller before set-up makes
    // these two calls itself.
    h.game().load_scene_now(1);
    h.step();
  }

  // Looked up on each call, because a new start builds a new controller. The result is
  // dereferenced unchecked, so the menu has to be the loaded scene.
  Menu_Manager& menu() { return *h.scene().find_first<Menu_Manager>(); }
  eng::Object& any(const std::string& name) { return *h.scene().find_any(name); }
  bool shown(const std::string& name) { return any(name).active_self(); }
  eng::MemoryStore& store() { return h.store(); }
  std::string sceneName() { return h.game().scene().name(); }
  std::size_t clicks() { return h.count_plays("click"); }

  // Gives -1 when no vehicle is on show, and fails the test when two are.
  int shownCar() {
    int found = -1;
    for (int c = 0; c < kCars; ++c)
      if (shown("Car" + std::to_string(c))) {
        EXPECT_EQ(found, -1) << "two vehicles on show";
        found = c;
      }
    return found;
  }
  // The Animator and the Shine make up the highlight and must agree, so either one switched alone
  // fails here.
  bool modeHighlighted(int m) {
    auto& b = any("Mode" + std::to_string(m));
    const bool anim = b.get<eng::Animator>()->enabled();
    EXPECT_EQ(anim, b.get<eng::Shine>()->enabled()) << "mode " << m;
    return anim;
  }
  std::vector<std::string> coinLabels() {
    return {any("Coins0").get<eng::Text>()->text(), any("Coins1").get<eng::Text>()->text()};
  }
  void browse(int presses) {
    for (int i = 0; i < presses; ++i) menu().NextTruckSkin();
  }

  test::Harness h;
  int gameplayBuilds = 0;
};

// ---- Set-up ---------------------------------------------------------------------------

TEST_F(MenuTest, FirstStartOnAnEmptyStore) {
  // A stopped clock and a low volume go in first, so the values of 1 checked below have to come
  // from starting the menu.
  h.game().clock().set_time_scale(0);
  h.game().audio().set_volume(0.25f);
  StartMenu();

  EXPECT_FLOAT_EQ(h.game().clock().time_scale(), 1.f);
  EXPECT_FLOAT_EQ(h.game().audio().volume(), 1.f);
  EXPECT_EQ(menu().SoundImgBtn->sprite, "OnSound");
  EXPECT_TRUE(shown("MenuPanel"));
  EXPECT_FALSE(shown("ModesPanel"));
  for (int m = 0; m < kModes; ++m) {
    EXPECT_EQ(modeHighlighted(m), m == 0) << "mode " << m;
    EXPECT_EQ(any("Mode" + std::to_string(m)).transform().local_scale(), eng::Vec3(0.8f)) << "mode " << m;
  }
  EXPECT_EQ(shownCar(), 0);
  EXPECT_EQ(menu().car_no(), 0);
  EXPECT_EQ(store().get(keys::Car(0)), 1);
  // A balance of 0 leaves the labels as the scene made them.
  EXPECT_EQ(coinLabels(), (std::vector<std::string>{"scene text", "scene text"}));
  EXPECT_TRUE(h.logs().empty());
}

TEST_F(MenuTest, StartWithStoredFlags) {
  store().set(keys::Sound, 1);
  // With these two flags set the menu opens on the modes panel instead of the main one, and both
  // read 0 afterwards, so they act for one start.
  store().set(keys::IsNextBtnClicked, 1);
  store().set(keys::NextBtnClick, 1);
  store().set(keys::SelectedCar, 7);
  store().set(keys::TotalCoins, 250);
  store().set(keys::Mode, 2);
  StartMenu();

  EXPECT_FLOAT_EQ(h.game().audio().volume(), 0.f);
  EXPECT_EQ(menu().SoundImgBtn->sprite, "OffSound");
  EXPECT_FALSE(shown("MenuPanel"));
  EXPECT_TRUE(shown("ModesPanel"));
  EXPECT_EQ(store().get(keys::IsNextBtnClicked), 0);
  EXPECT_EQ(store().get(keys::NextBtnClick), 0);
  EXPECT_EQ(shownCar(), 7);
  EXPECT_EQ(menu().car_no(), 7);
  // Set-up shows the selected vehicle where it stands: only browsing moves it to the spot.
  EXPECT_EQ(any("Car7").transform().position(), eng::Vec3(7, 0, -3));
  EXPECT_EQ(coinLabels(), (std::vector<std::string>{"250", "250"}));
  for (int m = 0; m < kModes; ++m) EXPECT_EQ(modeHighlighted(m), m == 2) << "mode " << m;
}

// The value 5 is neither the on state (0) nor the off state (1), so the volume of 0.25 and the
// scene's icon stay. Pressing the switch leaves the 5 in place as well, though the click still
// plays.
TEST_F(MenuTest, ASoundSwitchOtherThanZeroOrOneLeavesVolumeAndIcon) {
  store().set(keys::Sound, 5);
  h.game().audio().set_volume(0.25f);
  StartMenu();
  EXPECT_FLOAT_EQ(h.game().audio().volume(), 0.25f);
  EXPECT_EQ(menu().SoundImgBtn->sprite, "scene icon");
  menu().SoundSetting();
  EXPECT_EQ(store().get(keys::Sound), 5);
  EXPECT_FLOAT_EQ(h.game().audio().volume(), 0.25f);
  EXPECT_EQ(clicks(), 1u);
}

// ---- Sound, coins, navigation ---------------------------------------------------------

TEST_F(MenuTest, SoundToggleTwiceClicksBeforeEachVolumeChange) {
  StartMenu();
  menu().SoundSetting();
  EXPECT_EQ(store().get(keys::Sound), 1);
  EXPECT_FLOAT_EQ(h.game().audio().volume(), 0.f);
  EXPECT_EQ(menu().SoundImgBtn->sprite, "OffSound");
  menu().SoundSetting();
  EXPECT_EQ(store().get(keys::Sound), 0);
  EXPECT_FLOAT_EQ(h.game().audio().volume(), 1.f);
  EXPECT_EQ(menu().SoundImgBtn->sprite, "OnSound");

  // Each click carries the volume in force when it was played: the one before the change.
  ASSERT_EQ(h.plays().size(), 2u);
  EXPECT_FLOAT_EQ(h.plays()[0].volume, 1.f);
  EXPECT_FLOAT_EQ(h.plays()[1].volume, 0.f);
}

TEST_F(MenuTest, RewardPaysAThousandEachTimeAndResetsTheRewardButton) {
  StartMenu();
  menu().OnUserEarnedReward();
  EXPECT_EQ(store().get(keys::TotalCoins), 1000);
  EXPECT_EQ(coinLabels(), (std::vector<std::string>{"1000", "1000"}));
  EXPECT_TRUE(any("RewardBtn").get<eng::Button>()->interactable);
  EXPECT_EQ(any("RewardCaption").get<eng::Text>()->text(), "Watch Now");
  EXPECT_FALSE(shown("LowCoins"));
  menu().OnUserEarnedReward();
  EXPECT_EQ(store().get(keys::TotalCoins), 2000);
  EXPECT_EQ(coinLabels()[1], "2000");
}

TEST_F(MenuTest, RewardSaturatesAtTheLargestBalanceInsteadOfWrapping) {
  // 2,147,483,000 + 1000 would be 353 past the largest 32-bit value, so the balance stops at
  // 2,147,483,647.
  store().set(keys::TotalCoins, 2'147'483'000);
  StartMenu();
  menu().OnUserEarnedReward();
  EXPECT_EQ(store().get(keys::TotalCoins), 2'147'483'647);
  EXPECT_EQ(coinLabels()[0], "2147483647");
}

TEST_F(MenuTest, PanelsSwitchOnlyTheOnesNamedWithAClickEach) {
  StartMenu();
  // One call and the panels to check after it. The steps run on the same menu, so each row starts
  // from the state the row before it left; reordering them changes what they prove.
  struct Step {
    void (Menu_Manager::*op)();
    std::vector<std::pair<const char*, bool>> after;
  };
  const Step steps[] = {
      {&Menu_Manager::PlayBtn, {{"MenuPanel", false}, {"CarsPanel", true}, {"ModesPanel", false}}},
      {&Menu_Manager::BackToMain, {{"MenuPanel", true}, {"CarsPanel", false}}},
      {&Menu_Manager::PlayBtn, {{"MenuPanel", false}, {"CarsPanel", true}}},
      {&Menu_Manager::BackToTruckSelection,
       {{"CarsPanel", false}, {"ModesPanel", true}, {"MenuPanel", false}}},
      {&Menu_Manager::ModesNextBtn, {{"ModesPanel", false}, {"LevelPanel", true}}},
      {&Menu_Manager::BackToModes, {{"ModesPanel", true}, {"LevelPanel", false}}},
  };
  std::size_t expectedClicks = 0;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    (menu().*steps[i].op)();
    EXPECT_EQ(clicks(), ++expectedClicks) << "step " << i;
    for (auto [panel, active] : steps[i].after)
      EXPECT_EQ(shown(panel), active) << "step " << i << " " << panel;
  }
}

// Three presses from vehicle 2 show vehicle 5, but browsing stores nothing, so going back returns
// to 2 and the next press gives 3.
TEST_F(MenuTest, BackToMainPutsAwayABrowsedVehicleAndShowsTheSelectedOne) {
  store().set(keys::SelectedCar, 2);
  StartMenu();
  menu().PlayBtn();
  browse(3);
  EXPECT_EQ(shownCar(), 5);
  menu().BackToMain();
  EXPECT_EQ(shownCar(), 2);
  EXPECT_EQ(menu().car_no(), 2);
  EXPECT_EQ(store().get(keys::SelectedCar), 2);
  // Browsing from there starts again after the selected vehicle.
  browse(1);
  EXPECT_EQ(shownCar(), 3);
}

TEST_F(MenuTest, QuitGameAsksTheAppToEndCleanly) {
  StartMenu();
  menu().QuitGame();
  EXPECT_TRUE(h.game().quit_requested());
  EXPECT_EQ(h.game().exit_status(), 0);
}

TEST_F(MenuTest, OpenUrlBtnHandsOnlyWebAddressesToTheApplication) {
  auto& app = h.game().set_service(std::make_unique<eng::Application>(h.game()));
  app.record_only = true;
  StartMenu();
  // The scheme decides: http and https pass in either letter case, while other schemes, plain text
  // and an empty string are refused. An accepted address is handed over unchanged, capitals
  // included.
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/privacy", true}, {"http://example.org", true},   {"HTTPS://EXAMPLE.COM", true},
      {"file:///etc/passwd", false},         {"javascript:alert(1)", false}, {"", false},
      {"example.com; rm -rf ~", false},
  };
  std::vector<std::string> expected;
  for (auto [address, opens] : cases) {
    menu().OpenUrlBtn(address);
    if (opens) expected.emplace_back(address);
  }
  EXPECT_EQ(app.opened(), expected);
}

// No application service is registered here, so even a valid address can only be logged.
TEST_F(MenuTest, OpenUrlBtnWithoutAnApplicationServiceIsLogged) {
  StartMenu();
  menu().OpenUrlBtn("https://example.com");
  EXPECT_TRUE(h.logged("Not opening \"https://example.com\": no application service"));
}

TEST_F(MenuTest, ALinkThatOpensNothingSaysSoOnScreenForAFewSeconds) {
  struct Case {
    bool withApplication;
    const char* address;
    bool opens;
  };
  // The last row has a valid address but no service, so the notice is checked for both reasons: a
  // refused address and nothing to open it with.
  const Case cases[] = {
      {true, "https://example.com/games", true},
      {true, "file:///etc/passwd", false},
      {false, "https://example.com/rate", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // A harness per case keeps services, clock scale and notice apart; the menu is its only scene,
    // hence index 0 below.
    test::Harness local;
    local.game().add_scene("Menu_scene", BuildMenu);
    if (c.withApplication)
      local.game().set_service(std::make_unique<eng::Application>(local.game())).record_only = true;
    local.game().load_scene_now(0);
    local.step();
    auto& manager = *local.scene().find_first<Menu_Manager>();
    manager.OpenUrlBtn(c.address);
    local.step();
    eng::Object& notice = *local.scene().find_any("LinkFailed");
    EXPECT_EQ(notice.active_self(), !c.opens);
    if (c.opens) continue;
    EXPECT_EQ(notice.get<eng::Text>()->text(), std::string("Could not open a web browser for ") + c.address);
    // Real seconds: a stopped game does not keep the notice up.
    local.game().clock().set_time_scale(0);
    // 3.9 and then 0.2 more seconds bracket a notice of about four seconds: still up at 3.9, gone
    // by 4.1.
    local.run_seconds(3.9);
    EXPECT_TRUE(notice.active_self());
    local.run_seconds(0.2);
    EXPECT_FALSE(notice.active_self());
  }
}

TEST_F(MenuTest, ARewardIsPaidEvenWithoutTheRewardPanelSet) {
  StartMenu();
  // Empty references stand for a scene without these widgets; the payment and the coin labels must
  // not depend on them.
  menu().set_reward_panel({}, {});
  menu().LowCoinsPenal = {};
  menu().OnUserEarnedReward();
  EXPECT_EQ(store().get(keys::TotalCoins), 1000);
  EXPECT_EQ(coinLabels()[0], "1000");
}

// An inactive click object makes the call silent, and a later call plays again once the object is
// active, so one miss is not remembered.
TEST_F(MenuTest, ClickSoundFindsTheClickObjectOnEveryUse) {
  StartMenu();
  any("Btn_Click").set_active(false);
  menu().ClickSound();
  EXPECT_EQ(clicks(), 0u);
  any("Btn_Click").set_active(true);
  menu().ClickSound();
  EXPECT_EQ(clicks(), 1u);
  EXPECT_EQ(h.plays()[0].object, "Btn_Click");
}

// ---- Garage ---------------------------------------------------------------------------

TEST_F(MenuTest, BrowsingWrapsAfterTheLastVehicle) {
  struct Case {
    int selected, presses, shows;
  };
  // The result is (selected + presses) mod 15: 14 + 1 wraps to 0, and 3 + 30 = 33 goes round twice
  // and ends at 3.
  const Case cases[] = {{0, 1, 1}, {0, 14, 14}, {0, 15, 0}, {14, 1, 0}, {6, 15, 6}, {3, 30, 3}};
  for (auto [selected, presses, shows] : cases) {
    store().set(keys::SelectedCar, selected);
    StartMenu();
    browse(presses);
    EXPECT_EQ(shownCar(), shows) << selected << " + " << presses;
    EXPECT_EQ(menu().car_no(), shows);
    EXPECT_EQ(any("Car" + std::to_string(shows)).transform().position(), kShowroomSpot);
    for (int c = 0; c < kCars; ++c) EXPECT_EQ(shown("Neon" + std::to_string(c)), c == shows);
    EXPECT_EQ(any("Price").get<eng::Text>()->text(), std::to_string(shows * 100));
  }
  // Browsing plays no click.
  EXPECT_EQ(clicks(), 0u);
}

TEST_F(MenuTest, BrowsingOffersBuyOrSelectByOwnership) {
  store().set(keys::Car(2), 1);
  store().set(keys::Car(3), 7);  // only 1 means owned
  StartMenu();
  // The rows go through vehicles 1, 2 and 3 with one press each, so their order matters. The kCars
  // - 3 = 12 presses after the loop then wrap from 3 to 0.
  const std::pair<int, bool> owned[] = {{1, false}, {2, true}, {3, false}};
  for (auto [car, isOwned] : owned) {
    browse(1);
    EXPECT_EQ(shown("SelectBtn"), isOwned) << car;
    EXPECT_EQ(shown("BuyBtn"), !isOwned) << car;
  }
  // Vehicle 0 is owned whatever the store held before the menu started.
  browse(kCars - 3);
  EXPECT_EQ(menu().car_no(), 0);
  EXPECT_TRUE(shown("SelectBtn"));
}

// Vehicle 3 costs 300, so a balance equal to the price has to be enough. A purchase down to 0
// writes "0" into the labels, unlike set-up, which leaves them alone at a balance of 0.
TEST_F(MenuTest, BuyingWithExactlyThePriceLeavesZeroAndOwnsTheVehicle) {
  store().set(keys::TotalCoins, 300);
  StartMenu();
  EXPECT_EQ(coinLabels()[0], "300");
  browse(3);
  h.clear_logs();
  menu().BuyThisCar();
  EXPECT_EQ(store().get(keys::TotalCoins), 0);
  EXPECT_EQ(store().get(keys::Car(3)), 1);
  EXPECT_EQ(h.logs(), (std::vector<std::string>{"Car3", "TotalCoins : 0"}));
  EXPECT_FALSE(shown("BuyBtn"));
  EXPECT_TRUE(shown("SelectBtn"));
  EXPECT_FALSE(shown("PurchaseAllCars"));
  // Spent to the last coin: the labels say so instead of keeping the old balance.
  EXPECT_EQ(coinLabels(), (std::vector<std::string>{"0", "0"}));
  EXPECT_EQ(clicks(), 1u);
  // A later reward shows the new balance as usual.
  menu().OnUserEarnedReward();
  EXPECT_EQ(coinLabels(), (std::vector<std::string>{"1000", "1000"}));
}

TEST_F(MenuTest, AnOwnedVehicleShownAgainIsNeverSoldAgain) {
  // Select an owned vehicle, browse to one for sale, go back, open the garage again: the
  // garage shows the owned vehicle with its own SELECT button, and BUY charges nothing.
  store().set(keys::TotalCoins, 50000);
  // Vehicle 4 costs 400 and the balance is 50000, so only ownership can stop a sale.
  store().set(keys::Car(4), 1);
  store().set(keys::SelectedCar, 4);
  StartMenu();
  auto expectOffer = [&](int car, bool owned, const char* when) {
    EXPECT_EQ(shownCar(), car) << when;
    EXPECT_EQ(shown("SelectBtn"), owned) << when;
    EXPECT_EQ(shown("BuyBtn"), !owned) << when;
    EXPECT_EQ(any("Price").get<eng::Text>()->text(), std::to_string(car * 100)) << when;
    for (int c = 0; c < kCars; ++c)
      EXPECT_EQ(shown("Neon" + std::to_string(c)), c == car) << when << " neon " << c;
  };
  menu().PlayBtn();
  expectOffer(4, true, "garage opened");
  browse(1);
  expectOffer(5, false, "browsed");
  menu().BackToMain();
  menu().PlayBtn();
  expectOffer(4, true, "garage opened again");

  h.clear_logs();
  // A copy of the whole store, so a change to another key shows up as well as one to the coins.
  const auto before = store().all();
  const auto clicksBefore = clicks();
  menu().BuyThisCar();
  EXPECT_EQ(store().all(), before);
  EXPECT_TRUE(h.logs().empty());
  EXPECT_EQ(clicks(), clicksBefore + 1);
  EXPECT_FALSE(shown("PurchaseAllCars"));

  // Even with a stale BUY button on screen an owned vehicle costs nothing.
  any("BuyBtn").set_active(true);
  menu().BuyThisCar();
  EXPECT_EQ(store().get(keys::TotalCoins), 50000);
}

TEST_F(MenuTest, SetUpShowsTheSelectedVehiclesOwnOffer) {
  // The menu can start on a vehicle bought earlier or on one whose key was lost; the offer
  // follows the vehicle either way, and the vehicle stays where it stood.
  struct Case {
    int selected;
    int ownedKey;
    bool owned;
  };
  // Vehicle 0 reads as owned even with its key at 0, because set-up writes that key; vehicle 9 is
  // selected but not owned and so offers BUY.
  const Case cases[] = {{0, 0, true}, {6, 1, true}, {9, 0, false}};
  for (auto [selected, ownedKey, owned] : cases) {
    store().set(keys::SelectedCar, selected);
    store().set(keys::Car(selected), ownedKey);
    StartMenu();
    EXPECT_EQ(shown("SelectBtn"), owned) << selected;
    EXPECT_EQ(shown("BuyBtn"), !owned) << selected;
    EXPECT_EQ(any("Price").get<eng::Text>()->text(), std::to_string(selected * 100)) << selected;
    EXPECT_TRUE(shown("Neon" + std::to_string(selected))) << selected;
    EXPECT_EQ(any("Car" + std::to_string(selected)).transform().position(),
              eng::Vec3(static_cast<float>(selected), 0, -3));
  }
}

// Vehicle 12 costs 1200, so 1234 leaves 34.
TEST_F(MenuTest, BuyingWithChangeShowsTheNewTotal) {
  store().set(keys::TotalCoins, 1234);
  StartMenu();
  browse(12);
  menu().BuyThisCar();
  EXPECT_EQ(store().get(keys::TotalCoins), 34);
  EXPECT_EQ(store().get(keys::Car(12)), 1);
  EXPECT_TRUE(h.logged("Car12"));
  EXPECT_TRUE(h.logged("TotalCoins : 34"));
  EXPECT_EQ(coinLabels()[1], "34");
}

// Vehicle 3 costs 300, one more than the balance. The press still clicks, but the BUY button stays
// and no key changes.
TEST_F(MenuTest, BuyingOneCoinShortOpensThePurchasePanelAndStoresNothing) {
  store().set(keys::TotalCoins, 299);
  StartMenu();
  browse(3);
  const auto before = store().all();
  menu().BuyThisCar();
  EXPECT_TRUE(shown("PurchaseAllCars"));
  EXPECT_EQ(store().all(), before);
  EXPECT_TRUE(shown("BuyBtn"));
  EXPECT_FALSE(shown("SelectBtn"));
  EXPECT_EQ(clicks(), 1u);
}

TEST_F(MenuTest, SelectingVehicleSevenHandsOverAndTheNextMenuShowsIt) {
  store().set(keys::Car(7), 1);
  StartMenu();
  menu().PlayBtn();
  browse(7);
  const auto clicksBefore = clicks();
  // SelectCar stores the choice and plays no click, unlike SelectLevel; the later StartMenu reads
  // the stored number again.
  menu().SelectCar();
  EXPECT_EQ(store().get(keys::SelectedCar), 7);
  EXPECT_FALSE(shown("CarsPanel"));
  EXPECT_TRUE(shown("Loading"));
  EXPECT_EQ(clicks(), clicksBefore);

  ASSERT_TRUE(h.run_until([&] { return gameplayBuilds > 0; }, 10));
  EXPECT_EQ(sceneName(), "Gameplay");
  StartMenu();
  EXPECT_EQ(shownCar(), 7);
}

TEST_F(MenuTest, LoadingPanelShowsForFiveSecondsBeforeGameplay) {
  StartMenu();
  menu().SelectCar();
  // Taken right after the press, so the loop covers the whole wait. The small margin in its
  // condition keeps rounding in the clock's time from asking for the menu on the very frame the
  // wait ends.
  const double chosen = h.game().clock().real_time();
  // Still the menu, with the panel up, until the wait is over.
  while (h.game().clock().real_time() - chosen < 5.0 - 1e-6) {
    ASSERT_EQ(sceneName(), "Menu_scene");
    ASSERT_TRUE(shown("Loading"));
    h.step();
  }
  h.step(2);
  EXPECT_EQ(sceneName(), "Gameplay");
}

// The wait is 5 seconds of game time; at scale 0.5 that takes 5 / 0.5 = 10 real seconds, checked
// to within three frames.
TEST_F(MenuTest, TheHandOverWaitCountsGameTime) {
  StartMenu();
  menu().SelectCar();
  // Something slows the clock after the press: the wait stretches with it.
  h.game().clock().set_time_scale(0.5f);
  const double chosen = h.game().clock().real_time();
  ASSERT_TRUE(h.run_until([&] { return gameplayBuilds > 0; }, 20));
  EXPECT_NEAR(h.game().clock().real_time() - chosen, 10.0, 3 * h.step_seconds());
}

TEST_F(MenuTest, TwoPressesOfSelectLoadGameplayOnce) {
  StartMenu();
  menu().SelectCar();
  menu().SelectCar();  // the same frame
  h.run_seconds(1);
  menu().SelectLevel(0);  // a second later
  ASSERT_TRUE(h.run_until([&] { return gameplayBuilds > 0; }, 10));
  // Seven more seconds outlast the five-second wait, so a second hand-over from either extra press
  // would have shown up by now.
  h.run_seconds(7);
  EXPECT_EQ(gameplayBuilds, 1);
  EXPECT_EQ(sceneName(), "Gameplay");
}

// Starting from Boot brings in an ad manager, which the menu can then reach. In the store the
// small banner is 1 and the big one 2.
TEST_F(MenuTest, FromBootTheMenuAsksForTheSmallBannerAndAChoiceForTheBigOne) {
  h.game().load_scene_now(0);
  ASSERT_TRUE(h.run_until([&] { return sceneName() == "Menu_scene"; }, 10));
  h.step();
  EXPECT_EQ(h.count_logged("isAdmob = TopRight"), 1u);
  EXPECT_EQ(store().get(keys::BannerPos), 1);

  menu().SelectCar();
  EXPECT_EQ(h.count_logged("isAdmob = TopRightBig"), 1u);
  EXPECT_EQ(store().get(keys::BannerPos), 2);
  ASSERT_TRUE(h.run_until([&] { return gameplayBuilds > 0; }, 10));
}

TEST_F(MenuTest, ALevelChoiceAsksForTheBigBanner) {
  h.game().load_scene_now(0);
  ASSERT_TRUE(h.run_until([&] { return sceneName() == "Menu_scene"; }, 10));
  h.step();
  menu().SelectLevel(2);
  EXPECT_EQ(h.count_logged("isAdmob = TopRightBig"), 1u);
  EXPECT_EQ(store().get(keys::BannerPos), 2);
}

TEST_F(MenuTest, WithoutAnAdManagerTheMenuAsksForNoBanner) {
  StartMenu();
  menu().SelectCar();
  for (const auto& line : h.logs()) EXPECT_FALSE(line.starts_with("isAdmob")) << line;
  EXPECT_EQ(store().get(keys::BannerPos), 0);
}

// ---- Modes and levels -----------------------------------------------------------------

enum class Look { Locked, Unlocked, Active };

// Adds checks on the level buttons. With a mode's counter at n, levels below n are Unlocked, level
// n is Active and the ones above it are Locked; a test lists the expected looks in level order.
class LevelPanelTest : public MenuTest {
 protected:
  // Checks every element of one level button against the layout of its state.
  void expectLook(int level, Look look) {
    SCOPED_TRACE("level " + std::to_string(level));
    auto& b = any("Level" + std::to_string(level));
    auto img = [&](int child) { return b.transform().child(child)->get<eng::Image>(); };
    const bool locked = look == Look::Locked;
    EXPECT_EQ(b.get<eng::Button>()->interactable, !locked);
    EXPECT_EQ(img(1)->sprite, locked                 ? "LockedStarBg"
                              : look == Look::Active ? "ActiveStarBg"
                                                     : "UnlockedStarBg");
    EXPECT_EQ(b.transform().child(1)->transform().child(0)->get<eng::Image>()->sprite,
              locked ? "LockedStar" : "UnlockedStar");
    // The animator on the Lock child runs for open levels and is off for locked ones.
    EXPECT_EQ(b.transform().child(2)->get<eng::Animator>()->enabled(), !locked);
    EXPECT_EQ(img(3)->sprite, locked ? "LockedPin" : look == Look::Active ? "ActivePin" : "UnlockedPin");
    EXPECT_EQ(b.transform().child(3)->get<eng::Shine>()->enabled(), !locked);
    EXPECT_EQ(img(4)->sprite, locked ? "LockedBase" : look == Look::Active ? "ActiveBase" : "UnlockedBase");
    // The Tint child is half grey when locked, green when active and white when unlocked.
    const eng::Color tint = locked                 ? eng::Color{0.5f, 0.5f, 0.5f, 1}
                            : look == Look::Active ? eng::Color{0, 1, 0, 1}
                                                   : eng::Color{1, 1, 1, 1};
    EXPECT_EQ(img(5)->color, tint);
    // Child 2 is hidden by the locked state and never shown again by the panel.
    if (locked) {
      EXPECT_FALSE(b.transform().child(2)->active_self());
    }
  }
  void expectLooks(const std::vector<Look>& looks) {
    for (int l = 0; l < kLevels; ++l) expectLook(l, looks[static_cast<std::size_t>(l)]);
  }
};

// A missing counter reads 0, which makes level 0 the active one.
TEST_F(LevelPanelTest, EmptyStoreOpensLevelZeroActiveAndTheRestLocked) {
  StartMenu();
  menu().ModesNextBtn();
  expectLooks({Look::Active, Look::Locked, Look::Locked, Look::Locked, Look::Locked, Look::Locked});
  EXPECT_EQ(clicks(), 1u);
}

TEST_F(LevelPanelTest, ModeOneWithItsCounterAtThree) {
  store().set(keys::Mode, 1);
  // Counter 3 opens levels 0 to 2 and makes level 3 active; reading the 5 of mode 0 instead would
  // make level 5 active.
  store().set(keys::UnlockMode(1), 3);
  store().set(keys::UnlockMode(0), 5);  // another mode's counter is not read
  StartMenu();
  menu().ModesNextBtn();
  expectLooks({Look::Unlocked, Look::Unlocked, Look::Unlocked, Look::Active, Look::Locked, Look::Locked});
  EXPECT_TRUE(h.logs().empty());
}

// SelectMode stores the mode and moves the highlight with one click. ModesNextBtn then fills the
// panel from that mode's counter of 1: level 0 unlocked, level 1 active, the rest locked.
TEST_F(LevelPanelTest, ChoosingAModeThenOpeningReadsThatModesCounter) {
  store().set(keys::UnlockMode(2), 1);
  StartMenu();
  menu().SelectMode(2);
  EXPECT_EQ(store().get(keys::Mode), 2);
  for (int m = 0; m < kModes; ++m) EXPECT_EQ(modeHighlighted(m), m == 2) << "mode " << m;
  EXPECT_EQ(clicks(), 1u);
  menu().ModesNextBtn();
  expectLooks({Look::Unlocked, Look::Active, Look::Locked, Look::Locked, Look::Locked, Look::Locked});
}

TEST_F(LevelPanelTest, AModeOutsideTheFourLeavesEveryLevelLockedWithAClick) {
  // 4 is the first number past the last mode; every counter holds something to open.
  for (int m = 0; m < kModes; ++m) store().set(keys::UnlockMode(m), 2);
  for (int mode : {4, 7, -1}) {
    SCOPED_TRACE(mode);
    store().set(keys::Mode, mode);
    StartMenu();
    // Set-up logs a mode that has no button, so that line is dropped to leave only what
    // ModesNextBtn logs.
    h.clear_logs();
    const std::size_t clicksBefore = clicks();
    menu().ModesNextBtn();
    expectLooks(std::vector<Look>(kLevels, Look::Locked));
    EXPECT_EQ(clicks(), clicksBefore + 1);
    EXPECT_TRUE(h.logs().empty());
  }
}

// Mode 1 leaves levels 0 to 3 open, and mode 0 has no stored counter. Without the reset, levels 1
// to 3 would keep the open look from the first visit.
TEST_F(LevelPanelTest, ReopeningResetsEveryButtonBeforeApplyingTheNewMode) {
  store().set(keys::Mode, 1);
  store().set(keys::UnlockMode(1), 3);
  StartMenu();
  menu().ModesNextBtn();
  menu().BackToModes();
  menu().SelectMode(0);
  menu().ModesNextBtn();
  expectLooks({Look::Active, Look::Locked, Look::Locked, Look::Locked, Look::Locked, Look::Locked});
}

// Usable counters run from 0 to 5, so -2 becomes 0 and both 6 and 99 become 5. Only the display is
// clamped: the stored value stays as it was. The key UnlockMode(0) appears as UnlockMode1 in the
// log.
TEST_F(LevelPanelTest, ACounterOutsideTheButtonsIsClampedAndLogged) {
  struct Case {
    int stored, active;
    const char* line;
  };
  const Case cases[] = {
      {-2, 0, "Stored UnlockMode1 -2 is outside the level buttons; using 0"},
      {kLevels, kLevels - 1, "Stored UnlockMode1 6 is outside the level buttons; using 5"},
      {99, kLevels - 1, "Stored UnlockMode1 99 is outside the level buttons; using 5"},
  };
  for (auto [stored, active, line] : cases) {
    SCOPED_TRACE(stored);
    store().set(keys::UnlockMode(0), stored);
    StartMenu();
    h.clear_logs();
    menu().ModesNextBtn();
    for (int l = 0; l < kLevels; ++l)
      expectLook(l, l < active ? Look::Unlocked : l == active ? Look::Active : Look::Locked);
    EXPECT_EQ(h.logs(), std::vector<std::string>{line});
    EXPECT_EQ(store().get(keys::UnlockMode(0)), stored);
  }
}

// Unlike SelectCar this plays a click, but the hand-over is the same: the loading panel, then
// gameplay after five seconds.
TEST_F(MenuTest, SelectingALevelStoresLogsAndHandsOver) {
  StartMenu();
  menu().SelectLevel(4);
  EXPECT_EQ(store().get(keys::Mylevel), 4);
  EXPECT_TRUE(h.logged("Level : 4"));
  EXPECT_TRUE(shown("Loading"));
  EXPECT_EQ(clicks(), 1u);
  const double chosen = h.game().clock().real_time();
  ASSERT_TRUE(h.run_until([&] { return gameplayBuilds > 0; }, 10));
  EXPECT_NEAR(h.game().clock().real_time() - chosen, 5.0, 2 * h.step_seconds());
}

TEST_F(MenuTest, AShowroomWithTooFewEntriesIsReportedAndBrowsesWithoutThem) {
  // Loaded without a step, so the arrays can be cut before set-up checks them on the first frame.
  h.game().load_scene_now(1);
  menu().AllCars.resize(3);
  menu().CarPrice.resize(3);
  h.step();
  EXPECT_EQ(h.logs(), (std::vector<std::string>{"Menu_Manager: AllCars holds 3 entries; 15 are needed",
                                                "Menu_Manager: CarPrice holds 3 entries; 15 are needed"}));
  // Browsing goes on past the end of the shortened arrays, so five presses reach vehicle 5 though
  // only 0 to 2 are listed.
  browse(5);
  EXPECT_EQ(menu().car_no(), 5);
  for (int c = 0; c < 3; ++c) EXPECT_FALSE(shown("Car" + std::to_string(c)));
  // 5000 coins would cover any price the scene sets, at most 1400, so the refusal comes from the
  // missing entry.
  store().set(keys::TotalCoins, 5000);
  h.clear_logs();
  menu().BuyThisCar();
  EXPECT_EQ(h.logs(), std::vector<std::string>{"Vehicle 5 has no price; it cannot be bought"});
  EXPECT_EQ(store().get(keys::TotalCoins), 5000);
  EXPECT_EQ(store().get(keys::Car(5)), 0);
}

// ---- Stored values outside their arrays ------------------------------------------------

TEST_F(MenuTest, AStoredModeWithoutAButtonHighlightsNoneAndIsKept) {
  store().set(keys::Mode, 7);
  StartMenu();
  for (int m = 0; m < kModes; ++m) {
    EXPECT_FALSE(modeHighlighted(m)) << "mode " << m;
    // The scale is set on each button even when none is highlighted.
    EXPECT_EQ(any("Mode" + std::to_string(m)).transform().local_scale(), eng::Vec3(0.8f));
  }
  EXPECT_EQ(h.logs(), std::vector<std::string>{"Stored Mode 7 has no mode button; no mode is highlighted"});
  EXPECT_EQ(store().get(keys::Mode), 7);
}

TEST_F(MenuTest, AStoredVehicleOutsideTheShowroomShowsVehicleZeroAndIsKept) {
  for (int stored : {-1, kCars, 99}) {
    SCOPED_TRACE(stored);
    store().set(keys::SelectedCar, stored);
    // The harness and its log carry over from case to case, so the log is emptied to hold one
    // start's line.
    h.clear_logs();
    StartMenu();
    EXPECT_EQ(shownCar(), 0);
    EXPECT_EQ(menu().car_no(), 0);
    EXPECT_EQ(h.logs(), std::vector<std::string>{"Stored SelectedCar " + std::to_string(stored) +
                                                 " is not a showroom vehicle; showing vehicle 0"});
    menu().PlayBtn();
    browse(2);
    // Going back also falls to vehicle 0 when the stored number is out of range, and does not
    // write 0 over it.
    menu().BackToMain();
    EXPECT_EQ(shownCar(), 0);
    EXPECT_EQ(store().get(keys::SelectedCar), stored);
  }
}

}  // namespace
