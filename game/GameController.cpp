#include "game/GameController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "ads/AdsScript.h"
#include "ads/after_ad.h"
#include "engine/audio/audio.h"
#include "engine/core/game.h"
#include "engine/physics/physics.h"
#include "engine/store/store.h"
#include "engine/vehicle/vehicle.h"
#include "game/MissionCar.h"
#include "stored_keys/StoredKeys.h"

namespace {

// Drag of the player's body in free driving; zones and pickups raise it to slow the car.
constexpr float kDefaultDrag = 0.01f;
constexpr float kOutcomeDrag = 1.0f;
// Real seconds counted toward an ad break.
constexpr std::int32_t kAdBreakThreshold = 40;
constexpr std::int64_t kOfferCoins = 800;
// Free-roam spawn spots drawn from; the upper bound is exclusive.
constexpr int kSpawnSpots = 9;
constexpr std::int32_t kLastLevel = 8;

void setActive(const eng::Ref<eng::Object>& object, bool active) {
  if (object) object->set_active(active);
}

void setText(const eng::Ref<eng::Text>& label, std::string text) {
  if (label) label->set_text(std::move(text));
}

template <class T>
T* entry(const std::vector<eng::Ref<T>>& list, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
  return list[static_cast<std::size_t>(index)].get();
}

// Two digits at least: 7 -> "07", 12 -> "12".
std::string twoDigits(std::int32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(n));
  return buf;
}

AdsScript* adManager() { return AdsScript::instance.get(); }

}  // namespace

// ---------------------------------------------------------------------------------------
// The player's vehicle and the level tables

std::int32_t GameController::selectedCar() {
  const eng::Store& store = game().store();
  if (selectedCarStore != &store || selectedCarWrites != store.write_count()) {
    selectedCarStore = &store;
    selectedCarWrites = store.write_count();
    selectedCarValue = store.get(keys::SelectedCar);
  }
  return selectedCarValue;
}

eng::Object* GameController::PlayerVehicle() {
  if (AllCars.empty()) return nullptr;
  const std::int32_t stored = selectedCar();
  if (eng::Object* car = entry(AllCars, stored)) return car;
  if (stored >= 0 && static_cast<std::size_t>(stored) < AllCars.size()) return nullptr;  // unset entry
  if (reportedBadCar != stored) {
    reportedBadCar = stored;
    log("Stored SelectedCar " + std::to_string(stored) + " is outside the " + std::to_string(AllCars.size()) +
        " vehicles; driving vehicle 0");
  }
  return AllCars.front().get();
}

eng::RigidBody* GameController::vehicleBody() {
  eng::Object* car = PlayerVehicle();
  return car ? car->get<eng::RigidBody>() : nullptr;
}

void GameController::setVehicleDrag(float drag) {
  if (eng::RigidBody* body = vehicleBody()) body->set_linear_drag(drag);
}

void GameController::placeVehicle(const eng::Ref<eng::Object>& spot) {
  eng::Object* car = PlayerVehicle();
  if (!car || !spot) return;
  const eng::Vec3 position = spot->transform().position();
  const eng::Quat rotation = spot->transform().rotation();
  // The body owns the pose while it is simulated: move it with the object, or the next
  // step puts the car back where it was. A placed car stands still: the speed it had
  // elsewhere would carry it off the spot (or over a level's start line before GO).
  if (eng::RigidBody* body = car->get<eng::RigidBody>()) {
    body->teleport(position, rotation);
    body->set_velocity(eng::Vec3(0));
    body->set_angular_velocity(eng::Vec3(0));
    return;
  }
  car->transform().set_position(position);
  car->transform().set_rotation(rotation);
}

void GameController::spawnAtRandomSpot() {
  for (auto& car : AllCars) setActive(car, false);
  RandomMissionNo = game().random().range(0, kSpawnSpots);
  if (eng::Object* car = PlayerVehicle()) car->set_active(true);
  if (eng::Object* spot = entry(AllMissionPos, RandomMissionNo)) placeVehicle(*spot);
}

std::optional<GameController::MissionLevels> GameController::levelsOf(std::int32_t missionType) {
  switch (missionType) {
    case 1:
      return MissionLevels{keys::FireLevelNo, &AllFireLevels, &AllFireLevelPos, &FireLevelTime, 0};
    case 2:
      return MissionLevels{keys::PowerLevelNo, &AllPowerLevels, &AllPowerLevelPos, &PowerLevelTime, 1};
    case 3:
      return MissionLevels{keys::SphereLevelNo, &AllSphereLevels, &AllSphereLevelPos, &SphereLevelTime, 2};
    default:
      return std::nullopt;
  }
}

std::int32_t GameController::storedLevel(const MissionLevels& row) {
  const std::int32_t stored = game().store().get(row.levelKey);
  const std::size_t count = std::min({row.levels->size(), row.placements->size(), row.times->size()});
  if (stored >= 0 && static_cast<std::size_t>(stored) < count) return stored;
  if (reportedBadLevel != stored) {
    reportedBadLevel = stored;
    log("Stored " + std::string(row.levelKey) + " " + std::to_string(stored) + " is outside the " +
        std::to_string(count) + " levels; playing level 0");
  }
  return 0;
}

void GameController::playClickSound() {
  if (eng::Object* click = scene().find("Btn_Click"))
    if (auto* source = click->get<eng::AudioSource>()) source->play();
}

// ---------------------------------------------------------------------------------------
// Set-up and the mission start

void GameController::on_create() {
  // The end of any full-screen ad, whenever it comes, goes back to the pause when it is up.
  ads::set_pause_panel(game(), uiPause);
  if (AdsScript* ad = adManager()) ad->ShowBanner("TopRight");
  // Keys, pad and touch drive only while the drive controls are shown: not while loading,
  // counting down, paused or on an outcome.
  for (auto& car : AllCars)
    if (car)
      if (auto* vehicle = car->get<eng::Vehicle>()) vehicle->set_input_gate(AllControls.get());
  setActive(MissionObject, true);
  setActive(TimerObj, false);
  setActive(CheckObj, false);
  spawnAtRandomSpot();
  start_sequence("CallToAdAfter25Seconds", CallToAdAfter25Seconds());
}

void GameController::StartMissionClick() {
  playClickSound();
  start_sequence("LoadingToMission", LoadingToMission());
}

void GameController::setUpLevel() {
  const auto row = levelsOf(MissionType);
  if (!row) return;
  LevelNo = storedLevel(*row);
  eng::Object* car = PlayerVehicle();
  if (car)
    if (auto* mission_car = car->get<MissionCar>())
      mission_car->take_check_fade(entry(CheckFades, row->fadeIndex));
  if (eng::Object* start = entry(*row->placements, LevelNo)) placeVehicle(*start);
  for (auto& level : *row->levels) setActive(level, false);
  // The course reports its size (StartTotalCheckInfo), which shows the count: at once when
  // it was built before, else on its first active frame.
  countAwaitsCourse = true;
  currentLevel = entry(*row->levels, LevelNo);
  setActive(currentLevel, true);
  if (static_cast<std::size_t>(LevelNo) < row->times->size())
    timerTime = (*row->times)[static_cast<std::size_t>(LevelNo)];
  // The countdown shows the time this run starts with, not what the last run left.
  writeTimerText(std::max(timerTime, 0.0f));
  setActive(TimerObj, true);
}

eng::Sequence GameController::LoadingToMission() {
  missionFailed = false;
  setActive(MissionObject, false);
  setActive(LevelInfoFire, false);
  setActive(LevelInfoSphere, false);
  setActive(LevelInfoPower, false);
  setActive(AllControls, false);
  // The last run's timer and count must not show through the loading panel (after NEXT
  // LEVEL they are still up): the level's set-up shows them again with its own time.
  setActive(TimerObj, false);
  setActive(CheckObj, false);
  setVehicleDrag(kDefaultDrag);
  if (eng::RigidBody* body = vehicleBody()) {
    // Kinematic on and off in one step brings the car to rest.
    body->set_kinematic(true);
    body->set_kinematic(false);
  }
  setActive(MissionActiveLoading, true);
  co_await eng::wait_real(2);

  setUpLevel();
  if (eng::Object* car = PlayerVehicle())
    if (auto* mission_car = car->get<MissionCar>()) mission_car->find_course();
  co_await eng::wait_real(2);

  setActive(MissionActiveLoading, false);
  setVehicleDrag(kDefaultDrag);
  setActive(Counter1, true);
  co_await eng::wait_real(1);

  setActive(Counter1, false);
  setActive(Counter2, true);
  co_await eng::wait_real(1);

  setActive(Counter2, false);
  setActive(Counter3, true);
  co_await eng::wait_real(1);

  setActive(Counter3, false);
  setActive(CounterGo, true);
  co_await eng::wait_real(1);

  setActive(CounterGo, false);
  setActive(AllControls, true);
  TimerStart();
}

void GameController::TimerStart() {
  if (isRunning) return;
  log("START");
  isRunning = true;
  startTime = game().clock().time();
}

void GameController::update() {
  if (!isRunning) return;
  if (timerTime <= 0) {
    log("Time has run out!");
    missionFailed = true;
    start_sequence("MissionFailed", MissionFailed());
    timerTime = 0;
    isRunning = false;
    return;
  }
  timerTime -= game().clock().delta();
  writeTimerText(std::max(timerTime, 0.0f));
}

void GameController::writeTimerText(float t) {
  const float minutes = std::floor(t / 60.0f);
  const float seconds = std::floor(std::fmod(t, 60.0f));
  const float hundredths = std::floor((t - (minutes * 60.0f + seconds)) * 100.0f);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(minutes), static_cast<int>(seconds),
                std::clamp(static_cast<int>(hundredths), 0, 99));
  setText(TimerText, buf);
}

void GameController::StartTotalCheckInfo(std::int32_t GetCheck) {
  setText(TotalCheckText, twoDigits(GetCheck));
  if (countAwaitsCourse) {
    countAwaitsCourse = false;
    setActive(CheckObj, true);
  }
}

void GameController::UpdateCheckInfo(std::int32_t GetCheck) { setText(GetCheckText, twoDigits(GetCheck)); }

void GameController::DefualtPlayerDrag() { setVehicleDrag(kDefaultDrag); }

// ---------------------------------------------------------------------------------------
// Outcome

void GameController::CallMissionComplete() {
  // Time ran out first: a course finished afterwards neither completes nor pays.
  if (missionFailed) return;
  isRunning = false;
  CalculateScore();
  start_sequence("MissionComplete", MissionComplete());
}

void GameController::CalculateScore() {
  eng::Store& store = game().store();
  const std::int32_t timeBonus = 230 * LevelNo + 230;
  const std::int32_t missionReward = 10 * LevelNo + 89;
  const std::int32_t driftPoints = store.get(keys::TotalScores);
  setText(TimeLeftText, std::to_string(timeBonus));
  setText(MissionRewardText, std::to_string(missionReward));
  setText(CheckpointRewardText, std::to_string(driftPoints));
  // The total is what is credited: the drift points are paid with the reward.
  const std::int64_t credited = static_cast<std::int64_t>(driftPoints) + timeBonus + missionReward;
  setText(TotalText, std::to_string(credited));
  // Drift points are paid once: the next completion of this visit pays only what is
  // earned from here on. Paying and clearing are one commit, so a kill between them cannot
  // pay the same points twice.
  eng::Store::Batch reward(store);
  store.add_saturating(keys::TotalCoins, credited);
  store.set(keys::TotalScores, 0);
}

eng::Sequence GameController::MissionComplete() {
  setActive(CompleteNotice, true);
  setActive(AllControls, false);
  setVehicleDrag(kOutcomeDrag);
  co_await eng::wait_game(3);

  setActive(CompleteNotice, false);
  setActive(CompletePanel, true);
  eng::Store& store = game().store();
  if (store.get(keys::AppReview) > 3 || store.get(keys::IsReviwedPress) != 0) {
    store.set(keys::IsReviwedPress, 1);
    setActive(UiAppReviewObject, true);
  } else {
    store.add_saturating(keys::AppReview, 1);
  }
}

void GameController::AppReviewPanelClose() {
  setActive(UiAppReviewObject, false);
  setActive(CompletePanel, true);
}

void GameController::CallMissionFail() {
  isRunning = false;
  missionFailed = true;
  start_sequence("MissionFailed", MissionFailed());
}

eng::Sequence GameController::MissionFailed() {
  setActive(FailNotice, true);
  setActive(AllControls, false);
  setVehicleDrag(kOutcomeDrag);
  co_await eng::wait_game(3);

  setActive(FailNotice, false);
  setActive(FailedPanel, true);
}

void GameController::NextLevelClick() {
  if (const auto row = levelsOf(MissionType)) {
    eng::Store& store = game().store();
    // A batch of one: the level the player was shown as opened is kept through a power cut.
    eng::Store::Batch opened(store);
    const std::int32_t level = store.get(row->levelKey);
    store.set(row->levelKey, level <= kLastLevel - 1 ? level + 1 : 0);
  }
  playClickSound();
  setActive(CompletePanel, false);
  setText(GetCheckText, "00");
  start_sequence("LoadingToMission", LoadingToMission());
}

// ---------------------------------------------------------------------------------------
// Pause, resume and leaving

void GameController::restoreVolume() {
  // The menu's sound switch is honoured too: a muted game stays muted after a pause.
  eng::Store& store = game().store();
  if (store.get(keys::SoundCheck) == 0 && store.get(keys::Sound) == 0) game().audio().set_volume(1);
}

void GameController::PGame() {
  log("paused");
  game().clock().set_time_scale(ads::kPausedTimeScale);
  setActive(uiPause, true);
  setActive(AllControls, false);
  game().audio().set_volume(0);
}

void GameController::RGame() {
  setActive(uiPause, false);
  setActive(AllControls, true);
  log("Resumed");
  restoreVolume();
  game().clock().set_time_scale(1);
}

void GameController::SetController(std::int32_t c) {
  if (eng::Object* car = PlayerVehicle())
    if (auto* vehicle = car->get<eng::Vehicle>()) vehicle->set_input_mode(c);
  RGame();
}

void GameController::Replay() {
  restoreVolume();
  game().clock().set_time_scale(1);
  game().load_scene("Gameplay");
}

void GameController::Home() {
  restoreVolume();
  game().clock().set_time_scale(1);
  game().load_scene("Menu_scene");
}

void GameController::LeaveMissionClick() {
  playClickSound();
  setActive(LevelInfoFire, false);
  setActive(LevelInfoSphere, false);
  setActive(LevelInfoPower, false);
  setVehicleDrag(kDefaultDrag);
}

void GameController::LeaveLevelBtn() {
  setActive(FailedPanel, false);
  setActive(CompletePanel, false);
  setActive(MissionObject, true);
  setActive(TimerObj, false);
  setActive(CheckObj, false);
  countAwaitsCourse = false;
  // The course left behind must not be finishable in free roam; starting the level again
  // rebuilds it.
  setActive(currentLevel, false);
  currentLevel = nullptr;
  spawnAtRandomSpot();
  setActive(AllControls, true);
}

eng::Sequence GameController::ResetToMissionPos() {
  playClickSound();
  setActive(CompletePanel, false);
  setActive(MissionActiveLoading, true);
  co_await eng::wait_real(1);

  RandomMissionNo = game().random().range(0, kSpawnSpots);
  if (eng::Object* spot = entry(AllMissionPos, RandomMissionNo)) placeVehicle(*spot);
  co_await eng::wait_real(2);

  setActive(MissionActiveLoading, false);
  setActive(AllControls, true);
}

// ---------------------------------------------------------------------------------------
// Ad breaks and the coin offer

eng::Sequence GameController::CallToAdAfter25Seconds() {
  // Each pass is one count step; the pass after it starts at once, as a new run would.
  eng::Store& store = game().store();
  while (store.get(keys::ADTimer) < kAdBreakThreshold) {
    co_await eng::wait_real(1);
    setText(AdtimerText, std::to_string(store.add_saturating(keys::ADTimer, 1)));
  }
  store.set(keys::ADTimer, 0);
  setText(AdtimerText, std::to_string(store.get(keys::ADTimer)));
  log("ADTimerTimeResetAndCallToAd");
  start_sequence("ShowAD", ShowAD());
}

void GameController::bringBannerBack() {
  AdsScript* ad = adManager();
  if (!ad) return;
  switch (game().store().get(keys::BannerPos)) {
    case 1:
      ad->ShowBanner("TopRight");
      break;
    case 2:
      ad->ShowBanner("TopRightBig");
      break;
    default:
      break;
  }
}

void GameController::openAdBreak() {
  game().clock().set_time_scale(0);
  setActive(LoadingForAd, true);
  if (AdsScript* ad = adManager()) ad->RemoveBanner();
}

void GameController::closeAdBreakOverlay() {
  setActive(LoadingForAd, false);
  bringBannerBack();
}

eng::Sequence GameController::ShowAD() {
  // Without an ad manager there is nothing to show: the break is skipped as when offline.
  if (AdsScript* ad = adManager(); !ad || !ad->CheckInternet()) {
    ads::resume_after_ad(game());
    DefualtPlayerDrag();
    start_sequence("CallToAdAfter25Seconds", CallToAdAfter25Seconds());
    co_return;
  }
  openAdBreak();
  co_await eng::wait_real(3);

  if (AdsScript* ad = adManager()) ad->ShowAdOnLevelCompleteOrPause();
  co_await eng::wait_real(1.5);

  closeAdBreakOverlay();
  DefualtPlayerDrag();
  ads::resume_after_ad(game());
  start_sequence("CallToAdAfter25Seconds", CallToAdAfter25Seconds());
}

void GameController::ShowAdsOnRewarded() {
  {
    // The reward shown is kept through a power cut (a batch commits durably).
    eng::Store::Batch reward(game().store());
    game().store().add_saturating(keys::TotalCoins, kOfferCoins);
  }
  start_sequence("ShowADReward", ShowADReward());
}

eng::Sequence GameController::ShowADReward() {
  if (AdsScript* ad = adManager(); !ad || !ad->CheckInternet()) {
    ads::resume_after_ad(game());
    setActive(RewardedADForCoinsPanel, false);
    DefualtPlayerDrag();
    co_return;
  }
  openAdBreak();
  co_await eng::wait_real(3);

  if (AdsScript* ad = adManager()) ad->ShowAdOnLevelCompleteOrPause();
  co_await eng::wait_real(1.5);

  closeAdBreakOverlay();
  setActive(RewardedADForCoinsPanel, false);
  ads::resume_after_ad(game());
  DefualtPlayerDrag();
}

void GameController::CloseRewardAdDummy() {
  // The offer can be open over the pause panel: declining it must not unpause.
  ads::resume_after_ad(game());
  setVehicleDrag(kDefaultDrag);
  setActive(RewardedADForCoinsPanel, false);
}
