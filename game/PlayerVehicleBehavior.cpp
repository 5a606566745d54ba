/*
 * Turns the car's trigger contacts into changes on the controller, the course and the store,
 * choosing each by the tag of the object touched. A mission zone only records its type and opens
 * its panel; the controller reads that type later, when the start button runs the loading
 * sequence. The course and controller references are looked up one second after start and again at
 * each mission start, and the controller also on demand. Linear drag is shared with the
 * controller, which resets it at mission start and after ad breaks.
 */
#include "game/PlayerVehicleBehavior.h"

#include <charconv>
#include <string>

#include "engine/core/game.h"
#include "engine/physics/physics.h"
#include "engine/store/store.h"
#include "engine/ui/widgets.h"
#include "game/Checkpint_Manager.h"
#include "game/GameController.h"
#include "stored_keys/StoredKeys.h"

namespace {

constexpr float kDefaultDrag = 0.01f;
constexpr float kFireOrSphereZoneDrag = 0.5f;
constexpr float kPowerZoneDrag = 1.0f;
constexpr float kRewardPickupDrag = 1.5f;
// A reward pickup brings the next ad break this many counted seconds closer.
constexpr std::int64_t kRewardAdTimerStep = 15;
constexpr std::int32_t kGiftCoins = 50;

void setActive(const eng::Ref<eng::Object>& object, bool active) {
  if (object) object->set_active(active);
}

bool isMissionZone(const eng::Object& other) {
  return other.compare_tag("FireMission") || other.compare_tag("PowerMission") ||
         other.compare_tag("ShockMission");
}

}  // namespace

void PlayerVehicleBehavior::on_start() {
  invoke("GetCheckManger", 1.0, [this] { GetCheckManger(); });
}

void PlayerVehicleBehavior::GetCheckManger() {
  // The mission start repeats this lookup after setUpLevel has switched the chosen level on, so
  // checkpoints are then reported to the course found at that moment.
  CM = scene().find_first<Checkpint_Manager>();
  GC = scene().find_first<GameController>();
}

GameController* PlayerVehicleBehavior::controller() {
  if (!GC) GC = scene().find_first<GameController>();
  return GC.get();
}

void PlayerVehicleBehavior::setDrag(float drag) {
  if (auto* body = object().get<eng::RigidBody>()) body->set_linear_drag(drag);
}

void PlayerVehicleBehavior::GetCoinCollection() {
  GameController* gc = controller();
  if (!gc || !gc->InGameCoinsText) return;
  const std::string& shown = gc->InGameCoinsText->text();
  std::int32_t coins = 0;
  const char* end = shown.data() + shown.size();
  auto [ptr, ec] = std::from_chars(shown.data(), end, coins);
  // Anything but a whole decimal number (empty, "12a", out of range) counts as no coins.
  if (ec != std::errc() || ptr != end) coins = 0;
  // The sum is taken in 64 bits so a shown count near the 32-bit limit cannot overflow; "100"
  // becomes "150".
  gc->InGameCoinsText->set_text(std::to_string(static_cast<std::int64_t>(coins) + kGiftCoins));
}

void PlayerVehicleBehavior::on_trigger_enter(eng::Collider& other) {
  eng::Object& zone = other.object();
  GameController* gc = controller();
  if (zone.compare_tag("RewardObj")) {
    zone.destroy();
    if (gc) {
      setActive(gc->CoinsFade, true);
      setActive(gc->RewardedADForCoinsPanel, true);
    }
    // The controller's count loop tests this same key against 40: a stored 30 becomes 45, so the
    // loop ends at its next test.
    game().store().add_saturating(keys::ADTimer, kRewardAdTimerStep);
    setDrag(kRewardPickupDrag);
  }
  if (zone.compare_tag("Gift")) {
    zone.destroy();
    if (gc) {
      setActive(gc->CoinsFade, true);
      setActive(gc->CoinsParicles, true);
      setActive(gc->GetCoinsAnimObj, true);
    }
    GetCoinCollection();
  }
  if (zone.compare_tag("check")) {
    // Outside a running mission (no course found yet, its level left, the countdown not
    // over, the time run out) a checkpoint in the world means nothing.
    if (CM && CM->counting()) {
      setActive(CheckFade, true);
      CM->GetCheckpoint();
    }
  }
  // Pickups and checkpoints work without a controller; the zones below write into it.
  if (!gc) return;
  if (zone.compare_tag("FireMission")) {
    gc->MissionType = 1;
    setActive(gc->LevelInfoFire, true);
    setDrag(kFireOrSphereZoneDrag);
  }
  if (zone.compare_tag("PowerMission")) {
    gc->MissionType = 2;
    setActive(gc->LevelInfoPower, true);
    setDrag(kPowerZoneDrag);
  }
  if (zone.compare_tag("ShockMission")) {
    // Type 3 selects the sphere row in levelsOf, and it stays set after the car leaves the zone.
    gc->MissionType = 3;
    setActive(gc->LevelInfoSphere, true);
    setDrag(kFireOrSphereZoneDrag);
  }
}

void PlayerVehicleBehavior::on_trigger_exit(eng::Collider& other) {
  if (isMissionZone(other.object()))
    if (GameController* gc = controller()) setActive(gc->StartMissionBtn, false);
  // Runs for whatever trigger the car leaves, not just mission zones.
  setDrag(kDefaultDrag);
}
