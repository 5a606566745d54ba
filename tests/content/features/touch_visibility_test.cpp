// The drive buttons on a desktop: out of the way of keys and pads, back on a touch or click.
#include "content/features/touch_visibility.h"

#include <gtest/gtest.h>

#include "content/scenes/scenes.h"
#include "engine/input/input.h"
#include "engine/platform/launch_options.h"
#include "tests/support/harness.h"

namespace {

class TouchVisibilityTest : public ::testing::Test {
 protected:
  test::Harness h;
  bool pressNext = false;

  void open(bool headless) {
    auto opt = std::make_unique<eng::LaunchOptions>();
    opt->headless = headless;
    h.game().set_service(std::move(opt));
    h.game().poll_input = [this](eng::Game& g) {
      if (pressNext) g.input().add_pointer({{640, 300}, true});
      pressNext = false;
    };
    content::add_scenes(h.game());
    h.game().load_scene_now(h.game().scene_index(content::kGameplayScene));
    h.step(3);
  }
  bool touchShown() { return h.scene().find_any("TouchControls")->active_self(); }
};

TEST_F(TouchVisibilityTest, ADesktopWindowShowsThemOnlyAfterAPressAndHidesThemForKeysAndPads) {
  open(false);
  EXPECT_FALSE(touchShown());
  EXPECT_TRUE(h.scene().find_any("PGame")->active_in_hierarchy()) << "the pause button stays";
  pressNext = true;
  h.step();
  EXPECT_TRUE(touchShown());
  h.input().press(eng::Key::W);
  h.step();
  EXPECT_FALSE(touchShown());
  h.input().release(eng::Key::W);
  pressNext = true;
  h.step();
  ASSERT_TRUE(touchShown());
  // A resting stick's noise leaves them; a pad that steers hides them.
  h.input().set_analog({.steer = 0.1f});
  h.step();
  EXPECT_TRUE(touchShown());
  h.input().set_analog({.steer = -0.8f});
  h.step();
  EXPECT_FALSE(touchShown());
}

TEST_F(TouchVisibilityTest, HeadlessTheyStartShownAsThePhoneLayoutHasThem) {
  open(true);
  EXPECT_TRUE(touchShown());
}

}  // namespace
