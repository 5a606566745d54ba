/*
 * Checks a label that counts up to the number written in it, one step per sixtieth of a second,
 * and then drops the counting component. The fixture builds a fresh scene for each case, steps
 * single frames and records the label after each, so a test can compare the whole displayed
 * sequence. The component's disappearance from the object is the sign that the count is over.
 */
#include "effects/TextCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/ui/widgets.h"
#include "tests/support/harness.h"

namespace {

class TextCountTest : public ::testing::Test {
 protected:
  void make(const std::string& text, bool count = true, bool sound = false) {
    h.load([&](eng::Scene& s) {
      eng::Object& o = s.create("Coins");
      label = &o.add<eng::Text>();
      label->set_text(text);
      if (sound) {
        source = &o.add<eng::AudioSource>();
        source->clip = "tick";
      }
      o.add_with<TextCount>([&](TextCount& t) { t.count = count; });
      object = &o;
    });
  }
  // The label after each of n frames.
  std::vector<std::string> run(int frames) {
    std::vector<std::string> out;
    for (int i = 0; i < frames; ++i) {
      h.step();
      out.push_back(label->text());
    }
    return out;
  }
  // The component removes itself when it is done, so a null lookup means the count has ended.
  bool counting() const { return object->get<TextCount>() != nullptr; }

  test::Harness h;
  eng::Object* object = nullptr;
  eng::Text* label = nullptr;
  eng::AudioSource* source = nullptr;
};

std::vector<std::string> numbers(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back(std::to_string(i));
  return out;
}

TEST_F(TextCountTest, CountsUpOneAFrameFromFiftyBelowThenShowsTheValueOnceMoreAndLeaves) {
  // The start is the value less 50: 250 begins at 200 and 51 at 1. Spaces and a plus sign around
  // the number are accepted but are gone from what is shown.
  const struct {
    const char* text;
    int first, last;
  } cases[] = {{"250", 200, 250}, {"51", 1, 51}, {" +1000 ", 950, 1000}};
  for (const auto& c : cases) {
    make(c.text);
    // Both ends are shown, so 200 to 250 takes 51 frames.
    const int frames = c.last - c.first + 1;
    std::vector<std::string> expected = numbers(c.first, c.last);
    EXPECT_EQ(run(frames), expected) << c.text;
    EXPECT_TRUE(counting());
    // One further frame repeats the final value, and only during it does the component leave.
    EXPECT_EQ(run(1), std::vector<std::string>{std::to_string(c.last)});
    EXPECT_FALSE(counting()) << c.text;
    EXPECT_EQ(run(3), std::vector<std::string>(3, std::to_string(c.last)));
  }
}

TEST(TextCountRates, ACountTakesTheSameTimeAtAnyFrameRate) {
  // 200 to 250 is 51 steps of a 60 Hz frame: done within 52/60 s, not yet at 50/60 s.
  for (const double fps : {30.0, 60.0, 144.0}) {
    SCOPED_TRACE(fps);
    test::Harness h({.step = 1.0 / fps});
    eng::Text* label = nullptr;
    eng::Object* object = nullptr;
    h.load([&](eng::Scene& s) {
      object = &s.create("Coins");
      label = &object->add<eng::Text>();
      label->set_text("250");
      object->add<TextCount>();
    });
    std::vector<int> shown;
    // The small margin keeps rounding in the summed clock from letting one more frame in at 50/60
    // s.
    while (h.game().clock().real_time() < 50.0 / 60.0 - 1e-6) {
      h.step();
      shown.push_back(std::stoi(label->text()));
    }
    EXPECT_TRUE(object->get<TextCount>() != nullptr) << "still counting at " << label->text();
    EXPECT_LT(shown.back(), 250);
    // Sorted rather than strictly rising: at 144 fps several frames fall in one 60 Hz step and
    // repeat a number, while at 30 fps numbers are skipped.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    h.run_seconds(3.0 / 60.0);
    EXPECT_EQ(label->text(), "250");
    EXPECT_EQ(object->get<TextCount>(), nullptr);
  }
}

TEST_F(TextCountTest, SmallValuesCountOffAndNonNumbersShowTheirValueAtOnce) {
  // A value of 50 or less has no count to run. The smallest int is included because taking 50 from
  // it would overflow, and 99999999999 because it does not fit an int.
  const struct {
    const char* text;
    bool count;
    const char* shown;
  } cases[] = {
      {"50", true, "50"},
      {"-10", true, "-10"},
      {"0", true, "0"},
      {"250", false, "250"},
      {"-2147483648", true, "-2147483648"},
      // Not an integer: the label keeps its text and the component leaves.
      {"12 coins", true, "12 coins"},
      {"", true, ""},
      {"99999999999", true, "99999999999"},
      {"+-5", true, "+-5"},
  };
  for (const auto& c : cases) {
    make(c.text, c.count);
    EXPECT_EQ(run(1), std::vector<std::string>{c.shown}) << '"' << c.text << '"';
    EXPECT_FALSE(counting()) << '"' << c.text << '"';
  }
}

TEST_F(TextCountTest, TickSoundLoopsWhileCountingAndIsStoppedAndDisabledAtTheEnd) {
  make("60", true, true);
  // The sound starts with the scene, before any frame is stepped.
  EXPECT_EQ(h.count_plays("tick"), 1u);
  EXPECT_TRUE(source->loop);
  EXPECT_TRUE(source->is_playing());
  run(51);  // 10 .. 60
  EXPECT_TRUE(source->is_playing());
  run(1);
  EXPECT_FALSE(counting());
  EXPECT_FALSE(source->is_playing());
  EXPECT_FALSE(source->loop);
  EXPECT_FALSE(source->enabled());
}

TEST_F(TextCountTest, ReactivationDoesNotCountAgain) {
  make("55");
  // 5 to 55 is 51 frames, and the 52nd removes the component.
  run(52);
  EXPECT_FALSE(counting());
  label->set_text("7");
  object->set_active(false);
  object->set_active(true);
  EXPECT_EQ(run(2), (std::vector<std::string>{"7", "7"}));
}

}  // namespace
