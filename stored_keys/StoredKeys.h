#pragma once
// Every key the game keeps in the stored settings, once, with its meaning. The strings are
// the persistent format: spelled exactly as devices already store them, misspellings
// included, so stored values keep their meaning. Every value is a signed 32-bit integer and
// an absent key reads 0.
#include <string>
#include <string_view>

namespace keys {

inline constexpr std::string_view SelectedCar = "SelectedCar";  // vehicle driven, 0..14
inline constexpr std::string_view TotalCoins = "TotalCoins";    // coin balance
inline constexpr std::string_view TotalScores = "TotalScores";  // drift points of this gameplay visit
inline constexpr std::string_view ADTimer =
    "ADTimer";  // seconds counted toward the next ad break, 0..40 (+15 pickups)
inline constexpr std::string_view FireLevelNo = "FireLevelNo";      // next fire level, 0..8
inline constexpr std::string_view PowerLevelNo = "PowerLevelNo";    // next power level, 0..8
inline constexpr std::string_view SphereLevelNo = "SphereLevelNo";  // next sphere level, 0..8
inline constexpr std::string_view AppReview =
    "AppReview";  // completions counted toward the review prompt, 0..4
inline constexpr std::string_view IsReviwedPress = "IsReviwedPress";  // 1 once the review prompt has opened
inline constexpr std::string_view BannerPos =
    "BannerPos";                                    // top banner last requested: 1 small, 2 big, 0 none
inline constexpr std::string_view Sound = "Sound";  // menu sound switch: 0 on, 1 muted
inline constexpr std::string_view SoundCheck = "SoundCheck";  // resume/replay/menu restore volume only when 0
inline constexpr std::string_view Mode = "Mode";              // mode chosen on the mode screen, 0..3
inline constexpr std::string_view Mylevel = "Mylevel";        // level chosen on the level screen
inline constexpr std::string_view UnlockMode1 = "UnlockMode1";  // highest unlocked level button, mode 0
inline constexpr std::string_view UnlockMode2 = "UnlockMode2";  // same, mode 1
inline constexpr std::string_view UnlockMode3 = "UnlockMode3";  // same, mode 2
inline constexpr std::string_view UnlockMode4 = "UnlockMode4";  // same, mode 3
inline constexpr std::string_view PlayerCar = "PlayerCar";  // vehicle shown by the showroom switcher, 0..3
inline constexpr std::string_view IsNextBtnClicked =
    "IsNextBtnClicked";                                           // 1: the menu opens on the mode screen
inline constexpr std::string_view NextBtnClick = "NextBtnClick";  // same, examined right after
inline constexpr std::string_view MainLoading = "MainLoading";  // set to 1 whenever the ad manager is created
inline constexpr std::string_view RemoveAds = "RemoveAds";      // 1 at ad-manager creation switches ads off
inline constexpr std::string_view ADSUNLOCK = "ADSUNLOCK";      // 1: ads switched off

// "Car" + vehicle number in decimal without leading zeros: 1 when that vehicle is owned.
inline std::string Car(int vehicle) { return "Car" + std::to_string(vehicle); }

// The keys that select from lists: "UnlockMode1".."UnlockMode4" by mode 0..3.
inline std::string_view UnlockMode(int mode) {
  switch (mode) {
    case 0:
      return UnlockMode1;
    case 1:
      return UnlockMode2;
    case 2:
      return UnlockMode3;
    default:
      return UnlockMode4;
  }
}

}  // namespace keys
