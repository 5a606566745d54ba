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
    // A mouse click on open ground, as the window's device reports it; then the harness's
    // own input step (keys, the UI's hit test).
    h.game().poll_input = [this, harnessInput = h.game().poll_input](eng::Game& g) {
      if (pressNext) {
        g.input().add_pointer_action({eng::PointerAction::Kind::Down, {640, 300}});
        g.input().add_pointer_action({eng::PointerAction::Kind::Up, {640, 300}});
      }
      pressNext = false;
      harnessInput(g);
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

TEST_F(TouchVisibilityTest, KeysThatPressButtonsLeaveThemHidden) {
  open(false);
  // Pause and resume by P, by Escape, the map by M, a button pressed with Enter: each taps
  // a control, none is the mouse.
  const eng::Key keys[] = {eng::Key::P, eng::Key::P,      eng::Key::Escape, eng::Key::Escape, eng::Key::M,
                           eng::Key::M, eng::Key::Escape, eng::Key::Return, eng::Key::Escape};
  for (eng::Key k : keys) {
    h.press_key(k);
    h.step(2);
    EXPECT_FALSE(touchShown()) << eng::key_name(k);
  }
  EXPECT_TRUE(h.logged("paused"));
  pressNext = true;
  h.step();
  EXPECT_TRUE(touchShown()) << "a real press still shows them";
}

TEST_F(TouchVisibilityTest, HeadlessTheyStartShownAsThePhoneLayoutHasThem) {
  open(true);
  EXPECT_TRUE(touchShown());
}

}  // namespace
