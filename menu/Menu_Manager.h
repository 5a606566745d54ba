#pragma once
// The menu scene's controller: the main panel, the sound switch, the coin labels, the garage
// (browse, buy, select a vehicle), the mode and level panels, and the timed hand-over to the
// gameplay scene. Every choice the menu makes reaches the rest of the game through the
// stored keys only; the gameplay scene reads "SelectedCar" and nothing else of it.
//
// The component must sit on an object that no operation deactivates (not under a panel):
// its hand-over sequence ends with its object.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/widgets.h"

class Menu_Manager : public eng::Component {
 public:
  // Panels.
  eng::Ref<eng::Object> UiMenuPenal;
  eng::Ref<eng::Object> UiCarsPenal;
  eng::Ref<eng::Object> UiLevelPenal;
  eng::Ref<eng::Object> UiModesPenal;
  eng::Ref<eng::Object> UiLoading;
  eng::Ref<eng::Object> UiPurchaseAllCars;  // opened when the coins don't cover a price
  eng::Ref<eng::Object> UiPurchaseAllTrailer;
  eng::Ref<eng::Object> UiSpecailOffer;

  // One button per mode, by mode number; each carries an Animator and a Shine.
  std::vector<eng::Ref<eng::Object>> ModesBtn;
  // One button per level, by level number. Children in order: 0 untouched, 1 star
  // background image (its first child the star image), 2 an object with an Animator, 3 pin
  // image with a Shine, 4 base image, 5 tint image.
  std::vector<eng::Ref<eng::Object>> LevelsBtn;

  // Sprite names for the three level-button states.
  std::string LevelLockedStarBg, LevelUnlockedStarBg, LevelActiveStarBg;
  std::string LevelLockedStar, LevelUnlockedStar;
  std::string LevelLockedPin, LevelUnlockedPin, LevelActivePin;
  std::string LevelLockedBase, LevelUnlockedBase, LevelActiveBase;
  std::string LevelLockedGlow, LevelUnlockedGlow, LevelActiveGlow;

  std::vector<eng::Ref<eng::Text>> AllCoinsText;
  // Showroom vehicles by vehicle number (at least 15).
  std::vector<eng::Ref<eng::Object>> AllCars;
  eng::Ref<eng::Object> SparkBrustParticle;
  eng::Ref<eng::Object> CarObj;
  // Neon image and price in coins of each vehicle, indexed like AllCars.
  std::vector<eng::Ref<eng::Object>> CarNeonLightsPng;
  std::vector<std::int32_t> CarPrice;
  eng::Ref<eng::Text> CarPriceText;
  eng::Ref<eng::Object> BuyThisCarBtn;
  eng::Ref<eng::Object> SelectCarBtn;
  eng::Ref<eng::Object> LowCoinsPenal;
  // The showroom spot: its world position is where a browsed vehicle is placed.
  eng::Ref<eng::Object> TransformPos;

 private:
  // The vehicle on show in the garage.
  std::int32_t CarNo = 0;

 public:
  eng::Ref<eng::Image> SoundImgBtn;
  std::string OnSound;
  std::string OffSound;
  // Says so for a few seconds when a link button's address could not be opened (no browser
  // could be started); hidden otherwise.
  eng::Ref<eng::Text> LinkFailedText;

 private:
  // Set by the scene through set_reward_panel.
  eng::Ref<eng::Button> BtnReward;
  eng::Ref<eng::Text> CommentText;

 public:
  // The rewarded-video button and its caption, reset when a reward is paid.
  void set_reward_panel(eng::Ref<eng::Button> btnReward, eng::Ref<eng::Text> commentText);
  // The vehicle on show in the garage.
  std::int32_t car_no() const { return CarNo; }

  // Main menu, sound and coins.
  void UpdateAllCoinsText();
  // Bound to the earned-reward event of the menu's rewarded-video panel: pays 1000 coins.
  void OnUserEarnedReward();
  void SoundSetting();
  void ClickSound();
  void PlayBtn();
  void BackToMain();
  // Ends the application; the app closes the store and the window.
  void QuitGame();
  // Opens an http or https address in the desktop's browser; any other is logged and
  // ignored. When nothing was opened, LinkFailedText says so with the address.
  void OpenUrlBtn(const std::string& Str);

  // Garage.
  void NextTruckSkin();
  void BuyThisCar();
  void SelectCar();
  void BackToTruckSelection();

  // Modes and levels.
  void SelectMode(std::int32_t M);
  void ModesNextBtn();
  void BackToModes();
  void SelectLevel(std::int32_t level);

  // The set-up, on the menu scene's first frame.
  void on_start() override;

 private:
  enum class LevelState {
    Locked,    // grey, not pressable
    Unlocked,  // white, pressable
    Active,    // green, pressable: the level the mode's counter points at
  };

  // Shows the loading panel, waits 5 game seconds, loads "Gameplay".
  eng::Sequence LoadNextScene();
  // Shows LinkFailedText for a few real seconds.
  eng::Sequence ShowLinkFailed(std::string url);

  void ReportShortArrays();
  void HighlightMode();
  void ShowSelectedCar();
  // Neon, buy or select button and price of the vehicle on show.
  void ShowCarOffer();
  bool CarOwned() const;
  void ApplyLevelState(eng::Object& button, LevelState state);
  void SetSound(bool on);
  void RequestBanner(const char* position);
  eng::Object* CarEntry(std::int32_t carNo) const;

  // A purchase has been made in this menu visit: from then on the coin labels show the
  // balance even at 0.
  bool Purchased = false;
};
