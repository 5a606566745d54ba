// The whole road of a mission, headless, with the autopilot: boot, menu, garage, gameplay,
// a zone, the countdown, every checkpoint, the reward.
#include <gtest/gtest.h>

#include "content/bot/autopilot.h"
#include "content/scenes/scenes.h"
#include "engine/audio/audio.h"
#include "engine/input/ui_input.h"
#include "engine/store/store.h"
#include "game/GameController.h"
#include "stored_keys/StoredKeys.h"
#include "tests/support/harness.h"

namespace {

TEST(EndToEnd, AutopilotPlaysAFreshInstallFromBootToTheFirstReward) {
  test::Harness h({.seed = 3, .label_meshes = false});
  content::add_scenes(h.game());
  h.game().load_scene_now(0);
  EXPECT_EQ(h.scene().name(), content::kBootScene);
  auto& pilot = h.scene().create("Autopilot");
  pilot.keep_across_loads();
  auto& ap = pilot.add<content::Autopilot>();

  ASSERT_TRUE(h.run_until([&] { return h.scene().name() == content::kMenuScene; }, 7))
      << "no menu after the splash";
  ASSERT_TRUE(h.run_until([&] { return h.scene().name() == content::kGameplayScene; }, 20))
      << "the garage never handed over";
  EXPECT_EQ(h.store().get(keys::SelectedCar), 0);
  EXPECT_EQ(h.store().get(keys::Car(0)), 1);

  auto* gc = h.scene().find_first<GameController>();
  ASSERT_NE(gc, nullptr);
  ASSERT_TRUE(h.run_until([&] { return gc->MissionType != 0; }, 120)) << "never reached a mission zone";
  ASSERT_TRUE(h.run_until([&] { return h.logged("START"); }, 30)) << "the countdown never ended";
  ASSERT_TRUE(h.run_until([&] { return ap.completed() > 0 || ap.failed() > 0; }, 200))
      << "the mission never ended";
  EXPECT_EQ(ap.completed(), 1);
  EXPECT_EQ(ap.failed(), 0);
  h.run_seconds(1.5);  // the reward labels count up to their values
  // Level 0 pays 230 + 89 coins plus the drift points of the visit (and 800 for each coin
  // offer that ran out on the way); the total shown is what the completion paid.
  const int driftPoints = std::stoi(gc->CheckpointRewardText->text());
  EXPECT_EQ(gc->TotalText->text(), std::to_string(319 + driftPoints));
  const int coins = h.store().get(keys::TotalCoins);
  EXPECT_GE(coins, 319);
  EXPECT_EQ((coins - 319 - driftPoints) % 800, 0);
}

}  // namespace

namespace {

TEST(EndToEnd, PauseThenMenuReturnsToTheMenuSceneWithoutTheSplash) {
  test::Harness h;
  h.store().set(keys::Sound, 1);  // the menu's sound switch is muted
  content::add_scenes(h.game());
  h.game().load_scene_now(h.game().scene_index(content::kGameplayScene));
  h.step(5);
  ASSERT_TRUE(h.click("PGame"));
  EXPECT_FLOAT_EQ(h.game().clock().time_scale(), 0.0001f);
  EXPECT_FLOAT_EQ(h.game().audio().volume(), 0.f);
  ASSERT_TRUE(h.click("Home"));
  h.step();
  EXPECT_EQ(h.scene().name(), content::kMenuScene);
  h.step(2);
  EXPECT_FLOAT_EQ(h.game().clock().time_scale(), 1.f);
  // Muted stays muted: the menu applies its switch, and Home did not force full volume.
  EXPECT_FLOAT_EQ(h.game().audio().volume(), 0.f);
  EXPECT_NE(h.scene().find("PlayBtn"), nullptr);
}

}  // namespace

namespace {

// Escape pauses free roam, then presses RESUME in the pause panel; the pad's Start pauses too.
TEST(EndToEnd, EscapePausesAndResumesPlay) {
  test::Harness h;
  content::add_scenes(h.game());
  h.game().load_scene_now(h.game().scene_index(content::kGameplayScene));
  h.step(5);
  auto* gc = h.scene().find_first<GameController>();
  ASSERT_NE(gc, nullptr);
  const struct {
    bool start_button;  // the pad's Start instead of Escape
    float time_scale;   // after the press
    bool paused_panel;
  } steps[] = {{false, 0.0001f, true}, {false, 1.f, false}, {true, 0.0001f, true}, {false, 1.f, false}};
  for (const auto& s : steps) {
    if (s.start_button) {
      h.input().add_command({eng::UiCommand::Pause});
      eng::ui_input(h.game()).read(h.game());
      h.step();
    } else {
      h.press_key(eng::Key::Escape);
    }
    h.step();
    EXPECT_FLOAT_EQ(h.game().clock().time_scale(), s.time_scale);
    EXPECT_EQ(gc->uiPause && gc->uiPause->active_in_hierarchy(), s.paused_panel);
  }
}

}  // namespace
