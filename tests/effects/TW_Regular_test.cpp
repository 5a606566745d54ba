#include "effects/TW_Regular.h"

#include <gtest/gtest.h>

#include "effects/MenuInstructionText.h"
#include "engine/audio/audio.h"
#include "engine/ui/widgets.h"
#include "tests/support/harness.h"

namespace {

using Texts = std::vector<std::string>;

// A panel holding a typing label with its typing sound; the harness runs 60 frames a second.
class TypewriterTest : public ::testing::Test {
 protected:
  TW_Regular& make(const std::string& text, const std::function<void(TW_Regular&)>& init = {}) {
    h.load([&](eng::Scene& s) {
      panel = &s.create("Panel");
      eng::Object& o = s.create("Label", panel);
      label = &o.add<eng::Text>();
      label->set_text(text);
      o.add<eng::AudioSource>().clip = "type";
      tw = &o.add_with<TW_Regular>([&](TW_Regular& t) {
        if (init) init(t);
      });
    });
    return *tw;
  }

  // Steps frames and collects the label's text at every typing sound: one entry per step
  // of a text without line breaks.
  Texts typed_steps(int frames) {
    Texts out;
    for (int i = 0; i < frames; ++i) {
      const std::size_t before = h.count_plays("type");
      h.step();
      if (h.count_plays("type") > before) out.push_back(label->text());
    }
    return out;
  }

  // Steps frames and collects every change of the label's text.
  Texts changes(int frames) {
    Texts out;
    std::string last = label->text();
    for (int i = 0; i < frames; ++i) {
      h.step();
      if (label->text() != last) out.push_back(last = label->text());
    }
    return out;
  }

  test::Harness h;
  eng::Object* panel = nullptr;
  eng::Text* label = nullptr;
  TW_Regular* tw = nullptr;
};

TEST_F(TypewriterTest, DefaultsTypeOneCharacterPerStepThenHideTheParentThreeSecondsLater) {
  make("Hello");
  EXPECT_EQ(tw->ORIGINAL_TEXT, "Hello");
  EXPECT_EQ(typed_steps(40), (Texts{"     ", "H    ", "He   ", "Hel  ", "Hell ", "Hello"}));
  EXPECT_TRUE(panel->active_self());
  const double lastStep = h.plays().back().real_time;
  ASSERT_TRUE(h.run_until([&] { return !panel->active_self(); }, 5));
  // The end is found one step (two frames) after the last text; 3 s of game time later the
  // parent goes.
  const double hidden = h.game().clock().real_time() - lastStep;
  EXPECT_NEAR(hidden, 3.0 + 2.0 / 60, 1.5 / 60);
  EXPECT_EQ(h.count_plays("type"), 6u);
}

TEST(TypewriterRates, ATextTypesInTheSameTimeAtAnyFrameRate) {
  // One character per two 60 Hz frames: 40 characters in about 1.35 s at every rate.
  const std::string text(40, 'x');
  for (const char* kind : {"plain", "with line breaks"}) {
    std::string typed = text;
    if (std::string(kind) != "plain") typed[20] = '\n';
    for (const double fps : {30.0, 60.0, 144.0}) {
      SCOPED_TRACE(testing::Message() << kind << " at " << fps << " fps");
      test::Harness h({.step = 1.0 / fps});
      eng::Text* label = nullptr;
      h.load([&](eng::Scene& s) {
        eng::Object& panel = s.create("Panel");
        eng::Object& o = s.create("Label", &panel);
        label = &o.add<eng::Text>();
        label->set_text(typed);
        o.add_with<TW_Regular>([](TW_Regular& t) { t.MainMenu = true; });
      });
      ASSERT_TRUE(h.run_until([&] { return label->text() == typed; }, 5));
      EXPECT_NEAR(h.game().clock().time(), 81.0 / 60.0, 0.1);
    }
  }
}

TEST_F(TypewriterTest, TimeOutSetsStepsPerCharacterAndZeroNeverAdvances) {
  make("abc", [](TW_Regular& t) { t.timeOut = 2; });
  EXPECT_EQ(typed_steps(60), (Texts{"   ", "   ", "a  ", "a  ", "ab ", "ab ", "abc", "abc"}));

  make("abc", [](TW_Regular& t) { t.timeOut = 0; });
  const Texts steps = typed_steps(200);
  EXPECT_EQ(steps.size(), 100u);  // a step every two frames, with its sound, for ever
  for (const auto& s : steps) EXPECT_EQ(s, "   ");
}

TEST_F(TypewriterTest, CursorFollowsTheTypedCharactersAndKeepsTheLength) {
  make("Hello", [](TW_Regular& t) { t.pointer = 2; });
  EXPECT_EQ(typed_steps(40), (Texts{"_    ", "H_   ", "He_  ", "Hel_ ", "Hell_", "Hello"}));

  // Letters beyond ASCII type as one character each.
  make("\u00C9t\u00E9", [](TW_Regular& t) { t.pointer = 3; });
  EXPECT_EQ(typed_steps(40), (Texts{"|  ", "\u00C9| ", "\u00C9t|", "\u00C9t\u00E9"}));
}

TEST_F(TypewriterTest, EmptyTextWithACursorShowsTheCursorAlone) {
  make("", [](TW_Regular& t) { t.pointer = 4; });
  EXPECT_EQ(typed_steps(20), (Texts{">"}));
  EXPECT_EQ(label->text(), ">");
}

TEST_F(TypewriterTest, SkipShowsAllButTheLastThenTheWholeText) {
  // Step shown on frames 1, 3, 5, ...; its wait ends (and the count moves) on frames 2, 4, 6.
  make("Hello");
  typed_steps(6);  // "He   " was shown on frame 5 and the count moved on frame 6: a step is due
  tw->SkipTypewriter();
  EXPECT_EQ(typed_steps(30), (Texts{"Hell ", "Hello"}));

  make("Hello");
  typed_steps(5);  // "He   " is shown and its step still waits: it advances the count past
  tw->SkipTypewriter();
  EXPECT_EQ(typed_steps(30), (Texts{"Hello"}));
  EXPECT_TRUE(panel->active_self());
  h.run_seconds(3.1);
  EXPECT_FALSE(panel->active_self());
}

TEST_F(TypewriterTest, LineBreaksKeepTheLineStartsTypeSilentlyAndHideNothing) {
  make("ab\ncd\nef");
  const Texts shown = changes(60);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "  \n  \n    ");
  EXPECT_EQ(shown[1], "a \n  \n    ");
  EXPECT_EQ(shown.back(), "ab\ncd\nef");
  EXPECT_EQ(h.count_plays("type"), 0u);
  h.run_seconds(5);
  EXPECT_TRUE(panel->active_self());
}

TEST_F(TypewriterTest, OnlyThePlainKindWithMainMenuFalseHidesItsParent) {
  const struct {
    const char* text;
    bool mainMenu;
    bool hidden;
  } cases[] = {
      {"Hi", false, true},
      {"Hi", true, false},
      {"H\ni", false, false},
      {"H\ni", true, false},
  };
  for (const auto& c : cases) {
    make(c.text, [&](TW_Regular& t) { t.MainMenu = c.mainMenu; });
    h.run_seconds(4);
    EXPECT_EQ(label->text(), c.text);
    EXPECT_EQ(!panel->active_self(), c.hidden) << c.text << " MainMenu " << c.mainMenu;
  }
}

TEST_F(TypewriterTest, StartAfterTheEndTypesTheSameTextAgain) {
  make("abc", [](TW_Regular& t) { t.MainMenu = true; });
  EXPECT_EQ(typed_steps(30).size(), 4u);
  label->set_text("changed by someone");
  tw->StartTypewriter();
  EXPECT_EQ(typed_steps(30), (Texts{"   ", "a  ", "ab ", "abc"}));
}

TEST_F(TypewriterTest, WithoutLaunchOnStartNothingTypesUntilStarted) {
  make("ab", [](TW_Regular& t) { t.LaunchOnStart = false; });
  EXPECT_TRUE(typed_steps(10).empty());
  EXPECT_EQ(label->text(), "ab");
  tw->StartTypewriter();
  EXPECT_EQ(typed_steps(20), (Texts{"  ", "a ", "ab"}));
}

TEST_F(TypewriterTest, ReactivationMidTypingTakesThePartlyTypedLabelAsItsText) {
  make("Hello", [](TW_Regular& t) { t.MainMenu = true; });
  typed_steps(5);  // "He   " shown, its step waiting
  label->object().set_active(false);
  h.step(5);  // the waiting step ended with the object
  EXPECT_EQ(label->text(), "He   ");
  label->object().set_active(true);
  EXPECT_EQ(tw->ORIGINAL_TEXT, "He   ");
  EXPECT_EQ(typed_steps(30), (Texts{"     ", "H    ", "He   ", "He   ", "He   ", "He   "}));
}

TEST_F(TypewriterTest, InstructionTextIsWrittenBeforeTheTypewriterTakesIt) {
  // The typewriter comes first on the object, yet types the instruction.
  h.load([&](eng::Scene& s) {
    eng::Object& o = s.create("Label", &s.create("Panel"));
    label = &o.add<eng::Text>();
    label->set_text("old");
    o.add<eng::AudioSource>().clip = "type";
    tw = &o.add_with<TW_Regular>([](TW_Regular& t) { t.MainMenu = true; });
    o.add_with<MenuInstructionText>([](MenuInstructionText& m) { m.Str = "Go!"; });
  });
  EXPECT_EQ(tw->ORIGINAL_TEXT, "Go!");
  EXPECT_EQ(typed_steps(30), (Texts{"   ", "G  ", "Go ", "Go!"}));
}

TEST(MenuInstructionText, WritesItsTextAtEveryActivation) {
  test::Harness h;
  eng::Text* label = nullptr;
  h.load([&](eng::Scene& s) {
    eng::Object& o = s.create("Hint");
    label = &o.add<eng::Text>();
    o.add_with<MenuInstructionText>([](MenuInstructionText& m) { m.Str = "Tilt to steer"; });
  });
  EXPECT_EQ(label->text(), "Tilt to steer");
  label->set_text("something else");
  label->object().set_active(false);
  label->object().set_active(true);
  EXPECT_EQ(label->text(), "Tilt to steer");
}

}  // namespace
