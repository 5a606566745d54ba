/*
 * Tests that the splash leads from the boot scene to the menu once, either after five real seconds
 * or as soon as LoadNextScene is called. The count of menu builds shows both that the menu came
 * and that it did not come twice.
 */
#include "menu/Preloading_Screen.h"

#include <gtest/gtest.h>

#include "engine/core/game.h"
#include "tests/support/harness.h"

namespace {

// Boot at 0 with the splash, a bare menu at 1.
class SplashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.game().add_scene("Boot", [](eng::Scene& s) { s.create("Splash").add<Preloading_Screen>(); });
    h.game().add_scene("Menu_scene", [this](eng::Scene& s) {
      ++menuBuilds;
      s.create("Menu");
    });
  }
  std::string sceneName() { return h.game().scene().name(); }

  test::Harness h;
  int menuBuilds = 0;
};

TEST_F(SplashTest, LastsFiveRealSecondsEvenWhenThePreviousSceneLeftTimeStopped) {
  // An ad break that was interrupted by a reload leaves the time scale at 0.
  h.game().clock().set_time_scale(0);
  h.game().load_scene_now(0);
  h.step();
  EXPECT_FLOAT_EQ(h.game().clock().time_scale(), 1.f);
  const double started = h.game().clock().real_time();

  ASSERT_TRUE(h.run_until([&] { return menuBuilds > 0; }, 10));
  const double waited = h.game().clock().real_time() - started;
  // The lower bound forgives only rounding; the upper one allows two frames, because the change is
  // noticed only after a whole frame.
  EXPECT_GE(waited, 5.0 - 1e-6);
  EXPECT_LE(waited, 5.0 + 2 * h.step_seconds());
  EXPECT_EQ(sceneName(), "Menu_scene");
  EXPECT_EQ(menuBuilds, 1);
}

TEST_F(SplashTest, LoadNextSceneCanBeCalledEarlyAndThePendingCallDiesWithTheBootScene) {
  h.game().load_scene_now(0);
  h.step();
  h.game().scene().find("Splash")->get<Preloading_Screen>()->LoadNextScene();
  h.step();
  EXPECT_EQ(sceneName(), "Menu_scene");
  // Six seconds outlast the five second wait, so a call that was still pending would have come due
  // by now.
  h.run_seconds(6);
  EXPECT_EQ(menuBuilds, 1);
}

}  // namespace
