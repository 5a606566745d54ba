/*
 * Drives app::UiControl against a small canvas of buttons, feeding it pointer presses in window
 * pixels and UiCommand values, and checks the results through recorded clicks, the pressed and
 * focused state, and pointer hooks. A click takes a pointer_down and a pointer_up on the same
 * button, while keyboard commands move a focus that Activate then presses. The tests also pin what
 * takes a press when widgets overlap, and when arrow keys belong to driving rather than to the
 * menu.
 */
#include "app/ui_control.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/input/input.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"
#include "tests/support/harness.h"

namespace {

// Three buttons in a column (Top, Middle, Bottom) and one to the right of Middle, on a
// canvas; every click is recorded by name.
class UiControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h_.load([this](eng::Scene& s) {
      auto& canvas = s.create("Canvas");
      canvas.add<eng::Canvas>();
      add(canvas, "Top", {640, 600});
      add(canvas, "Middle", {640, 400});
      add(canvas, "Bottom", {640, 200});
      add(canvas, "Side", {1000, 400});
    });
  }
  // Also called by tests after loading, to put a later sibling on top of the others. The click
  // handler keeps the `name` pointer and not a copy of the text, so pass string literals.
  void add(eng::Object& canvas, const char* name, eng::Vec2 centre) {
    auto& o = canvas.scene().create(name, &canvas);
    auto& r = o.add<eng::RectTransform>();
    // Both anchors sit in the canvas corner, so the position counts from that corner in reference
    // units and `size` is the full size instead of an addition to a stretched area.
    r.anchor_min = r.anchor_max = {0, 0};
    r.anchored_position = centre;
    r.size = {200, 80};
    o.add<eng::Image>();
    o.add<eng::Button>().on_click.add([this, name] { clicks_.push_back(name); });
  }
  // Window pixels of a reference point on a 640x360 window.
  static eng::Vec2 at(float x, float y) { return {x / 2, (720 - y) / 2}; }
  // Half the 1280x720 reference size. `at` halves coordinates and flips y, because reference y
  // grows upwards and window y downwards: (640, 400) becomes (320, 160).
  const eng::UiViewport view_{640, 360};
  test::Harness h_;
  app::UiControl ui_;
  std::vector<std::string> clicks_;
};

TEST_F(UiControlTest, PressAndReleaseOnAButtonClicksIt) {
  EXPECT_TRUE(ui_.pointer_down(h_.game(), at(640, 400), view_));
  EXPECT_EQ(ui_.state(h_.game()).pressed, h_.scene().find("Middle")->get<eng::Button>()) << "shown pressed while held";
  EXPECT_TRUE(clicks_.empty()) << "nothing happens until it is let go";
  // Ten units away from the press but still inside the 200x80 button, so a small slip of the
  // pointer keeps the click.
  ui_.pointer_up(h_.game(), at(650, 410), view_);
  EXPECT_EQ(clicks_, std::vector<std::string>{"Middle"});
  EXPECT_EQ(ui_.state(h_.game()).pressed, nullptr);
  // One entry for the press and one for the release: using the pointer on a control does not hide
  // it from the game's input.
  EXPECT_EQ(h_.input().pointer_presses().size(), 2u) << "the game sees the pointer too";
}

TEST_F(UiControlTest, ReleasedElsewhereOrOnNothing) {
  ui_.pointer_down(h_.game(), at(640, 400), view_);
  ui_.pointer_up(h_.game(), at(640, 200), view_);  // slid off onto another button
  EXPECT_FALSE(ui_.pointer_down(h_.game(), at(100, 100), view_)) << "no control there: a wheel drag may start";
  ui_.pointer_up(h_.game(), at(100, 100), view_);
  EXPECT_TRUE(clicks_.empty());
}

TEST_F(UiControlTest, TopmostButtonTakesThePress) {
  add(*h_.scene().find("Canvas"), "Over", {640, 400});  // drawn after Middle, on top of it
  ui_.pointer_down(h_.game(), at(640, 400), view_);
  ui_.pointer_up(h_.game(), at(640, 400), view_);
  EXPECT_EQ(clicks_, std::vector<std::string>{"Over"});
}

TEST_F(UiControlTest, InactiveButtonsCannotBePressed) {
  h_.scene().find("Middle")->set_active(false);
  // False means no control took the press, so an inactive button does not swallow it either.
  EXPECT_FALSE(ui_.pointer_down(h_.game(), at(640, 400), view_));
  ui_.pointer_up(h_.game(), at(640, 400), view_);
  EXPECT_TRUE(clicks_.empty());
}

TEST_F(UiControlTest, ArrowsMoveAVisibleFocusAndEnterPresses) {
  // Reads the state afresh at each call and turns a null focus into "none", so a failure prints a
  // name.
  auto focused = [&] {
    const eng::Button* b = ui_.state(h_.game()).focused;
    return b ? b->object().name() : std::string("none");
  };
  EXPECT_EQ(focused(), "none") << "no focus is shown before a key is used";
  // Each step starts from the focus the previous one left, so the order matters. The first Down
  // only brings up the focus, on Top. Right from Side finds nothing further and stays. Next wraps
  // from Bottom to Top, although Side was created last, so the cycle does not follow creation
  // order; Previous wraps back.
  const struct {
    eng::UiCommand command;
    const char* focus;
  } steps[] = {{eng::UiCommand::Down, "Top"},     {eng::UiCommand::Down, "Middle"}, {eng::UiCommand::Right, "Side"},
               {eng::UiCommand::Right, "Side"},   {eng::UiCommand::Left, "Middle"}, {eng::UiCommand::Down, "Bottom"},
               {eng::UiCommand::Next, "Top"},     {eng::UiCommand::Previous, "Bottom"}};
  for (const auto& s : steps) {
    ui_.command(h_.game(), s.command);
    EXPECT_EQ(focused(), s.focus) << static_cast<int>(s.command);
  }
  ui_.command(h_.game(), eng::UiCommand::Activate);
  // One entry only: the eight moves before Activate clicked nothing.
  EXPECT_EQ(clicks_, std::vector<std::string>{"Bottom"});
  // The pointer hides the focus again.
  ui_.pointer_down(h_.game(), at(100, 100), view_);
  // The press landed on no control, and that is enough to clear the focus.
  EXPECT_EQ(focused(), "none");
}

// Steers while a player-controlled vehicle is on the road.
TEST_F(UiControlTest, ArrowKeysSteerWhileDrivingButTheDpadStillMovesTheFocus) {
  h_.scene().create("Car").add<eng::Vehicle>();
  // The third argument marks the command as coming from an arrow key. Left out, as in the next
  // command, it stands for the dpad, which moves the focus even while driving.
  ui_.command(h_.game(), eng::UiCommand::Down, true);
  EXPECT_EQ(ui_.state(h_.game()).focused, nullptr) << "the arrows are steering";
  ui_.command(h_.game(), eng::UiCommand::Down);
  ASSERT_NE(ui_.state(h_.game()).focused, nullptr);
  EXPECT_EQ(ui_.focused()->object().name(), "Top");
  h_.game().clock().set_time_scale(0.0001f);  // paused: the pause panel is up
  // The same call that was ignored above now moves the focus from Top to Middle, since with time
  // almost stopped the arrows go back to the menu.
  ui_.command(h_.game(), eng::UiCommand::Down, true);
  EXPECT_EQ(ui_.focused()->object().name(), "Middle");
}

TEST_F(UiControlTest, FocusSkipsButtonsThatCannotBePressed) {
  h_.scene().find("Top")->get<eng::Button>()->interactable = false;
  // With no focus yet, Down would land on Top, as in the arrow test; here it has to pass on to the
  // next button that can be pressed.
  ui_.command(h_.game(), eng::UiCommand::Down);
  EXPECT_EQ(ui_.focused()->object().name(), "Middle");
}

// Counts the pointer hooks of its widget, as a held pedal does.
class PressCounter : public eng::Component {
 public:
  int downs = 0, ups = 0;
  void on_pointer_down(const eng::PointerEvent&) override { ++downs; }
  void on_pointer_up(const eng::PointerEvent&) override { ++ups; }
};

TEST_F(UiControlTest, HeldControlsGetDownAtThePressAndUpAtTheRelease) {
  auto& pedal = h_.scene().create("Gas", h_.scene().find("Canvas"));
  auto& r = pedal.add<eng::RectTransform>();
  r.anchor_min = r.anchor_max = {0, 0};
  r.anchored_position = {1150, 100};
  r.size = {120, 160};
  pedal.add<eng::Image>();  // no button: a plain picture that takes presses
  auto& counter = pedal.add<PressCounter>();
  EXPECT_TRUE(ui_.pointer_down(h_.game(), at(1150, 100), view_));
  EXPECT_EQ(counter.downs, 1);
  EXPECT_EQ(counter.ups, 0) << "still held";
  ui_.pointer_up(h_.game(), at(1150, 100), view_);
  EXPECT_EQ(counter.ups, 1);
  EXPECT_EQ(counter.downs, 1) << "the release does not press again";
}

TEST_F(UiControlTest, APanelOverButtonsBlocksThem) {
  auto& panel = h_.scene().create("Popup", h_.scene().find("Canvas"));
  panel.add<eng::RectTransform>().size = {1280, 720};
  // Half transparent on purpose: how much shows through does not decide who gets the press,
  // raycast_target does.
  panel.add<eng::Image>().color = {0, 0, 0, 0.5f};
  ui_.pointer_down(h_.game(), at(640, 400), view_);
  ui_.pointer_up(h_.game(), at(640, 400), view_);
  EXPECT_TRUE(clicks_.empty());
  panel.get<eng::Image>()->raycast_target = false;  // a see-through decoration lets presses pass
  ui_.pointer_down(h_.game(), at(640, 400), view_);
  ui_.pointer_up(h_.game(), at(640, 400), view_);
  EXPECT_EQ(clicks_, std::vector<std::string>{"Middle"});
}

TEST_F(UiControlTest, PauseCommandPressesThePauseButton) {
  // `add` does not set pause_control, unlike the PGame button in the window tests, so the command
  // has to find this one without that flag.
  add(*h_.scene().find("Canvas"), "PGame", {100, 680});
  ui_.command(h_.game(), eng::UiCommand::Pause);
  EXPECT_EQ(clicks_, std::vector<std::string>{"PGame"});
}

}  // namespace
