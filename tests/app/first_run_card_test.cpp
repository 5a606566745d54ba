// The first drive's card: who sees it, what it says, and that it is seen once.
#include "app/first_run_card.h"

#include <gtest/gtest.h>

#include "content/scenes/scenes.h"
#include "tests/engine/store/scratch_dir.h"
#include "tests/support/harness.h"

namespace {

// Checks the decision to show the card, its text and its stored state. The first two tests call
// the card's functions directly with settings, options and input made by hand, so they need no
// game. The last one steps a real game through a harness, then writes a settings file in a scratch
// directory and reads it back.
TEST(FirstRunCard, OnlyAPersonInAWindowSeesItAndOnlyUntilItWasSeen) {
  eng::UserSettings unseen, seen;
  seen.first_run_card = false;
  const struct {
    const char* who;
    bool headless, scripted, autopilot;
    const eng::UserSettings* settings;
    bool wanted;
  } cases[] = {
      {"a player in a window", false, false, false, &unseen, true},
      {"headless", true, false, false, &unseen, false},
      {"a script", false, true, false, &unseen, false},
      {"the autopilot", false, false, true, &unseen, false},
      {"seen before", false, false, false, &seen, false},
      {"no settings", false, false, false, nullptr, false},
  };
  for (const auto& c : cases) {
    // Built anew for each row, so no flag carries over; scripted is no launch option and is passed
    // beside them.
    eng::LaunchOptions launch;
    launch.headless = c.headless;
    launch.autopilot = c.autopilot;
    EXPECT_EQ(app::first_run_card_wanted(launch, c.scripted, c.settings), c.wanted) << c.who;
  }
}

TEST(FirstRunCard, NamesTheBoundControlsAndWhereTheMissionsAre) {
  eng::Input input;
  std::string all;
  for (const std::string& l : app::first_run_card_lines(input)) all += l + "\n";
  EXPECT_EQ(all.find('{'), std::string::npos) << all;
  EXPECT_NE(all.find("Drive into a glowing zone"), std::string::npos) << all;
  for (const char* what : {"drive", "steer", "drift", "reset", "pause"})
    EXPECT_NE(all.find(what), std::string::npos) << what << " in\n" << all;
  // A rebinding shows at once: throttle on I.
  eng::Bindings b = eng::default_bindings();
  b.keys_of(eng::Action::Throttle) = {eng::Key::I, eng::Key::Unknown};
  input.set_bindings(b);
  // Index 1 ties the test to the order of the lines: the throttle's line must stay second.
  const std::string drive = app::first_run_card_lines(input)[1];
  // Searching backwards from position 0 can match only there, so this is a prefix test.
  EXPECT_EQ(drive.rfind("I", 0), 0u) << drive;
}

TEST(FirstRunCard, ShownInPlayOnceAndRememberedInTheSettingsFile) {
  test::Harness h;
  content::add_scenes(h.game());
  h.game().load_scene_now(h.game().scene_index(content::kMenuScene));
  h.step();
  EXPECT_FALSE(app::first_run_card_due(h.game())) << "not in the menu";
  h.game().load_scene_now(h.game().scene_index(content::kGameplayScene));
  // The scene gets one step before the card is asked for, as in the menu above.
  h.step();
  EXPECT_TRUE(app::first_run_card_due(h.game()));

  test::ScratchDir dir;
  eng::UserSettings s;
  s.file = dir.path() / "settings.toml";
  app::first_run_card_seen(s, h.game().log());
  EXPECT_FALSE(s.first_run_card);
  EXPECT_FALSE(eng::load_user_settings(s.file).first_run_card) << "read back from the file";
  // Nothing wrote none.toml, so this reads the default for a missing file.
  EXPECT_TRUE(eng::load_user_settings(dir.path() / "none.toml").first_run_card) << "a new player's default";
}

}  // namespace
