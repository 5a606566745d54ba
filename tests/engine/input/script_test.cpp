/*
 * Checks scripted input, from text lines to timed commands to their effect on a running game. The
 * parser tests need only strings and look at the commands produced, or at the error's line and
 * message. The playing tests load a scene into a harness, start a script, run the game past the
 * script's times, and compare clicks, driving values and log lines. The scene is loaded first
 * because a click finds its button by name when its time comes.
 */
#include "engine/input/script.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/input/input.h"
#include "engine/ui/widgets.h"
#include "tests/support/harness.h"

namespace {

// An empty result means the script was refused, and err then holds the line and the reason.
std::optional<std::vector<eng::ScriptCommand>> parse(const std::string& text, eng::ScriptError& err) {
  std::istringstream in(text);
  return eng::parse_script(in, err);
}

TEST(Script, ParsesEveryCommandWithCommentsAndBlankLines) {
  eng::ScriptError err{};
  auto cmds = parse(
      "# a comment\n"
      "\n"
      "0.5 click PlayBtn   # trailing comment\n"
      "1 key escape\n"
      "1 hold W\n"
      "2 release W\n"
      "2.5 drive 1 -0.5\n"
      "3 handbrake on\n"
      "9 quit\n",
      err);
  ASSERT_TRUE(cmds) << err.message;
  ASSERT_EQ(cmds->size(), 7u);
  EXPECT_EQ((*cmds)[0].kind, eng::ScriptCommand::Kind::Click);
  EXPECT_EQ((*cmds)[0].name, "PlayBtn");
  EXPECT_EQ((*cmds)[0].line, 3);
  EXPECT_EQ((*cmds)[1].key, eng::Key::Escape);
  EXPECT_EQ((*cmds)[4].throttle, 1.f);
  EXPECT_EQ((*cmds)[4].steer, -0.5f);
  EXPECT_EQ((*cmds)[6].kind, eng::ScriptCommand::Kind::Quit);
  EXPECT_EQ((*cmds)[6].at, eng::to_nanos(9));
}

TEST(Script, AMalformedLineIsReportedWithItsNumber) {
  // 9.3e9 seconds is 9.3e18 nanoseconds, just over the signed 64-bit limit of about 9.22e18. The
  // nan case matters because nan compares false with both bounds, so a test for values below -1 or
  // above 1 would let it through.
  const std::pair<const char*, const char*> cases[] = {
      {"x click A", "is not a time"},
      {"-1 quit", "is not a time"},
      {"9.3e9 quit", "is not a time"},  // past the clock's 64-bit nanoseconds
      {"1e300 quit", "is not a time"},
      {"1", "a command is missing"},
      {"1 fly away", "unknown command 'fly'"},
      {"1 click", "click takes one object name"},
      {"1 key Banana", "unknown key 'Banana'"},
      {"1 drive 2 0", "throttle must be a number from -1 to 1"},
      {"1 drive 0 nan", "steer must be a number from -1 to 1"},
      {"1 drive 0", "drive takes THROTTLE and STEER"},
      {"1 handbrake maybe", "handbrake takes on or off"},
      {"1 quit now", "quit takes no arguments"},
  };
  for (auto [line, expect] : cases) {
    SCOPED_TRACE(line);
    eng::ScriptError err{};
    EXPECT_FALSE(parse(std::string("0 quit\n# fine\n") + line + "\n", err));
    EXPECT_EQ(err.line, 3);
    EXPECT_NE(err.message.find(expect), std::string::npos) << err.message;
  }
  eng::ScriptError err{};
  // Equal times are allowed, as in the scripts above and below, but an earlier one is an error,
  // reported at the line that steps back.
  EXPECT_FALSE(parse("2 quit\n1 quit\n", err));
  EXPECT_EQ(err.line, 2);
  EXPECT_NE(err.message.find("backwards"), std::string::npos);
}

TEST(Script, PlaysKeysClicksAndDrivingAtTheirTimes) {
  test::Harness h;
  int clicks = 0;
  h.load([&](eng::Scene& s) {
    test::ui_button(test::ui_canvas(s), "Go", {640, 360}).on_click.add([&] { ++clicks; });
  });
  h.play_script("0.1 key Space\n0.2 click Go\n0.2 click Missing\n0.3 drive 0.5 1\n0.5 quit\n");
  bool spaceDown = false, spaceDownAgain = false;
  // The condition does two jobs: it watches the key each time it is asked, and it ends the run
  // once the script has quit.
  h.run_until(
      [&] {
        if (h.input().key_down(eng::Key::Space)) {
          if (spaceDown) spaceDownAgain = true;
          spaceDown = true;
        }
        return h.game().quit_requested();
      },
      1);
  EXPECT_TRUE(spaceDown);
  EXPECT_FALSE(spaceDownAgain);  // a key press goes down in one frame only
  EXPECT_FALSE(h.input().key_held(eng::Key::Space));
  EXPECT_EQ(clicks, 1);
  // A click on a missing button is logged and the script goes on, since the drive and quit after
  // it still take effect.
  EXPECT_TRUE(h.logged("script line 3: click Missing: no active button named 'Missing'"));
  EXPECT_EQ(h.input().drive().throttle, 0.5f);
  EXPECT_EQ(h.input().drive().steer, 1.f);
  // The quit can act only on a frame, so the clock may be off by up to one frame at 60 a second.
  EXPECT_NEAR(h.game().clock().real_time(), 0.5, 1.0 / 60 + 1e-6);
}

// A scripted click is a pointer press at the button's centre: a button a player could not
// press is not pressed, and the log says what took the press instead.
TEST(Script, ClicksReachOnlyWhatAPlayerCouldPress) {
  test::Harness h;
  std::vector<std::string> clicks;
  eng::Object* coinPanel = nullptr;
  h.load([&](eng::Scene& s) {
    auto& canvas = test::ui_canvas(s);
    // All four buttons start at the same spot, so the later ones lie over PlayBtn until they are
    // hidden, switched off or moved.
    for (const char* name : {"PlayBtn", "HiddenBtn", "OffBtn", "FreeCoinsBtn"})
      test::ui_button(canvas, name, {640, 100}).on_click.add([&clicks, name] { clicks.push_back(name); });
    s.find("HiddenBtn")->set_active(false);
    s.find("OffBtn")->get<eng::Button>()->interactable = false;
    s.find("FreeCoinsBtn")->get<eng::RectTransform>()->anchored_position = {1140, 330};
    // The coin panel: a backdrop over the screen and its own button (drawn last, on top).
    auto& panel = s.create("LowCoinsPenal", &canvas);
    // The panel covers the whole area, so its image takes presses meant for the buttons behind it.
    panel.add<eng::RectTransform>().size = {1280, 720};
    panel.add<eng::Image>();
    test::ui_button(panel, "WatchBtn", {640, 360}).on_click.add([&clicks] { clicks.push_back("WatchBtn"); });
    panel.set_active(false);
    // Kept so that the test can show the panel later, between two script lines.
    coinPanel = &panel;
  });
  h.play_script(
      "0.1 click OffBtn\n"        // line 1: covers PlayBtn, but cannot be pressed
      "0.2 click HiddenBtn\n"     // line 2
      "0.3 click FreeCoinsBtn\n"  // line 3: opens the panel, below
      "0.4 click PlayBtn\n"       // line 4: behind the panel's backdrop
      "0.5 click WatchBtn\n");
  h.run_seconds(0.15);
  h.scene().find("OffBtn")->set_active(false);
  h.run_seconds(0.16);
  coinPanel->set_active(true);
  h.run_seconds(0.3);
  EXPECT_EQ(clicks, (std::vector<std::string>{"FreeCoinsBtn", "WatchBtn"}));
  EXPECT_TRUE(h.logged("script line 1: click OffBtn: 'OffBtn' is not interactable"));
  EXPECT_TRUE(h.logged("script line 2: click HiddenBtn: no active button named 'HiddenBtn'"));
  EXPECT_TRUE(h.logged(
      "script line 4: click PlayBtn: the press at (640, 100) on 'PlayBtn' was taken by 'LowCoinsPenal'"));
}

}  // namespace
