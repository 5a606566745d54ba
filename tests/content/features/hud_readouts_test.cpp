// The gameplay readouts: the speedometer, the drift cues and the mission timer's warning.
#include "content/features/hud_readouts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "content/scenes/scenes.h"
#include "drift/DriftCollision.h"
#include "drift/DriftManager.h"
#include "engine/physics/physics.h"
#include "engine/vehicle/vehicle.h"
#include "game/GameController.h"
#include "tests/support/harness.h"

namespace {

class HudReadoutsTest : public ::testing::Test {
 protected:
  test::Harness h;
  GameController* gc = nullptr;
  DriftManager* drift = nullptr;
  content::HudReadouts* r = nullptr;

  void SetUp() override {
    content::add_scenes(h.game());
    h.game().load_scene_now(h.game().scene_index(content::kGameplayScene));
    gc = h.scene().find_first<GameController>();
    drift = h.scene().find_first<DriftManager>();
    r = h.scene().find_first<content::HudReadouts>();
    ASSERT_TRUE(gc && drift && r);
    h.step(5);
  }
  eng::Object& any(const std::string& name) { return *h.scene().find_any(name); }
};

TEST_F(HudReadoutsTest, TheSpeedometerReadsTheCarsSpeedInKmh) {
  // Parked (still settling on its springs).
  EXPECT_LE(std::stoi(any("SpeedText").get<eng::Text>()->text()), 2);
  h.play_script("0 hold W\n");
  h.run_seconds(3);
  const float kmh = gc->PlayerVehicle()->get<eng::Vehicle>()->speed_kmh();
  ASSERT_GT(kmh, 20);
  h.step();
  const int shown = std::stoi(any("SpeedText").get<eng::Text>()->text());
  EXPECT_NEAR(shown, gc->PlayerVehicle()->get<eng::Vehicle>()->speed_kmh(), 1.5f);
  // Hidden with the driving controls, under a panel.
  ASSERT_TRUE(h.click("PGame"));
  h.step();
  EXPECT_FALSE(any("Speedometer").active_self());
}

TEST_F(HudReadoutsTest, AWallWipeAndABankEachShowTheirCueForAMoment) {
  eng::Object* car = gc->PlayerVehicle();
  auto& wall = h.scene().create("TestWall");
  wall.set_tag("Wall");
  auto& wallCollider = wall.add<eng::Collider>();
  // No points yet: a wall costs nothing, so nothing is said.
  car->get<DriftCollision>()->on_collision_enter({.other = &wallCollider});
  h.step();
  EXPECT_EQ(r->cue(), "");

  drift->driftScore = 120;
  h.step();
  car->get<DriftCollision>()->on_collision_enter({.other = &wallCollider});
  h.step();
  EXPECT_EQ(r->cue(), "DRIFT LOST - WALL");
  EXPECT_TRUE(any("DriftCue").active_self());
  h.run_seconds(content::kDriftCueSeconds + 0.1);
  EXPECT_EQ(r->cue(), "");
  EXPECT_FALSE(any("DriftCue").active_self());

  // A drift with points ends and its points join the banked total.
  drift->driftScore = 80;
  h.step();
  drift->totalDriftScore += 240;
  drift->driftScore = 0;
  h.step();
  EXPECT_EQ(r->cue(), "+240 DRIFT BANKED");
}

TEST_F(HudReadoutsTest, TheTimerTurnsRedAndBeatsInItsLastFiveSeconds) {
  gc->MissionType = 1;
  gc->StartMissionClick();
  ASSERT_TRUE(h.run_until([&] { return gc->isRunning; }, 12));
  const eng::Text& timer = *gc->TimerText;
  const struct {
    float left;
    bool red;
  } cases[] = {{20, false}, {5.5f, false}, {4.9f, true}, {0.6f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    gc->timerTime = c.left;
    h.step();
    EXPECT_EQ(timer.color().g < 0.5f, c.red);
    if (!c.red) {
      EXPECT_FLOAT_EQ(timer.transform().local_scale().x, 1.f);
    }
  }
  // Within the last seconds the label's size changes over each second as well.
  float lo = 10, hi = 0;
  for (int i = 0; i < 60; ++i) {
    gc->timerTime = 4.5f - static_cast<float>(i) / 60.f;
    h.step();
    lo = std::min(lo, timer.transform().local_scale().x);
    hi = std::max(hi, timer.transform().local_scale().x);
  }
  EXPECT_GT(hi - lo, 0.1f);
}

}  // namespace
