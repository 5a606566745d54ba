// Drives every level of the shipped map from its start placement with the course driver:
// each must finish within its time allowance with at least 10 % to spare. A level that
// fails has a wrong time or an unreachable checkpoint.
#include <gtest/gtest.h>

#include "content/bot/course_driver.h"
#include "content/data/map_data.h"
#include "content/scenes/scenes.h"
#include "engine/store/store.h"
#include "engine/vehicle/vehicle.h"
#include "game/GameController.h"
#include "stored_keys/StoredKeys.h"
#include "tests/support/harness.h"

namespace {

// The type counts from 1 and the level from 0, so tables are indexed with type - 1 but with level
// as it is.
struct LevelCase {
  int type;  // 1 fire, 2 power, 3 sphere
  int level;
};

// Builds the suffix of the test's name, which googletest needs to be unique and free of spaces:
// type 3, level 8 gives Sphere8.
std::string case_name(const testing::TestParamInfo<LevelCase>& info) {
  const char* names[3] = {"Fire", "Power", "Sphere"};
  return std::string(names[info.param.type - 1]) + std::to_string(info.param.level);
}

class Levels : public testing::TestWithParam<LevelCase> {};

TEST_P(Levels, CourseDriverFinishesWithTenPercentToSpare) {
  const LevelCase c = GetParam();
  const content::MapData map = content::load_map_data();
  // Refers into map, which therefore has to live as long as the test uses lv.
  const content::LevelDef& lv =
      map.levels[static_cast<std::size_t>(c.type - 1)][static_cast<std::size_t>(c.level)];
  test::Harness h({.seed = 7, .label_meshes = false});
  const std::string_view levelKeys[3] = {keys::FireLevelNo, keys::PowerLevelNo, keys::SphereLevelNo};
  // Each type keeps its level under its own key. It is written before the scene loads, so the
  // mission starts at the level under test.
  h.store().set(levelKeys[c.type - 1], c.level);
  content::add_scenes(h.game());
  h.game().load_scene_now(h.game().scene_index(content::kGameplayScene));
  auto* gc = h.scene().find_first<GameController>();
  ASSERT_NE(gc, nullptr);
  gc->MissionType = c.type;
  gc->StartMissionClick();
  ASSERT_TRUE(h.run_until([&] { return gc->isRunning; }, 12)) << "the mission never started";
  eng::Object* car = gc->PlayerVehicle();
  ASSERT_NE(car, nullptr);
  auto& driver = car->add<content::CourseDriver>();
  driver.set_path(content::course_path(map, lv));
  // The limit lies five seconds past the allowance, so a mission that runs out of time still ends
  // inside it. Ending is not success: the notice checked below tells the two apart.
  const bool completed = h.run_until([&] { return !gc->isRunning; }, lv.time + 5);
  ASSERT_TRUE(completed);
  EXPECT_TRUE(gc->CompleteNotice->active_self()) << "the mission failed: " << gc->GetCheckText->text()
                                                 << " of " << gc->TotalCheckText->text() << " checkpoints";
  // timerTime holds the seconds left, so 12 s left of 80 s gives 0.15 and passes, while 6 s gives
  // 0.075 and fails.
  const float spare = gc->timerTime / lv.time;
  RecordProperty("spare_percent", static_cast<int>(spare * 100));
  EXPECT_GE(spare, 0.10f) << "finished with " << gc->timerTime << " s of " << lv.time << " s left";
  std::printf("level %s: %.1f s used of %.0f s (%.0f %% spare)\n", case_name({GetParam(), 0}).c_str(),
              lv.time - gc->timerTime, lv.time, spare * 100);
}

// Three types of nine levels, 27 cases in all.
std::vector<LevelCase> all_levels() {
  std::vector<LevelCase> out;
  for (int t = 1; t <= 3; ++t)
    for (int l = 0; l < 9; ++l) out.push_back({t, l});
  return out;
}

INSTANTIATE_TEST_SUITE_P(AllLevels, Levels, testing::ValuesIn(all_levels()), case_name);

}  // namespace
