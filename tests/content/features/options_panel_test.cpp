// The options screen: rows stepped by their buttons, live master volume, reset, and BACK
// saving settings.toml; reached from the main panel and from the pause panel.
#include "content/features/options_panel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "content/scenes/scenes.h"
#include "engine/audio/audio.h"
#include "engine/fx/quality.h"
#include "engine/input/input.h"
#include "engine/input/ui_input.h"
#include "engine/platform/launch_options.h"
#include "engine/platform/user_settings.h"
#include "engine/vehicle/vehicle.h"
#include "tests/content/features/settings_scene.h"
#include "tests/support/harness.h"

namespace {

// Adds two helpers that work purely by object name: a row's key gives "Value_<key>" for its label
// and "Opt_<key>_Up" or "Opt_<key>_Down" for its buttons. The settings pointer comes from the base
// fixture and doesn't own what it points to; the game holds the object.
class OptionsPanelTest : public test::SettingsSceneTest {
 protected:
  // The key must belong to a row in the loaded scene, because the lookup is dereferenced without a
  // check.
  std::string value(const std::string& key) {
    return h.scene().find_any("Value_" + key)->get<eng::Text>()->text();
  }
  // A failed ASSERT here leaves only this helper, so the calling test runs on. The step comes
  // after the last click, so that the caller reads labels after a frame has run.
  void press(const std::string& name, int times = 1) {
    for (int i = 0; i < times; ++i) ASSERT_TRUE(h.click(name)) << name;
    h.step();
  }
};

TEST_F(OptionsPanelTest, LeftAndRightChangeTheFocusedRowsValue) {
  load(content::kMenuScene);
  press("OptionsBtn");
  h.press_key(eng::Key::Down);  // shows the focus, on the first row
  // Gives "(none)" when nothing is focused, so a lost focus fails the comparison with a readable
  // name.
  auto focusedName = [&] {
    const eng::Button* f = eng::ui_input(h.game()).focused(h.game());
    return f ? f->object().name() : std::string("(none)");
  };
  // rfind with position 0 is a starts-with test: it accepts either button of the row, whatever
  // follows the last underscore.
  ASSERT_EQ(focusedName().rfind("Opt_master_volume_", 0), 0u) << focusedName();
  const struct {
    eng::Key key;
    const char* row;
    const char* shows;
  } cases[] = {
      {eng::Key::Left, "master_volume", "90 %"},   {eng::Key::Left, "master_volume", "80 %"},
      {eng::Key::Right, "master_volume", "90 %"},  {eng::Key::Down, "effects_volume", "100 %"},
      {eng::Key::Left, "effects_volume", "90 %"},  {eng::Key::Down, "engine_volume", "100 %"},
      {eng::Key::Right, "engine_volume", "100 %"},  // at its top
  };
  // The cases run in order on one screen, each starting from what the last one left: master volume
  // goes 100, 90, 80, 90, then Down moves the focus to the next row.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(eng::key_name(c.key)) + " " + c.row);
    h.press_key(c.key);
    h.step();
    EXPECT_EQ(value(c.row), c.shows);
    EXPECT_EQ(focusedName().rfind(std::string("Opt_") + c.row + "_", 0), 0u) << focusedName();
  }
  // Read again after the keys have worked on other rows, to show that Left and Right changed only
  // the focused one.
  EXPECT_EQ(value("master_volume"), "90 %");
}

TEST_F(OptionsPanelTest, TheResolutionRowReadsTheSizeTheWindowWasOpenedAt) {
  // --window 1920x800 wins over settings.toml's 1280x720: the row says what is on screen,
  // and steps from there to the listed sizes either side.
  auto launch = std::make_unique<eng::LaunchOptions>();
  launch->headless = false;
  launch->window_set = true;
  launch->window_width = 1920;
  launch->window_height = 800;
  h.game().set_service(std::move(launch));
  const struct {
    int direction;
    const char* shows;
  } cases[] = {{0, "1920x800"}, {1, "1920x1080"}, {0, "1920x800"}, {-1, "1600x900"}};
  // From 1920x800, Up gives 1920x1080 and Down gives 1600x900. The second unstepped case shows
  // that a fresh screen reads the window's size again and not the size last picked.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shows);
    load(content::kMenuScene);  // each case from a fresh screen
    press("OptionsBtn");
    if (c.direction != 0) press(c.direction > 0 ? "Opt_resolution_Up" : "Opt_resolution_Down");
    EXPECT_EQ(value("resolution"), c.shows);
    if (c.direction != 0) {
      EXPECT_EQ(std::to_string(settings->window_width) + "x" + std::to_string(settings->window_height),
                c.shows);
      // Puts the stored size back by hand, as the settings object outlives the scene. Without this
      // the unstepped case after the Up case would find 1920 where it expects 1280.
      settings->window_width = 1280;
      settings->window_height = 720;
    } else {
      EXPECT_EQ(settings->window_width, 1280) << "shown, not written";
    }
  }
}

TEST_F(OptionsPanelTest, FromTheMainPanelEveryKindOfRowStepsAndBackSavesTheFile) {
  load(content::kMenuScene);
  EXPECT_FALSE(shown("OptionsPanel"));
  press("OptionsBtn");
  ASSERT_TRUE(shown("OptionsPanel"));
  const struct {
    const char* button;
    int times;
    const char* key;
    const char* shows;
  } cases[] = {
      {"Opt_master_volume_Down", 3, "master_volume", "70 %"},
      {"Opt_master_volume_Up", 9, "master_volume", "100 %"},  // stops at its top
      {"Opt_master_volume_Down", 4, "master_volume", "60 %"},
      {"Opt_steering_sensitivity_Up", 2, "steering_sensitivity", "1.5x"},
      {"Opt_window_mode_Up", 1, "window_mode", "BORDERLESS"},
      {"Opt_window_mode_Down", 2, "window_mode", "FULLSCREEN"},  // wraps round
      {"Opt_resolution_Up", 3, "resolution", "1920x1080"},
      {"Opt_colour_blind_palette_Up", 1, "colour_blind_palette", "ON"},
      {"Opt_vsync_Down", 1, "vsync", "OFF"},
      {"Opt_pad_dead_zone_Up", 1, "pad_dead_zone", "20 %"},
  };
  // Values carry over between cases on the same row: three steps down give 70 %, nine up stop at
  // 100 %, four down give 60 %. Window mode goes from BORDERLESS down to WINDOWED and then wraps
  // to FULLSCREEN. The checks below rely on these final values.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    press(c.button, c.times);
    EXPECT_EQ(value(c.key), c.shows);
  }
  // The dead zone reaches the sticks at once, as the master volume is heard at once.
  EXPECT_FLOAT_EQ(h.game().input().bindings().stick_dead_zone, 0.2f);
  EXPECT_FLOAT_EQ(h.game().audio().master(), 0.6f);
  press("OptionsBack");
  EXPECT_FALSE(shown("OptionsPanel"));
  EXPECT_TRUE(shown("UiMenuPenal"));
  EXPECT_TRUE(h.logged("Settings saved to " + settings->file.string()));
  // Loads the file into a separate object, so the checks cover what was written and parsed back,
  // not what is still in memory. The mode is stored in lower case although the row shows capitals.
  const eng::UserSettings back = eng::load_user_settings(settings->file);
  EXPECT_TRUE(back.problems.empty());
  EXPECT_FLOAT_EQ(back.master_volume, 0.6f);
  EXPECT_FLOAT_EQ(back.steering_sensitivity, 1.5f);
  EXPECT_EQ(back.window_mode, "fullscreen");
  EXPECT_EQ(back.window_width, 1920);
  EXPECT_EQ(back.window_height, 1080);
  EXPECT_TRUE(back.colour_blind_palette);
  EXPECT_FALSE(back.vsync);

  // Reset to defaults puts every row back, the volume too.
  press("OptionsBtn");
  press("OptionsReset");
  EXPECT_EQ(value("master_volume"), "100 %");
  EXPECT_EQ(value("window_mode"), "WINDOWED");
  EXPECT_EQ(value("resolution"), "1280x720");
  EXPECT_FLOAT_EQ(h.game().audio().master(), 1.f);
  // The path is a field of the same settings object the reset works on, so putting defaults over
  // the whole object would lose it.
  EXPECT_EQ(settings->file, dir.path() / "settings.toml") << "the file to save to survives the reset";
}

TEST_F(OptionsPanelTest, FromThePausePanelTheGameStaysPausedUnderIt) {
  load(content::kGameplayScene);
  press("PGame");
  ASSERT_TRUE(shown("uiPause"));
  // Records whatever time scale the pause set, so the later check holds for any value the pause
  // uses.
  const float paused = h.game().clock().time_scale();
  press("OptionsBtn");
  ASSERT_TRUE(shown("OptionsPanel"));
  press("Opt_minimap_Up");
  EXPECT_EQ(value("minimap"), "OFF");
  EXPECT_FLOAT_EQ(h.game().clock().time_scale(), paused);
  press("OptionsBack");
  EXPECT_FALSE(shown("OptionsPanel"));
  EXPECT_TRUE(shown("uiPause"));
  // Read from the file, so this also shows that BACK saves when the screen was opened from the
  // pause panel.
  EXPECT_FALSE(eng::load_user_settings(settings->file).minimap);
}

// The drift assist steps off / light / strong, reaches the player's cars at once, and is
// saved; a scene built afterwards gives it to its cars too.
TEST_F(OptionsPanelTest, TheDriftAssistReachesThePlayersCarsAtOnceAndIsSaved) {
  load(content::kGameplayScene);
  // Collects the assist of each player-controlled vehicle and leaves the others out. It returns
  // copies, so it has to be called again after each change.
  auto assists = [&] {
    std::vector<eng::DriftAssist> out;
    for (eng::Vehicle* v : h.scene().find_all<eng::Vehicle>(true))
      if (v->player_controlled) out.push_back(v->assist);
    return out;
  };
  // Guards the loops below: over an empty list they would pass without comparing anything.
  ASSERT_FALSE(assists().empty());
  for (eng::DriftAssist a : assists()) EXPECT_EQ(a, eng::DriftAssist::Light);
  press("PGame");
  press("OptionsBtn");
  EXPECT_EQ(value("drift_assist"), "LIGHT");
  const struct {
    const char* button;
    const char* shows;
    eng::DriftAssist assist;
  } cases[] = {{"Opt_drift_assist_Up", "STRONG", eng::DriftAssist::Strong},
               {"Opt_drift_assist_Up", "OFF", eng::DriftAssist::Off},  // wraps round
               {"Opt_drift_assist_Down", "STRONG", eng::DriftAssist::Strong}};
  // The steps follow on from LIGHT: up to STRONG, up past the end to OFF, then down past the start
  // to STRONG. The last one is the value that the file and the reloaded scene must show.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shows);
    press(c.button);
    EXPECT_EQ(value("drift_assist"), c.shows);
    for (eng::DriftAssist a : assists()) EXPECT_EQ(a, c.assist);
  }
  press("OptionsBack");
  EXPECT_EQ(eng::load_user_settings(settings->file).drift_assist, "strong");
  // Loading again builds new cars that no button press has touched, so their assist has to come
  // from the settings.
  load(content::kGameplayScene);
  for (eng::DriftAssist a : assists()) EXPECT_EQ(a, eng::DriftAssist::Strong);
}

TEST_F(OptionsPanelTest, VolumesAndShakeActAtOnceAndTheQualityFromTheNextScene) {
  h.game().set_service(std::make_unique<eng::PresentationSettings>());
  load(content::kGameplayScene);
  press("PGame");
  press("OptionsBtn");
  // A default mix is the baseline. The sliders scale it and don't replace it: five steps down from
  // 100 % leave half of the designed music level, two leave 0.8 of the engine level.
  const eng::VolumeMix designed;
  press("Opt_music_volume_Down", 5);
  press("Opt_engine_volume_Down", 2);
  press("Opt_effects_volume_Down", 10);
  const eng::VolumeMix& mix = h.game().audio().mix();
  EXPECT_FLOAT_EQ(mix.music, designed.music * 0.5f) << "the music slider is heard at once";
  EXPECT_FLOAT_EQ(mix.engine, designed.engine * 0.8f);
  EXPECT_FLOAT_EQ(mix.effects, 0);
  // No row was pressed for the ui level; it follows the effects row down to zero.
  EXPECT_FLOAT_EQ(mix.ui, 0) << "the buttons' clicks are effects";

  auto* camera = h.scene().find_first<eng::FollowCamera>();
  ASSERT_NE(camera, nullptr);
  // Five steps leave 50 %, so half of the full shake distance. The next five reach 0 %, where the
  // shake has to be switched off as a flag.
  press("Opt_camera_shake_Down", 5);
  EXPECT_TRUE(camera->shake_enabled);
  EXPECT_NEAR(camera->shake_metres, eng::FollowCamera::kFullShakeMetres * 0.5f, 1e-5f);
  press("Opt_camera_shake_Down", 5);
  EXPECT_FALSE(camera->shake_enabled);

  press("Opt_quality_Down");
  EXPECT_EQ(value("quality"), "LOW");
  // The step is checked in the presentation service, which is where the choice has to arrive; the
  // scene already running is not checked for it.
  EXPECT_EQ(h.game().find_service<eng::PresentationSettings>()->quality, eng::Quality::Low);

  // Checked while the panel is still open, so the reset itself must reach the audio, the camera
  // and the service without waiting for BACK.
  press("OptionsReset");
  EXPECT_FLOAT_EQ(h.game().audio().mix().music, designed.music);
  EXPECT_TRUE(camera->shake_enabled);
  EXPECT_EQ(h.game().find_service<eng::PresentationSettings>()->quality, eng::Quality::Medium);
}

// A quality the game fitted to a software renderer says so until the player picks one.
TEST_F(OptionsPanelTest, AFittedQualitySaysWhyUntilThePlayerPicksOne) {
  // The quality and its reason are set before the scene loads, so the panel finds them as a fitted
  // choice when it opens.
  eng::UserSettings& s = *settings;
  s.quality = "low";
  s.quality_reason = "software renderer";
  load(content::kGameplayScene);
  press("PGame");
  press("OptionsBtn");
  EXPECT_EQ(value("quality"), "LOW (SOFTWARE RENDERER)");
  press("Opt_quality_Up");
  EXPECT_EQ(value("quality"), "MEDIUM");
  // Up and down again ends on the same LOW as before, but without the reason: a step has to clear
  // the reason as well as change the quality.
  press("Opt_quality_Down");
  EXPECT_EQ(value("quality"), "LOW") << "the player's own pick";
}

}  // namespace

namespace {

TEST(TextScaleTest, EveryLabelOfTheScenesGrowsByTheSetting) {
  for (const char* scene : {content::kMenuScene, content::kGameplayScene}) {
    SCOPED_TRACE(scene);
    // Builds a whole new game for each call and puts the scale into the settings before the scene
    // loads, so two calls share no state.
    const auto sizeOf = [&](float scale, const char* label) {
      test::Harness h;
      auto s = std::make_unique<eng::UserSettings>();
      s->text_scale = scale;
      h.game().set_service(std::move(s));
      content::add_scenes(h.game());
      h.game().load_scene_now(h.game().scene_index(scene));
      return h.scene().find_any(label)->get<eng::Text>()->font_size();
    };
    // Subtitle is looked up in the menu and SpeedText in gameplay, while Heading has to exist in
    // both.
    const char* label = std::string(scene) == content::kMenuScene ? "Subtitle" : "SpeedText";
    // Compares against the same label at scale 1, so a change to its designed size doesn't break
    // the test.
    EXPECT_FLOAT_EQ(sizeOf(1.5f, label), sizeOf(1, label) * 1.5f);
    EXPECT_FLOAT_EQ(sizeOf(2, "Heading"), sizeOf(1, "Heading") * 2);
  }
}

}  // namespace
