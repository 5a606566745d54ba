// The whole road of a mission, headless, with the autopilot: boot, menu, garage, gameplay,
// a zone, the countdown, every checkpoint, the reward.
#include <gtest/gtest.h>

#include "content/bot/autopilot.h"
#include "content/scenes/scenes.h"
#include "engine/store/store.h"
#include "game/GameController.h"
#include "stored_keys/StoredKeys.h"
#include "tests/support/harness.h"

namespace {

TEST(EndToEnd, AutopilotPlaysZonesAndNextLevelsFromFreeRoam) {
  test::Harness h({.seed = 5, .label_meshes = false});
  content::add_scenes(h.game());
  h.game().load_scene_now(h.game().scene_index(content::kGameplayScene));
  auto& pilot = h.scene().create("Autopilot");
  auto& ap = pilot.add<content::Autopilot>();
  ASSERT_TRUE(h.run_until([&] { return ap.completed() + ap.failed() >= 4; }, 900));
  EXPECT_EQ(ap.completed(), 4);
  // Fire 0, then fire 1 through the next-level button, free roam, power 0, power 1: the
  // next-level button advanced each type's stored level once.
  EXPECT_EQ(h.store().get(keys::FireLevelNo), 1);
  EXPECT_EQ(h.store().get(keys::PowerLevelNo), 1);
  EXPECT_EQ(h.store().get(keys::SphereLevelNo), 0);
  EXPECT_GE(h.store().get(keys::TotalCoins), 2 * 319 + 2 * 559);
}

}  // namespace
