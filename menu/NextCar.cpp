/*
 * Shows one vehicle of the list according to a stored number and moves that number on when the
 * button is pressed. The two methods meet only through the stored key: NextCarFun writes the next
 * number and reloads the scene, and on_create of the rebuilt switcher reads it, checks it against
 * the list and points the camera.
 */
#include "menu/NextCar.h"

#include <cstdint>
#include <string>

#include "engine/core/game.h"
#include "engine/store/store.h"
#include "stored_keys/StoredKeys.h"

namespace {
constexpr int kBootSceneIndex = 0;
constexpr std::int32_t kLastSwitcherCar = 3;
}  // namespace

void NextCar::on_create() {
  for (auto& car : Cars)
    if (car) car->set_active(false);
  const auto stored = game().store().get(keys::PlayerCar);
  auto index = stored;
  if (index < 0 || index >= static_cast<std::int32_t>(Cars.size()) ||
      !Cars[static_cast<std::size_t>(index)]) {
    // The stored value stays as it is; the switcher falls back to its first vehicle.
    log("Stored PlayerCar " + std::to_string(stored) + " is not a switcher vehicle; showing vehicle 0");
    index = 0;
  }
  // With no vehicles even the fallback index 0 is out of range, so this return must come before
  // the indexing.
  if (Cars.empty()) return;
  PlayerCar = Cars[static_cast<std::size_t>(index)];
  if (PlayerCar) PlayerCar->set_active(true);
  if (FollowCam) FollowCam->set_target(PlayerCar.get());
}

void NextCar::NextCarFun() {
  auto& store = game().store();
  const auto current = store.get(keys::PlayerCar);
  // The wrap follows the constant, not the size of Cars: 2 becomes 3, 3 becomes 0, and a stray 7
  // also becomes 0. It is stored before the load because the new switcher reads it.
  store.set(keys::PlayerCar, current <= kLastSwitcherCar - 1 ? current + 1 : 0);
  game().load_scene(kBootSceneIndex);
}
