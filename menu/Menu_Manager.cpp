#include "menu/Menu_Manager.h"

#include <algorithm>
#include <string>

#include "ads/AdsScript.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/game.h"
#include "engine/platform/application.h"
#include "engine/store/store.h"
#include "keys/StoredKeys.h"

namespace {

// Vehicles 0 to 14: the garage wraps after the last one whatever the arrays hold.
constexpr std::int32_t kVehicleCount = 15;
constexpr std::int32_t kModeCount = 4;
constexpr float kIdleModeScale = 0.8f;
constexpr double kLoadingSeconds = 5.0;
constexpr double kLinkNoticeSeconds = 4.0;

constexpr eng::Color kLockedTint{0.5f, 0.5f, 0.5f, 1};
constexpr eng::Color kUnlockedTint{1, 1, 1, 1};
constexpr eng::Color kActiveTint{0, 1, 0, 1};

template <class T>
T* EntryOf(const std::vector<eng::Ref<T>>& list, std::int32_t index) {
  if (index < 0 || index >= static_cast<std::int32_t>(list.size())) return nullptr;
  return list[static_cast<std::size_t>(index)].get();
}

void SetActive(eng::Object* o, bool active) {
  if (o) o->set_active(active);
}

template <class T>
void SetEnabled(eng::Object* o, bool enabled) {
  if (!o) return;
  if (T* c = o->get<T>()) c->set_enabled(enabled);
}

void SetSprite(eng::Object* o, const std::string& sprite) {
  if (!o) return;
  if (auto* img = o->get<eng::Image>()) img->sprite = sprite;
}

}  // namespace

void Menu_Manager::set_reward_panel(eng::Ref<eng::Button> btnReward, eng::Ref<eng::Text> commentText) {
  BtnReward = btnReward;
  CommentText = commentText;
}

void Menu_Manager::ReportShortArrays() {
  // A scene built with too few entries would otherwise fail silently in the garage.
  auto check = [this](const char* field, std::size_t size, std::int32_t needed) {
    if (size < static_cast<std::size_t>(needed))
      log(std::string("Menu_Manager: ") + field + " holds " + std::to_string(size) + " entries; " +
          std::to_string(needed) + " are needed");
  };
  check("AllCars", AllCars.size(), kVehicleCount);
  check("CarNeonLightsPng", CarNeonLightsPng.size(), kVehicleCount);
  check("CarPrice", CarPrice.size(), kVehicleCount);
  check("ModesBtn", ModesBtn.size(), kModeCount);
}

void Menu_Manager::on_start() {
  ReportShortArrays();
  RequestBanner("TopRight");
  game().clock().set_time_scale(1);
  auto& store = game().store();
  if (store.get(keys::IsNextBtnClicked) == 1) {
    store.set(keys::IsNextBtnClicked, 0);
    UiMenuPenal->set_active(false);
    UiModesPenal->set_active(true);
  }
  // Only 0 and 1 mean anything; any other stored value leaves the volume as it was.
  if (const auto sound = store.get(keys::Sound); sound == 1)
    SetSound(false);
  else if (sound == 0)
    SetSound(true);
  if (store.get(keys::NextBtnClick) == 1) {
    UiMenuPenal->set_active(false);
    UiModesPenal->set_active(true);
    store.set(keys::NextBtnClick, 0);
  }
  HighlightMode();
  store.set(keys::Car(0), 1);
  ShowSelectedCar();
  UpdateAllCoinsText();
}

// ---- Main menu, sound and coins --------------------------------------------------------

void Menu_Manager::UpdateAllCoinsText() {
  // Before any purchase a balance of 0 leaves the labels with the text the scene gave them;
  // once a purchase has spent coins the labels always show the true balance, 0 included.
  const auto coins = game().store().get(keys::TotalCoins);
  if (coins < 1 && !(Purchased && coins == 0)) return;
  for (auto& label : AllCoinsText)
    if (label) label->set_text(std::to_string(coins));
}

void Menu_Manager::OnUserEarnedReward() {
  // The coins are paid even when the scene left the reward panel unset: a reward the
  // player watched for is never lost to a missing widget.
  if (BtnReward) BtnReward->interactable = true;
  if (CommentText) CommentText->set_text("Watch Now");
  {
    // The reward shown is kept through a power cut (a batch commits durably).
    eng::Store::Batch reward(game().store());
    game().store().add_saturating(keys::TotalCoins, 1000);
  }
  UpdateAllCoinsText();
  if (LowCoinsPenal) LowCoinsPenal->set_active(false);
}

void Menu_Manager::SoundSetting() {
  // The click goes out before a mute, so the player hears the switch.
  ClickSound();
  auto& store = game().store();
  if (const auto sound = store.get(keys::Sound); sound == 0) {
    store.set(keys::Sound, 1);
    SetSound(false);
  } else if (sound == 1) {
    store.set(keys::Sound, 0);
    SetSound(true);
  }
}

void Menu_Manager::SetSound(bool on) {
  game().audio().set_volume(on ? 1.f : 0.f);
  SoundImgBtn->sprite = on ? OnSound : OffSound;
}

void Menu_Manager::ClickSound() {
  // Looked up on every use: the click object belongs to the scene, not to this component.
  eng::Object* click = scene().find("Btn_Click");
  if (!click) return;
  if (auto* source = click->get<eng::AudioSource>()) source->play();
}

void Menu_Manager::PlayBtn() {
  UiMenuPenal->set_active(false);
  UiCarsPenal->set_active(true);
  ClickSound();
}

void Menu_Manager::BackToMain() {
  UiMenuPenal->set_active(true);
  UiCarsPenal->set_active(false);
  ShowSelectedCar();
  ClickSound();
}

void Menu_Manager::QuitGame() { game().request_quit(0); }

void Menu_Manager::OpenUrlBtn(const std::string& Str) {
  // The application refuses anything but http and https and logs the refusal.
  bool opened = false;
  if (auto* app = game().find_service<eng::Application>())
    opened = app->open_url(Str);
  else
    log("Not opening \"" + Str + "\": no application service");
  // A press that opens nothing must not look like one that did.
  if (opened) return;
  stop_sequence("ShowLinkFailed");
  start_sequence("ShowLinkFailed", ShowLinkFailed(Str));
}

eng::Sequence Menu_Manager::ShowLinkFailed(std::string url) {
  if (!LinkFailedText) co_return;
  LinkFailedText->set_text("Could not open a web browser for " + url);
  LinkFailedText->object().set_active(true);
  // Real time: the notice is read by the player whatever the game's time scale.
  co_await eng::wait_real(kLinkNoticeSeconds);
  LinkFailedText->object().set_active(false);
}

void Menu_Manager::ShowSelectedCar() {
  for (auto& car : AllCars) SetActive(car.get(), false);
  const auto selected = game().store().get(keys::SelectedCar);
  CarNo = selected;
  if (!CarEntry(CarNo)) {
    // The stored value stays; the menu shows the vehicle every player owns.
    log("Stored SelectedCar " + std::to_string(selected) + " is not a showroom vehicle; showing vehicle 0");
    CarNo = 0;
  }
  // Shown where it last stood: only browsing moves a vehicle onto the showroom spot.
  SetActive(CarEntry(CarNo), true);
  ShowCarOffer();
}

void Menu_Manager::ShowCarOffer() {
  // The garage's buttons, price and neon always belong to the vehicle on show: an owned
  // vehicle under another one's BUY button would be sold a second time.
  for (auto& neon : CarNeonLightsPng) SetActive(neon.get(), false);
  SetActive(EntryOf(CarNeonLightsPng, CarNo), true);
  const bool owned = CarOwned();
  SetActive(BuyThisCarBtn.get(), !owned);
  SetActive(SelectCarBtn.get(), owned);
  if (CarPriceText && CarNo >= 0 && CarNo < static_cast<std::int32_t>(CarPrice.size()))
    CarPriceText->set_text(std::to_string(CarPrice[static_cast<std::size_t>(CarNo)]));
}

bool Menu_Manager::CarOwned() const { return game().store().get(keys::Car(CarNo)) == 1; }

eng::Object* Menu_Manager::CarEntry(std::int32_t carNo) const { return EntryOf(AllCars, carNo); }

void Menu_Manager::RequestBanner(const char* position) {
  // The ad manager is made by the boot scene; a menu started on its own runs without ads.
  if (AdsScript::instance) AdsScript::instance->ShowBanner(position);
}

// ---- Garage -----------------------------------------------------------------------------

void Menu_Manager::NextTruckSkin() {
  if (++CarNo > kVehicleCount - 1) CarNo = 0;
  for (auto& car : AllCars) SetActive(car.get(), false);
  if (eng::Object* car = CarEntry(CarNo)) {
    car->set_active(true);
    car->transform().set_position(TransformPos->transform().position());
  }
  ShowCarOffer();
}

void Menu_Manager::BuyThisCar() {
  // A vehicle is bought once; whatever button a stale panel shows, an owned one costs nothing.
  if (CarOwned()) {
    ClickSound();
    return;
  }
  if (CarNo < 0 || CarNo >= static_cast<std::int32_t>(CarPrice.size())) {
    log("Vehicle " + std::to_string(CarNo) + " has no price; it cannot be bought");
    ClickSound();
    return;
  }
  auto& store = game().store();
  const auto price = CarPrice[static_cast<std::size_t>(CarNo)];
  const auto coins = store.get(keys::TotalCoins);
  if (coins < price) {
    UiPurchaseAllCars->set_active(true);
  } else {
    // Only reached when the balance covers the price, so the difference fits; the
    // saturating form keeps a negative price in a bad scene from wrapping.
    const auto total = eng::saturating_add(coins, -static_cast<std::int64_t>(price));
    {
      // The coins and the car are one commit: never paid without owning it.
      eng::Store::Batch purchase(store);
      store.set(keys::TotalCoins, total);
      log("Car" + std::to_string(CarNo));
      log("TotalCoins : " + std::to_string(total));
      store.set(keys::Car(CarNo), 1);
    }
    Purchased = true;
    UpdateAllCoinsText();
    BuyThisCarBtn->set_active(false);
    SelectCarBtn->set_active(true);
  }
  ClickSound();
}

void Menu_Manager::SelectCar() {
  UiCarsPenal->set_active(false);
  RequestBanner("TopRightBig");
  start_sequence("LoadNextScene", LoadNextScene());
  game().store().set(keys::SelectedCar, CarNo);
}

void Menu_Manager::BackToTruckSelection() {
  UiCarsPenal->set_active(false);
  UiModesPenal->set_active(true);
  ClickSound();
}

eng::Sequence Menu_Manager::LoadNextScene() {
  // The panel is never hidden again: the scene load removes it. A second start runs beside
  // this one; whichever finishes first replaces the scene and ends the other.
  UiLoading->set_active(true);
  co_await eng::wait_game(kLoadingSeconds);
  game().load_scene("Gameplay");
}

// ---- Modes and levels -------------------------------------------------------------------

void Menu_Manager::SelectMode(std::int32_t M) {
  game().store().set(keys::Mode, M);
  HighlightMode();
  ClickSound();
}

void Menu_Manager::HighlightMode() {
  for (auto& button : ModesBtn) {
    eng::Object* o = button.get();
    if (!o) continue;
    SetEnabled<eng::Animator>(o, false);
    SetEnabled<eng::Shine>(o, false);
    o->transform().set_local_scale({kIdleModeScale, kIdleModeScale, kIdleModeScale});
  }
  const auto mode = game().store().get(keys::Mode);
  eng::Object* chosen = EntryOf(ModesBtn, mode);
  if (!chosen) {
    log("Stored Mode " + std::to_string(mode) + " has no mode button; no mode is highlighted");
    return;
  }
  SetEnabled<eng::Animator>(chosen, true);
  SetEnabled<eng::Shine>(chosen, true);
}

void Menu_Manager::ModesNextBtn() {
  UiLevelPenal->set_active(true);
  UiModesPenal->set_active(false);
  for (auto& button : LevelsBtn)
    if (button) ApplyLevelState(*button, LevelState::Locked);

  const auto mode = game().store().get(keys::Mode);
  if (mode < 0 || mode >= kModeCount || LevelsBtn.empty()) {
    ClickSound();
    return;
  }
  const auto key = keys::UnlockMode(mode);
  const auto stored = game().store().get(key);
  const auto last = static_cast<std::int32_t>(LevelsBtn.size()) - 1;
  const auto unlocked = std::clamp(stored, 0, last);
  if (unlocked != stored)
    log("Stored " + std::string(key) + " " + std::to_string(stored) +
        " is outside the level buttons; using " + std::to_string(unlocked));
  for (std::int32_t level = 0; level <= unlocked; ++level)
    if (eng::Object* button = EntryOf(LevelsBtn, level)) ApplyLevelState(*button, LevelState::Unlocked);
  if (eng::Object* button = EntryOf(LevelsBtn, unlocked)) ApplyLevelState(*button, LevelState::Active);
  ClickSound();
}

void Menu_Manager::ApplyLevelState(eng::Object& button, LevelState state) {
  const bool locked = state == LevelState::Locked;
  const bool active = state == LevelState::Active;
  if (auto* b = button.get<eng::Button>()) b->interactable = !locked;

  eng::Transform& t = button.transform();
  eng::Object* starBg = t.child(1);
  SetSprite(starBg, locked ? LevelLockedStarBg : active ? LevelActiveStarBg : LevelUnlockedStarBg);
  if (starBg) SetSprite(starBg->transform().child(0), locked ? LevelLockedStar : LevelUnlockedStar);

  // Nothing here switches child 2 back on: once the panel has been built it stays hidden.
  eng::Object* animated = t.child(2);
  if (locked) SetActive(animated, false);
  SetEnabled<eng::Animator>(animated, !locked);

  eng::Object* pin = t.child(3);
  SetSprite(pin, locked ? LevelLockedPin : active ? LevelActivePin : LevelUnlockedPin);
  SetEnabled<eng::Shine>(pin, !locked);

  SetSprite(t.child(4), locked ? LevelLockedBase : active ? LevelActiveBase : LevelUnlockedBase);

  if (eng::Object* tint = t.child(5))
    if (auto* img = tint->get<eng::Image>())
      img->color = locked ? kLockedTint : active ? kActiveTint : kUnlockedTint;
}

void Menu_Manager::BackToModes() {
  UiLevelPenal->set_active(false);
  UiModesPenal->set_active(true);
  ClickSound();
}

void Menu_Manager::SelectLevel(std::int32_t level) {
  game().store().set(keys::Mylevel, level);
  log("Level : " + std::to_string(level));
  RequestBanner("TopRightBig");
  start_sequence("LoadNextScene", LoadNextScene());
  ClickSound();
}
