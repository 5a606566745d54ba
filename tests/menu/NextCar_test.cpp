/*
 * Runs a two-scene game with a four-car switcher, a follow camera and the splash in scene 0, and
 * checks the car on show against the stored PlayerCar value. Each test writes that key before
 * startBoot, because the switcher reads it as the scene comes up. NextCarFun changes the key and
 * the scene is rebuilt within the next frame, so tests look objects up by name again through the
 * helpers instead of holding references across a step.
 */
#include "menu/NextCar.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/game.h"
#include "engine/store/store.h"
#include "menu/Preloading_Screen.h"
#include "stored_keys/StoredKeys.h"
#include "tests/support/harness.h"

namespace {

constexpr int kSwitcherCars = 4;

// The switcher in the boot scene beside the splash, as the build reloads index 0.
class NextCarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.game().add_scene("Boot", [this](eng::Scene& s) {
      ++bootBuilds;
      s.create("Splash").add<Preloading_Screen>();
      auto& camera = s.create("Camera").add<eng::FollowCamera>();
      auto& switcher = s.create("Switcher").add<NextCar>();
      for (int c = 0; c < kSwitcherCars; ++c) switcher.Cars.push_back(s.create("Car" + std::to_string(c)));
      switcher.FollowCam = camera;
    });
    // Added second, so Boot keeps index 0, which startBoot loads.
    h.game().add_scene("Menu_scene", [](eng::Scene& s) { s.create("Menu"); });
  }
  void startBoot() {
    h.game().load_scene_now(0);
    h.step();
  }
  NextCar& switcher() { return *h.scene().find_any("Switcher")->get<NextCar>(); }
  eng::FollowCamera& camera() { return *h.scene().find_any("Camera")->get<eng::FollowCamera>(); }
  // Gives -1 when no car is active; with two active it records a failure and returns the higher
  // index.
  int shownCar() {
    int found = -1;
    for (int c = 0; c < kSwitcherCars; ++c)
      if (h.scene().find_any("Car" + std::to_string(c))->active_self()) {
        EXPECT_EQ(found, -1) << "two vehicles on show";
        found = c;
      }
    return found;
  }

  test::Harness h;
  int bootBuilds = 0;
};

TEST_F(NextCarTest, CreationShowsTheStoredVehicleUnderTheCamera) {
  h.store().set(keys::PlayerCar, 2);
  startBoot();
  EXPECT_EQ(shownCar(), 2);
  EXPECT_EQ(switcher().PlayerCar.get(), h.scene().find_any("Car2"));
  EXPECT_EQ(camera().target.get(), h.scene().find_any("Car2"));
}

TEST_F(NextCarTest, NextCarFunCyclesThroughFourAndReloadsTheBootScene) {
  // Within 0 to 3 the value steps by one and 3 wraps to 0. Anything above also goes to 0, while a
  // negative just gains one, so -3 is stored as -2.
  const std::pair<int, int> cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 0}, {57, 0}, {-3, -2}};
  for (auto [stored, next] : cases) {
    SCOPED_TRACE(stored);
    h.store().set(keys::PlayerCar, stored);
    startBoot();
    // Read after startBoot, as the counter runs on across the cases and startBoot itself adds a
    // build.
    const int builds = bootBuilds;
    switcher().NextCarFun();
    EXPECT_EQ(h.store().get(keys::PlayerCar), next);
    h.step();
    EXPECT_EQ(bootBuilds, builds + 1);
    EXPECT_EQ(h.scene().name(), "Boot");
  }
}

TEST_F(NextCarTest, TheReloadedBootSceneShowsTheNextVehicleAndTheMenuFiveSecondsLater) {
  h.store().set(keys::PlayerCar, 3);
  startBoot();
  switcher().NextCarFun();
  h.step();
  EXPECT_EQ(shownCar(), 0);
  const double reloaded = h.game().clock().real_time();
  ASSERT_TRUE(h.run_until([&] { return h.scene().name() == "Menu_scene"; }, 10));
  EXPECT_NEAR(h.game().clock().real_time() - reloaded, 5.0, 3 * h.step_seconds());
}

TEST_F(NextCarTest, AStoredVehicleOutsideTheSwitcherShowsVehicleZeroAndIsKept) {
  for (int stored : {-1, kSwitcherCars, 40}) {
    SCOPED_TRACE(stored);
    h.store().set(keys::PlayerCar, stored);
    // Drops the previous case's line, since the whole log is compared below.
    h.clear_logs();
    startBoot();
    EXPECT_EQ(shownCar(), 0);
    EXPECT_EQ(camera().target.get(), h.scene().find_any("Car0"));
    EXPECT_EQ(h.logs(), std::vector<std::string>{"Stored PlayerCar " + std::to_string(stored) +
                                                 " is not a switcher vehicle; showing vehicle 0"});
    EXPECT_EQ(h.store().get(keys::PlayerCar), stored);
  }
}

}  // namespace
