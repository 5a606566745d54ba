#include "drift/DriftManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "drift/DriftFormat.h"
#include "engine/core/game.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/platform/launch_options.h"
#include "engine/store/store.h"
#include "stored_keys/StoredKeys.h"

namespace {

constexpr eng::Color kHealthRed{1, 0, 0, 1};
constexpr eng::Color kHealthYellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
constexpr eng::Color kHealthGreen{0, 1, 0, 1};

// Banking factor of the plain mode; the bar modes bank in full.
constexpr float kNormalBanking = 0.5f;
constexpr float kBarBanking = 1.0f;

constexpr double kSaveInterval = 3.0;   // s of game time between two saves
constexpr double kProbeInterval = 0.1;  // s of game time between two road probes
constexpr float kProbeLength = 100;     // m

constexpr std::int64_t kAirTimeBonus = 30;
constexpr std::int64_t kFreeCashback = 500;
constexpr std::int64_t kVideoCashback = 800;

void setShown(const eng::Ref<eng::Object>& object, bool shown) {
  if (object) object->set_active(shown);
}

void setLabel(const eng::Ref<eng::Text>& label, std::string text) {
  if (label) label->set_text(std::move(text));
}

}  // namespace

// ---- Lifecycle ----

void DriftManager::on_enable() {
  if (!started) return;
  // Deactivating the object ended every sequence of this component; a flag that one of
  // them would have cleared must not outlive it, or a drift could never end again and the
  // air-time bonus would stay blocked.
  if (!sequence_running("stopDriftNow")) isRunningDrift = false;
  if (!sequence_running("AirTimeCollect")) AirTime = false;
  if (!sequence_running("saveScore")) start_sequence("saveScore", saveScore());
  if (roadDetection && !sequence_running("RayscastUpdate"))
    start_sequence("RayscastUpdate", RayscastUpdate());
  if (panelOpen() && !sequence_running("DriftFactor")) start_sequence("DriftFactor", DriftFactor());
}

void DriftManager::on_start() {
  started = true;
  reportMissingReferences();
  eng::Store& store = game().store();
  store.set(keys::TotalScores, 0);
  if (roadDetection) start_sequence("RayscastUpdate", RayscastUpdate());
  totalDriftScore = static_cast<float>(store.get(keys::TotalScores));
  if (healthSlider) healthSlider->max_value = maxHealth;
  start_sequence("saveScore", saveScore());

  setShown(damageIcon, false);
  switch (driftMode) {
    case DriftMode::Normal:
      setHealthShown(false);
      setDelayShown(false);
      break;
    case DriftMode::Power:
      if (healthSlider) healthSlider->set_value(0);
      setHealthShown(true);
      setDelayShown(false);
      break;
    case DriftMode::DelayPower:
      if (healthSlider) healthSlider->set_value(0);
      setHealthShown(true);
      setDelayShown(true);
      break;
    case DriftMode::Delay:
      setHealthShown(false);
      setDelayShown(true);
      break;
  }
}

void DriftManager::reportMissingReferences() {
  const auto report = [this](bool set, std::string_view field) {
    if (!set) log("DriftManager: scene reference not set: " + std::string(field));
  };
  report(static_cast<bool>(driftScoreText), "driftScoreText");
  report(static_cast<bool>(totalDriftScoreText), "totalDriftScoreText");
  report(static_cast<bool>(driftScoreMenu), "driftScoreMenu");
  report(static_cast<bool>(healthSlider), "healthSlider");
  report(static_cast<bool>(healthSliderImage), "healthSliderImage");
  report(static_cast<bool>(damageIcon), "damageIcon");
  report(static_cast<bool>(delaySliderImage), "delaySliderImage");
  report(static_cast<bool>(AirTimeUiMsg), "AirTimeUiMsg");
  report(static_cast<bool>(GoodJump), "GoodJump");
  report(static_cast<bool>(GetCoinsMsgAir), "GetCoinsMsgAir");
  report(static_cast<bool>(FreeCashUiMsg), "FreeCashUiMsg");
  report(static_cast<bool>(VideoCashBackUiMsg), "VideoCashBackUiMsg");
  report(static_cast<bool>(VideoUIPenal), "VideoUIPenal");
  report(static_cast<bool>(TestAdPenal), "TestAdPenal");
  report(static_cast<bool>(driftFactorText), "driftFactorText");
  if (roadDetection) report(static_cast<bool>(raycastSpot), "raycastSpot");
}

// ---- Per frame ----

void DriftManager::update() {
  // The health bar moves in whole steps of a 60 Hz reference frame of game time: one a frame
  // at 60 fps as on the phone, the same per second at any other rate, and none in the crawl
  // of a pause.
  healthSteps = healthTicks.advance(game().clock().game_delta_ns());
  // A completion pays the stored points and zeroes them: the label then owes nothing more.
  if (started && game().store().get(keys::TotalScores) != shownStored) showOwed();
  // A stopped game (an ad break on screen) changes no drift state: the vehicle stands
  // frozen in whatever slide it was in, and that must not keep scoring or filling bars.
  if (game().clock().delta() > 0) {
    switch (driftMode) {
      case DriftMode::Normal:
        normalUpdate();
        break;
      case DriftMode::Power:
        powerUpdate();
        break;
      case DriftMode::Delay:
        delayUpdate();
        break;
      case DriftMode::DelayPower:
        delayPowerUpdate();
        break;
    }
  }
  handleDevKeys();
}

void DriftManager::handleDevKeys() {
  // Erasing the store is a developer's reset: on a desktop every player has a keyboard,
  // and one stray press must not wipe coins, vehicles and levels.
  const auto* options = game().find_service<eng::LaunchOptions>();
  if (!options || !options->dev_keys) return;
  if (!game().input().key_down(eng::Key::H)) return;
  game().store().erase_all();
  log("Developer key H: every stored setting erased");
}

void DriftManager::normalUpdate() {
  if (isDrifting) {
    accrue();
    openPanel();
    showPoints();
  } else {
    bank(kNormalBanking);
    closePanel();
  }
}

void DriftManager::powerUpdate() {
  healthColour();
  if (isDrifting) {
    accrue();
    openPanel();
    healthWhileDrifting();
    showPoints();
  } else {
    bank(kBarBanking);
    closePanel();
    healthDecay();
  }
}

void DriftManager::delayUpdate() { delayModeUpdate(false); }

void DriftManager::delayPowerUpdate() { delayModeUpdate(true); }

// Delay and DelayPower differ only by the health bar's three rules, each in its place.
void DriftManager::delayModeUpdate(bool withHealth) {
  if (withHealth) healthColour();
  if (isDrifting) {
    setDelayShown(true);
    if (canDrift) {
      accrue();
      openPanel();
      if (withHealth) healthWhileDrifting();
      showPoints();
    } else {
      delayDrain();
    }
  } else {
    delayReset();
    bank(kBarBanking);
    closePanel();
    if (withHealth) healthDecay();
  }
}

// ---- Rules ----

void DriftManager::accrue() {
  if (!isDriftingTemp) return;
  if (roadDetection && !isOnRoad) return;
  // Points per 60 Hz reference frame of game time: at 100 km/h a drift gains one point a
  // frame at 60 fps, and the same 60 points a second at any other rate. Game time carries
  // the time scale, so a paused game (0.0001) does not go on scoring a frozen slide.
  driftScore += speed / 100.0f * game().clock().game_frames();
}

bool DriftManager::panelOpen() const {
  // Without a panel the multiplier clock itself says whether the drift is being shown.
  if (driftScoreMenu) return driftScoreMenu->active_self();
  return sequence_running("DriftFactor");
}

void DriftManager::openPanel() {
  if (panelOpen()) return;
  setShown(driftScoreMenu, true);
  start_sequence("DriftFactor", DriftFactor());
}

void DriftManager::showPoints() {
  setLabel(driftScoreText, drift::FormatDriftPoints(driftScore));
  if (saved) saved = false;
}

void DriftManager::bank(float bankingFactor) {
  if (saved) return;
  totalDriftScore = totalDriftScore + driftScore * driftFactor * bankingFactor;
  driftScore = 0;
  saved = true;
  showOwed();
}

void DriftManager::closePanel() {
  if (!panelOpen()) return;
  setShown(driftScoreMenu, false);
  stop_sequence("DriftFactor");
  driftFactor = 1;
}

void DriftManager::healthColour() {
  if (!healthSlider) return;
  const float percent = healthSlider->value() * 100 / maxHealth;
  // Strict thresholds: exactly 90 % is still yellow, exactly 70 % already green. Between
  // them the icon keeps whatever it showed, so it stays on from red down to green.
  if (percent > 90) {
    if (healthSliderImage) healthSliderImage->color = kHealthRed;
    setShown(damageIcon, true);
  } else if (percent > 70) {
    if (healthSliderImage) healthSliderImage->color = kHealthYellow;
  } else {
    if (healthSliderImage) healthSliderImage->color = kHealthGreen;
    setShown(damageIcon, false);
  }
}

void DriftManager::healthWhileDrifting() {
  if (!healthSlider || healthSteps == 0) return;
  const float value = healthSlider->value();
  const auto steps = static_cast<float>(healthSteps);
  if (isDriftingTemp && value < maxHealth) healthSlider->set_value(std::min(value + steps, maxHealth));
  if (!isDriftingTemp && value > 0) healthSlider->set_value(std::max(value - steps, 0.0f));
}

void DriftManager::healthDecay() {
  if (!healthSlider || healthSteps == 0) return;
  const float value = healthSlider->value();
  if (!isDriftingTemp && value > 0)
    healthSlider->set_value(std::max(value - static_cast<float>(healthSteps), 0.0f));
}

void DriftManager::delayDrain() {
  // Without a bar there is nothing to wait for (the missing reference was reported).
  if (!delaySliderImage) {
    canDrift = true;
    return;
  }
  // With the defaults the bar drains at 2 per second at 100 km/h (0.5 s from full) and
  // not at all at a standstill.
  const float frameTime = game().clock().delta();
  float fill =
      delaySliderImage->fill_amount + frameTime * (-0.1f) * driftDelaySpeed * (speed / 100.0f) * 2.0f;
  fill = std::clamp(fill, 0.0f, 1.0f);
  delaySliderImage->fill_amount = fill;
  if (fill == 0) canDrift = true;
}

void DriftManager::delayReset() {
  canDrift = false;
  if (delaySliderImage) delaySliderImage->fill_amount = 1;
  setDelayShown(false);
}

void DriftManager::setHealthShown(bool shown) {
  if (healthSlider) healthSlider->object().set_active(shown);
}

void DriftManager::setDelayShown(bool shown) {
  if (delaySliderImage) delaySliderImage->object().set_active(shown);
}

void DriftManager::showOwed() {
  // What the next completion pays: the stored points (bonuses included) and what has been
  // banked since the last save. Shown banked totals of earlier completions are paid already.
  shownStored = game().store().get(keys::TotalScores);
  const double unsaved = static_cast<double>(totalDriftScore) - static_cast<double>(savedDriftScore);
  setLabel(totalDriftScoreText,
           drift::FormatTotal(static_cast<double>(shownStored) + std::max(unsaved, 0.0)));
}

// ---- Drift state ----

void DriftManager::StartDrfit() {
  stop_sequence("stopDriftNow");
  isRunningDrift = false;
  isDrifting = true;
}

void DriftManager::StopDrift() {
  if (isRunningDrift) return;
  isRunningDrift = true;
  start_sequence("stopDriftNow", stopDriftNow());
}

eng::Sequence DriftManager::stopDriftNow() {
  co_await eng::wait_game(driftTime);
  // Sliding again by now (reported by the feed this frame) keeps the drift; the next
  // StopDrift schedules a new end.
  if (!isDriftingTemp) isDrifting = false;
  isRunningDrift = false;
}

eng::Sequence DriftManager::DriftFactor() {
  setLabel(driftFactorText, drift::FormatMultiplier(driftFactor));
  co_await eng::wait_game(driftFactorDelay);
  for (;;) {
    driftFactor += 1;
    setLabel(driftFactorText, drift::FormatMultiplier(driftFactor));
    co_await eng::wait_game(driftFactorDelay);
  }
}

// ---- Road detection ----

eng::Sequence DriftManager::RayscastUpdate() {
  showDebug = false;
  for (;;) {
    co_await eng::wait_game(kProbeInterval);
    Raycast();
  }
}

void DriftManager::Raycast() {
  if (!raycastSpot) return;
  const eng::Transform& spot = raycastSpot->transform();
  const eng::Vec3 origin = spot.position();
  const eng::Vec3 direction = -spot.up();
  // A scene without a physics world has nothing for the probe to hit.
  eng::PhysicsWorld* world = scene().find_system<eng::PhysicsWorld>();
  if (!world) return;
  if (showDebug) world->debug_line(origin, origin + direction * kProbeLength, color);
  std::optional<eng::RaycastHit> result = world->raycast(origin, direction, kProbeLength);
  // Over nothing (a high jump, the edge of the map) the last answer stands.
  if (!result || !result->collider) return;
  hit = result;
  const eng::Object& ground = hit->collider->object();
  if (showDebug) log("Ground Name : " + ground.name());
  if (ground.compare_tag(roadTag)) {
    color = eng::kRed;
    isOnRoad = true;
  } else {
    color = eng::kGreen;
    isOnRoad = false;
  }
}

// ---- Stored score and bonuses ----

eng::Sequence DriftManager::saveScore() {
  for (;;) {
    co_await eng::wait_game(kSaveInterval);
    // Only what was banked since the last save is added: the stored value also holds the
    // bonuses, so it is added to, never replaced, and adding the whole banked total every
    // time would grow it for as long as the player idles. The floor of the sum of an
    // integer and a fraction is the integer plus the floor of the fraction, taken exactly
    // here instead of in single precision, which would round stored values above 2^24.
    const float pending = totalDriftScore - savedDriftScore;
    const float whole = std::floor(std::min(pending, 4294967296.0f));
    if (whole < 1) continue;
    game().store().add_saturating(keys::TotalScores, static_cast<std::int64_t>(whole));
    savedDriftScore += whole;
  }
}

eng::Sequence DriftManager::AirTimeCollect() {
  AirTime = true;
  setShown(AirTimeUiMsg, true);
  co_await eng::wait_game(1.5);
  setShown(AirTimeUiMsg, false);
  setShown(GoodJump, true);
  co_await eng::wait_game(1.5);
  setShown(GoodJump, false);
  setShown(GetCoinsMsgAir, true);
  co_await eng::wait_game(1.5);
  setShown(GetCoinsMsgAir, false);
  game().store().add_saturating(keys::TotalScores, kAirTimeBonus);
  showOwed();
  co_await eng::wait_game(5);
  AirTime = false;
}

eng::Sequence DriftManager::FreeCashbackCollection(eng::Ref<eng::Object> Obj) {
  setShown(Obj, false);
  setShown(FreeCashUiMsg, true);
  co_await eng::wait_game(1.5);
  setShown(FreeCashUiMsg, false);
  game().store().add_saturating(keys::TotalScores, kFreeCashback);
  showOwed();
  co_await eng::wait_game(5);
  setShown(Obj, true);
}

eng::Sequence DriftManager::VideoCashbackCollection(eng::Ref<eng::Object> Obj) {
  setShown(Obj, false);
  setShown(VideoUIPenal, true);
  co_await eng::wait_game(1.5);
  setShown(TestAdPenal, true);
  co_await eng::wait_game(1.5);
  // The test ad panel stays up; hiding it is the scene's business.
  co_await eng::wait_game(1.5);
  setShown(VideoUIPenal, false);
  setShown(VideoCashBackUiMsg, true);
  co_await eng::wait_game(1.5);
  setShown(VideoCashBackUiMsg, false);
  game().store().add_saturating(keys::TotalScores, kVideoCashback);
  showOwed();
  co_await eng::wait_game(5);
  setShown(Obj, true);
}
