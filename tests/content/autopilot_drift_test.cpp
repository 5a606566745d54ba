// The autopilot drifts as a player out for points would: in free roam it slides through the
// corners on the asphalt at speed, the drifts bank points that reach the stored "TotalScores",
// and it still gets on with its missions.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/autopilot.h"
#include "content/course_driver.h"
#include "content/scenes.h"
#include "drift/DriftFeed.h"
#include "drift/DriftManager.h"
#include "engine/store/store.h"
#include "engine/vehicle/vehicle.h"
#include "game/GameController.h"
#include "keys/StoredKeys.h"
#include "tests/support/harness.h"

namespace {

TEST(AutopilotDrift, SlidesThroughCornersOnTheRoadAndBanksPoints) {
  test::Harness h({.seed = 5, .label_meshes = false});
  content::add_scenes(h.game());
  h.game().load_scene_now(h.game().scene_index(content::kGameplayScene));
  auto& pilot = h.scene().create("Autopilot").add<content::Autopilot>();
  auto* gc = h.scene().find_first<GameController>();
  auto* manager = h.scene().find_first<DriftManager>();
  ASSERT_NE(gc, nullptr);
  ASSERT_NE(manager, nullptr);
  double scoredSlide = 0;  // seconds sliding on the road above 30 km/h while a drift scores
  float banked = 0;
  std::int32_t stored = 0;
  int drifts = 0;
  h.run_until(
      [&] {
        eng::Object* car = gc->PlayerVehicle();
        const auto* feed = car ? car->get<DriftFeed>() : nullptr;
        // At speed: a car turning donuts where it stands slides too, and gets nowhere.
        const auto* vehicle = car ? car->get<eng::Vehicle>() : nullptr;
        if (feed && feed->sliding() && manager->onRoad() && manager->isDrifting && vehicle &&
            vehicle->speed_kmh() > 30)
          scoredSlide += h.step_seconds();
        if (const auto* driver = car ? car->get<content::CourseDriver>() : nullptr)
          drifts = std::max(drifts, driver->drifts());
        banked = std::max(banked, manager->totalDriftScore);
        stored = std::max(stored, h.store().get(keys::TotalScores));
        return false;
      },
      180);
  std::printf(
      "autopilot: %.1f s of scored slide, %.0f points banked, %d stored, %d drifts on the last path\n",
      scoredSlide, banked, stored, drifts);
  EXPECT_GE(scoredSlide, 5.0) << "the autopilot hardly slid on the road";
  EXPECT_GE(pilot.completed(), 1) << "sliding kept the autopilot from its missions";
  EXPECT_GT(banked, 0) << "no drift banked its points";
  EXPECT_GT(stored, 0) << "no banked point reached the stored total";
}

}  // namespace
