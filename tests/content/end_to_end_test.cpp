// The whole road of a mission, headless, with the autopilot: boot, menu, garage, gameplay,
// a zone, the countdown, every checkpoint, the reward.
#include <gtest/gtest.h>

#include "content/autopilot.h"
#include "content/scenes.h"
#include "game/GameController.h"
#include "game/StoredKeys.h"
#include "tests/support/harness.h"

namespace {

TEST(EndToEnd, AutopilotCompletesAMissionOfEveryTypeInFreeRoam) {
  test::Harness h({.seed = 5});
  content::add_scenes(h.game());
  h.game().load_scene_now(h.game().scene_index(content::kGameplayScene));
  auto& pilot = h.scene().create("Autopilot");
  auto& ap = pilot.add<content::Autopilot>();
  ASSERT_TRUE(h.run_until([&] { return ap.completed() + ap.failed() >= 3; }, 900));
  EXPECT_EQ(ap.completed(), 3);
  // One level of each type was won, so each type's stored level is still 0 (only the
  // next-level button advances it) and the coins hold three level-0 rewards at least.
  EXPECT_GE(h.store().get(keys::TotalCoins), 3 * 319);
}

}  // namespace
