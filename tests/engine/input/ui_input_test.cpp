#include "engine/input/ui_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"
#include "tests/support/harness.h"

namespace {

// Three buttons in a column (Top, Middle, Bottom) and one to the right of Middle, on a
// canvas; every click is recorded by name.
class UiInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h_.game().gui().set_screen_size(640, 360);
    h_.load([this](eng::Scene& s) {
      auto& canvas = s.create("Canvas");
      canvas.add<eng::Canvas>();
      add(canvas, "Top", {640, 600});
      add(canvas, "Middle", {640, 400});
      add(canvas, "Bottom", {640, 200});
      add(canvas, "Side", {1000, 400});
    });
  }
  void add(eng::Object& canvas, const char* name, eng::Vec2 centre) {
    auto& o = canvas.scene().create(name, &canvas);
    auto& r = o.add<eng::RectTransform>();
    r.anchor_min = r.anchor_max = {0, 0};
    r.anchored_position = centre;
    r.size = {200, 80};
    o.add<eng::Image>();
    o.add<eng::Button>().on_click.add([this, name] { clicks_.push_back(name); });
  }
  // Screen pixels of a reference point on a 640x360 screen.
  static eng::Vec2 at(float x, float y) { return {x / 2, (720 - y) / 2}; }
  test::Harness h_;
  eng::UiInput ui_;
  std::vector<std::string> clicks_;
};

TEST_F(UiInputTest, PressAndReleaseOnAButtonClicksIt) {
  EXPECT_TRUE(ui_.pointer_down(h_.game(), at(640, 400)));
  EXPECT_EQ(ui_.pressed(), h_.scene().find("Middle")->get<eng::Button>()) << "shown pressed while held";
  EXPECT_TRUE(clicks_.empty()) << "nothing happens until it is let go";
  ui_.pointer_up(h_.game(), at(650, 410));
  EXPECT_EQ(clicks_, std::vector<std::string>{"Middle"});
  EXPECT_EQ(ui_.pressed(), nullptr);
  EXPECT_EQ(h_.input().pointer_presses().size(), 2u) << "the game sees the pointer too";
}

// A device's pointer actions wait in the input until the UI reads them; each goes through
// the same hit test as a direct press, and what no control took is handed back for the
// on-screen wheel.
TEST_F(UiInputTest, DevicePointerActionsReachTheUiThroughTheHitTest) {
  using Kind = eng::PointerAction::Kind;
  eng::Input& in = h_.input();
  const std::vector<eng::PointerAction> actions = {{Kind::Down, at(640, 400)},  // Middle
                                                   {Kind::Up, at(640, 400)},
                                                   {Kind::Down, at(100, 100)},  // nothing there
                                                   {Kind::Move, at(150, 100)},
                                                   {Kind::Up, at(150, 100)}};
  for (const eng::PointerAction& a : actions) in.add_pointer_action(a);
  const std::vector<eng::PointerAction> free = ui_.read_pointer(h_.game());
  EXPECT_EQ(clicks_, std::vector<std::string>{"Middle"});
  const std::vector<eng::PointerAction> want = {actions[1], actions[2], actions[3], actions[4]};
  EXPECT_EQ(free, want) << "the press on Middle was taken; its release and the miss are free";

  in.add_pointer_action({Kind::Down, at(640, 200)});
  in.add_pointer_action({Kind::Up, at(640, 200)});
  ui_.read(h_.game());
  ui_.read(h_.game());
  EXPECT_EQ(clicks_, (std::vector<std::string>{"Middle", "Bottom"})) << "read once, clicked once";
}

TEST_F(UiInputTest, ReleasedElsewhereOrOnNothing) {
  ui_.pointer_down(h_.game(), at(640, 400));
  ui_.pointer_up(h_.game(), at(640, 200));  // slid off onto another button
  EXPECT_FALSE(ui_.pointer_down(h_.game(), at(100, 100))) << "no control there: a wheel drag may start";
  ui_.pointer_up(h_.game(), at(100, 100));
  EXPECT_TRUE(clicks_.empty());
}

TEST_F(UiInputTest, TopmostButtonTakesThePress) {
  add(*h_.scene().find("Canvas"), "Over", {640, 400});  // drawn after Middle, on top of it
  ui_.pointer_down(h_.game(), at(640, 400));
  ui_.pointer_up(h_.game(), at(640, 400));
  EXPECT_EQ(clicks_, std::vector<std::string>{"Over"});
}

TEST_F(UiInputTest, InactiveButtonsCannotBePressed) {
  h_.scene().find("Middle")->set_active(false);
  EXPECT_FALSE(ui_.pointer_down(h_.game(), at(640, 400)));
  ui_.pointer_up(h_.game(), at(640, 400));
  EXPECT_TRUE(clicks_.empty());
}

TEST_F(UiInputTest, ArrowsMoveAVisibleFocusAndEnterPresses) {
  auto focused = [&] {
    const eng::Button* b = ui_.focused(h_.game());
    return b ? b->object().name() : std::string("none");
  };
  EXPECT_EQ(focused(), "none") << "no focus is shown before a key is used";
  const struct {
    eng::UiCommand command;
    const char* focus;
  } steps[] = {{eng::UiCommand::Down, "Top"},    {eng::UiCommand::Down, "Middle"},
               {eng::UiCommand::Right, "Side"},  {eng::UiCommand::Right, "Side"},
               {eng::UiCommand::Left, "Middle"}, {eng::UiCommand::Down, "Bottom"},
               {eng::UiCommand::Next, "Top"},    {eng::UiCommand::Previous, "Bottom"}};
  for (const auto& s : steps) {
    ui_.command(h_.game(), s.command);
    EXPECT_EQ(focused(), s.focus) << static_cast<int>(s.command);
  }
  ui_.command(h_.game(), eng::UiCommand::Activate);
  EXPECT_EQ(clicks_, std::vector<std::string>{"Bottom"});
  // The pointer hides the focus again.
  ui_.pointer_down(h_.game(), at(100, 100));
  EXPECT_EQ(focused(), "none");
}

// Steers while a player-controlled vehicle is on the road.
TEST_F(UiInputTest, ArrowKeysSteerWhileDrivingButTheDpadStillMovesTheFocus) {
  h_.scene().create("Car").add<eng::Vehicle>();
  ui_.command(h_.game(), eng::UiCommand::Down, true);
  EXPECT_EQ(ui_.focused(h_.game()), nullptr) << "the arrows are steering";
  ui_.command(h_.game(), eng::UiCommand::Down);
  ASSERT_NE(ui_.focused(h_.game()), nullptr);
  EXPECT_EQ(ui_.focused(h_.game())->object().name(), "Top");
  h_.game().clock().set_time_scale(0.0001f);  // paused: the pause panel is up
  ui_.command(h_.game(), eng::UiCommand::Down, true);
  EXPECT_EQ(ui_.focused(h_.game())->object().name(), "Middle");
}

TEST_F(UiInputTest, ArrowKeysMoveTheFocusWhileTheCarsDriveControlsAreHidden) {
  auto& controls = h_.scene().create("DriveControls");
  h_.scene().create("Car").add<eng::Vehicle>().set_input_gate(&controls);
  ui_.command(h_.game(), eng::UiCommand::Down, true);
  EXPECT_EQ(ui_.focused(h_.game()), nullptr) << "the arrows are steering";
  controls.set_active(false);  // an outcome panel is up
  ui_.command(h_.game(), eng::UiCommand::Down, true);
  ASSERT_NE(ui_.focused(h_.game()), nullptr);
  EXPECT_EQ(ui_.focused(h_.game())->object().name(), "Top");
}

TEST_F(UiInputTest, FocusSkipsButtonsThatCannotBePressed) {
  h_.scene().find("Top")->get<eng::Button>()->interactable = false;
  ui_.command(h_.game(), eng::UiCommand::Down);
  EXPECT_EQ(ui_.focused(h_.game())->object().name(), "Middle");
}

// Counts the pointer hooks of its widget, as a held pedal does.
class PressCounter : public eng::Component {
 public:
  int downs = 0, ups = 0;
  void on_pointer_down(const eng::PointerEvent&) override { ++downs; }
  void on_pointer_up(const eng::PointerEvent&) override { ++ups; }
};

TEST_F(UiInputTest, HeldControlsGetDownAtThePressAndUpAtTheRelease) {
  auto& pedal = h_.scene().create("Gas", h_.scene().find("Canvas"));
  auto& r = pedal.add<eng::RectTransform>();
  r.anchor_min = r.anchor_max = {0, 0};
  r.anchored_position = {1150, 100};
  r.size = {120, 160};
  pedal.add<eng::Image>();  // no button: a plain picture that takes presses
  auto& counter = pedal.add<PressCounter>();
  EXPECT_TRUE(ui_.pointer_down(h_.game(), at(1150, 100)));
  EXPECT_EQ(counter.downs, 1);
  EXPECT_EQ(counter.ups, 0) << "still held";
  ui_.pointer_up(h_.game(), at(1150, 100));
  EXPECT_EQ(counter.ups, 1);
  EXPECT_EQ(counter.downs, 1) << "the release does not press again";
}

TEST_F(UiInputTest, APanelOverButtonsBlocksThem) {
  auto& panel = h_.scene().create("Popup", h_.scene().find("Canvas"));
  panel.add<eng::RectTransform>().size = {1280, 720};
  panel.add<eng::Image>().color = {0, 0, 0, 0.5f};
  const eng::Button& middle = *h_.scene().find("Middle")->get<eng::Button>();
  ui_.pointer_down(h_.game(), at(640, 400));
  ui_.pointer_up(h_.game(), at(640, 400));
  EXPECT_TRUE(clicks_.empty());
  EXPECT_FALSE(eng::UiInput::reachable(h_.scene(), middle));
  panel.get<eng::Image>()->raycast_target = false;  // a see-through decoration lets presses pass
  EXPECT_TRUE(eng::UiInput::reachable(h_.scene(), middle));
  ui_.pointer_down(h_.game(), at(640, 400));
  ui_.pointer_up(h_.game(), at(640, 400));
  EXPECT_EQ(clicks_, std::vector<std::string>{"Middle"});
}

TEST_F(UiInputTest, APictureInsideAButtonPassesItsPressToTheButton) {
  // An icon over most of Top, a star inside the icon: presses on either are Top's.
  auto make = [&](eng::Object& parent, const char* name, eng::Vec2 centre, eng::Vec2 size) -> eng::Object& {
    auto& o = h_.scene().create(name, &parent);
    auto& r = o.add<eng::RectTransform>();
    r.anchor_min = r.anchor_max = {0, 0};
    r.anchored_position = centre;
    r.size = size;
    o.add<eng::Image>();
    return o;
  };
  auto& icon = make(*h_.scene().find("Top"), "Icon", {100, 40}, {180, 70});
  make(icon, "Star", {90, 35}, {40, 40});
  const eng::Vec2 points[] = {at(640, 600), at(700, 580), at(545, 600), at(735, 625)};
  for (const eng::Vec2 p : points) {
    ui_.pointer_down(h_.game(), p);
    ui_.pointer_up(h_.game(), p);
  }
  EXPECT_EQ(clicks_, std::vector<std::string>(4, "Top"))
      << "the star, the icon and the rim all press the button";
  EXPECT_EQ(eng::UiInput::reachable_buttons(h_.scene()).size(), 4u) << "its own icon does not cover a button";
}

// Back (Escape, the pad's B) and Pause (Start) press the topmost control of their kind that a
// press can reach.
TEST_F(UiInputTest, BackAndPausePressTheTopmostControlThatCanBePressed) {
  eng::Object& canvas = *h_.scene().find("Canvas");
  add(canvas, "PGame", {100, 680});
  auto& pause = *h_.scene().find("PGame")->get<eng::Button>();
  pause.back_control = pause.pause_control = true;
  ui_.command(h_.game(), eng::UiCommand::Back);
  ui_.command(h_.game(), eng::UiCommand::Pause);
  EXPECT_EQ(clicks_, (std::vector<std::string>{"PGame", "PGame"})) << "in play, Escape and Start pause";

  // The pause panel: a backdrop over the whole screen, RESUME and MENU on it.
  auto& panel = h_.scene().create("PausePanel", &canvas);
  panel.add<eng::RectTransform>().size = {1280, 720};
  panel.add<eng::Image>().color = {0, 0, 0, 0.5f};
  add(panel, "RGame", {640, 400});
  add(panel, "Home", {640, 250});
  h_.scene().find("RGame")->get<eng::Button>()->back_control = true;
  clicks_.clear();
  ui_.command(h_.game(), eng::UiCommand::Pause);
  EXPECT_TRUE(clicks_.empty()) << "the pause button is covered by the panel";
  ui_.command(h_.game(), eng::UiCommand::Back);
  EXPECT_EQ(clicks_, std::vector<std::string>{"RGame"});

  // A back control that cannot be pressed is passed over for the one below it.
  h_.scene().find("RGame")->get<eng::Button>()->interactable = false;
  panel.set_active(false);
  clicks_.clear();
  ui_.command(h_.game(), eng::UiCommand::Back);
  EXPECT_EQ(clicks_, std::vector<std::string>{"PGame"});
}

TEST_F(UiInputTest, EscapeFromTheKeyboardGoesBack) {
  add(*h_.scene().find("Canvas"), "Close", {1000, 600});
  h_.scene().find("Close")->get<eng::Button>()->back_control = true;
  h_.press_key(eng::Key::Escape);
  EXPECT_EQ(clicks_, std::vector<std::string>{"Close"});
  h_.step(3);
  EXPECT_EQ(clicks_.size(), 1u) << "one press, one click";
}

}  // namespace
