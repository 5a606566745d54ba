// The controls screen: rebinding by pressing the new key or pad control, Escape cancelling,
// conflicts shown on both rows, reset, saving with the options; and the prompts that name
// the controls of the device used last.
#include "content/features/controls_panel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "content/scenes/scenes.h"
#include "engine/input/input.h"
#include "engine/input/ui_input.h"
#include "engine/platform/user_settings.h"
#include "tests/content/features/settings_scene.h"
#include "tests/support/harness.h"

namespace {

class ControlsPanelTest : public test::SettingsSceneTest {
 protected:
  std::string text(const std::string& name) {
    eng::Object* o = h.scene().find_any(name);
    if (!o) return "<no " + name + ">";
    if (auto* t = o->get<eng::Text>()) return t->text();
    eng::Object* caption = o->transform().find_child("Caption");
    return caption ? caption->get<eng::Text>()->text() : "<no text>";
  }
  void press(const std::string& name) {
    ASSERT_TRUE(h.click(name)) << name;
    h.step();
  }
  eng::Input& input() { return h.game().input(); }
  float throttle_with(eng::Key key) {
    input().press(key);
    const float t = input().drive().throttle;
    input().release(key);
    return t;
  }
};

TEST_F(ControlsPanelTest, ChoosingARowBindsTheNextKeyAndConflictsShowOnBothRows) {
  load(content::kMenuScene);
  press("OptionsBtn");
  press("OptionsControls");
  ASSERT_TRUE(shown("ControlsPanel"));
  EXPECT_EQ(text("Bind_throttle_Key"), "W");
  EXPECT_EQ(text("Bind_throttle_Alt"), "UP");
  EXPECT_EQ(text("Bind_throttle_Pad"), "RT");
  EXPECT_EQ(text("Conflict_throttle"), "");

  // Chosen by a mouse click whose press and release fall in one frame: the press that
  // chose the row must not count as a press elsewhere that gives up on the wait.
  const eng::Button* bind = h.scene().find_any("Bind_throttle_Key")->get<eng::Button>();
  const eng::Vec2 at = eng::UiInput::to_screen(h.game(), eng::UiInput::centre(*bind));
  auto harness_poll = h.game().poll_input;
  h.game().poll_input = [&](eng::Game& g) {
    g.input().add_pointer_action({eng::PointerAction::Kind::Down, at});
    g.input().add_pointer_action({eng::PointerAction::Kind::Up, at});
    harness_poll(g);
  };
  h.step();
  h.game().poll_input = harness_poll;
  h.step();
  EXPECT_EQ(text("Bind_throttle_Key"), "PRESS A KEY");
  h.press_key(eng::Key::I);
  h.step();
  EXPECT_EQ(text("Bind_throttle_Key"), "I");
  EXPECT_FLOAT_EQ(throttle_with(eng::Key::I), 1) << "the new key drives at once";
  EXPECT_FLOAT_EQ(throttle_with(eng::Key::W), 0) << "the old one no longer does";
  EXPECT_FLOAT_EQ(throttle_with(eng::Key::Up), 1) << "the other key stays";

  // Escape gives up on the wait: the binding stays and the screen stays open.
  press("Bind_brake_Key");
  h.press_key(eng::Key::Escape);
  h.step();
  EXPECT_EQ(text("Bind_brake_Key"), "S");
  EXPECT_TRUE(shown("ControlsPanel"));

  // A key on two actions is shown on both rows.
  press("Bind_brake_Alt");
  h.press_key(eng::Key::I);
  h.step();
  EXPECT_EQ(text("Conflict_throttle"), "ALSO BRAKE / REVERSE");
  EXPECT_EQ(text("Conflict_brake"), "ALSO THROTTLE");
  EXPECT_EQ(text("Conflict_steer_left"), "");

  // The pad column takes the pad's next control (the backend's part is tried on SDL's
  // virtual pads).
  press("Bind_reset_Pad");
  EXPECT_EQ(text("Bind_reset_Pad"), "PRESS A BUTTON");
  input().capture_pad(eng::PadControl::B);
  h.step();
  EXPECT_EQ(text("Bind_reset_Pad"), "B");
  EXPECT_EQ(input().bindings().pad_of(eng::Action::Reset), eng::PadControl::B);

  press("ControlsBack");
  EXPECT_FALSE(shown("ControlsPanel"));
  ASSERT_TRUE(shown("OptionsPanel"));
  press("OptionsBack");
  std::ifstream in(settings->file);
  std::stringstream saved;
  saved << in.rdbuf();
  EXPECT_NE(saved.str().find("\nthrottle = 12  # I\n"), std::string::npos) << saved.str();
  EXPECT_NE(saved.str().find("\nbrake_alt = 12  # I\n"), std::string::npos);
  const eng::Bindings back = eng::load_user_settings(settings->file).bindings();
  EXPECT_EQ(back.keys_of(eng::Action::Throttle)[0], eng::Key::I);
  EXPECT_EQ(back.pad_of(eng::Action::Reset), eng::PadControl::B);

  // Reset to defaults, on the controls screen and on the options screen alike.
  for (const char* reset : {"ControlsReset", "OptionsReset"}) {
    SCOPED_TRACE(reset);
    press("OptionsBtn");
    if (std::string(reset) == "ControlsReset") press("OptionsControls");
    press(reset);
    EXPECT_FLOAT_EQ(throttle_with(eng::Key::W), 1);
    EXPECT_FLOAT_EQ(throttle_with(eng::Key::I), 0);
    if (shown("ControlsPanel")) {
      EXPECT_EQ(text("Bind_throttle_Key"), "W");
      EXPECT_EQ(text("Conflict_throttle"), "");
      press("ControlsBack");
    }
    press("OptionsBack");
    // Left as bound again, for the other reset.
    eng::Bindings b = settings->bindings();
    b.keys_of(eng::Action::Throttle)[0] = eng::Key::I;
    settings->set_bindings(b);
    input().set_bindings(b);
  }
}

TEST_F(ControlsPanelTest, PausePromptsNameTheKeysOrThePadsButtonsAndThePauseKeyResumes) {
  load(content::kGameplayScene);
  press("PGame");
  ASSERT_TRUE(shown("uiPause"));
  EXPECT_EQ(text("ControlHints"), "R RESET CAR     C LOOK BACK     M MAP     P RESUME");
  const struct {
    eng::PadStyle style;
    const char* hints;
  } pads[] = {
      {eng::PadStyle::Xbox, "Y RESET CAR     LB LOOK BACK     VIEW MAP     MENU RESUME"},
      {eng::PadStyle::PlayStation, "TRIANGLE RESET CAR     L1 LOOK BACK     SHARE MAP     OPTIONS RESUME"},
  };
  for (const auto& p : pads) {
    input().note_pad_used(p.style);
    h.step();
    EXPECT_EQ(text("ControlHints"), p.hints);
  }
  // A rebinding shows at once, with the keys in use again.
  eng::Bindings b = input().bindings();
  b.keys_of(eng::Action::Reset)[0] = eng::Key::Backspace;
  input().set_bindings(b);
  input().press(eng::Key::W);
  input().release(eng::Key::W);
  h.step();
  EXPECT_EQ(text("ControlHints"), "BACKSPACE RESET CAR     C LOOK BACK     M MAP     P RESUME");

  h.press_key(eng::Key::P);
  h.step();
  EXPECT_FALSE(shown("uiPause")) << "the pause key resumes";
  h.press_key(eng::Key::P);
  h.step();
  EXPECT_TRUE(shown("uiPause")) << "and pauses again";
}

}  // namespace
