/*
 * Clicks a button carrying Button_Sound through the harness and counts plays of the clip held by a
 * separate object, also named Button_Sound. The fixture's make loads the scene with or without
 * that object, so it has to run before any click.
 */
#include "effects/Button_Sound.h"

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/ui/widgets.h"
#include "tests/support/harness.h"

namespace {

class ButtonSoundTest : public ::testing::Test {
 protected:
  void make(bool withSoundObject) {
    h.load([&](eng::Scene& s) {
      if (withSoundObject) {
        soundObject = &s.create("Button_Sound");
        soundObject->add<eng::AudioSource>().clip = "press";
      }
      test::ui_button(test::ui_canvas(s), "PlayButton", {640, 360}).object().add<Button_Sound>();
    });
  }
  test::Harness h;
  // Set only by make(true); after make(false) alone it stays null and must not be dereferenced.
  eng::Object* soundObject = nullptr;
};

TEST_F(ButtonSoundTest, EveryPressPlaysTheSharedPressSound) {
  make(true);
  ASSERT_TRUE(h.click("PlayButton"));
  ASSERT_TRUE(h.click("PlayButton"));
  EXPECT_EQ(h.count_plays("press"), 2u);  // on pointer down only, not again on release
  EXPECT_EQ(h.plays().back().object, "Button_Sound");
}

TEST_F(ButtonSoundTest, NoActiveSoundObjectMeansSilence) {
  make(false);
  EXPECT_TRUE(h.click("PlayButton"));
  EXPECT_TRUE(h.plays().empty());

  // Loads a second scene and points soundObject at its sound object.
  make(true);
  soundObject->set_active(false);  // looked up afresh, and inactive objects are not found
  EXPECT_TRUE(h.click("PlayButton"));
  EXPECT_TRUE(h.plays().empty());
  soundObject->set_active(true);
  EXPECT_TRUE(h.click("PlayButton"));
  EXPECT_EQ(h.count_plays("press"), 1u);
}

}  // namespace
