#include "effects/starFxController.h"

#include <gtest/gtest.h>

#include "engine/core/game.h"
#include "tests/support/harness.h"

namespace {

// A result panel with a row of stars that start out shown (as authored); 60 frames a second.
class StarRevealTest : public ::testing::Test {
 protected:
  void make(int ea, float delay, int stars = 5) {
    h.load([&](eng::Scene& s) {
      std::vector<eng::Ref<eng::Object>> row;
      for (int i = 0; i < stars; ++i) row.emplace_back(s.create("Star" + std::to_string(i)));
      panel = &s.create("ResultPanel");
      fx = &panel->add_with<starFxController>([&](starFxController& c) {
        c.starFX = row;
        c.ea = ea;
        c.delay = delay;
      });
    });
  }
  bool shown(int i) { return h.scene().find_any("Star" + std::to_string(i))->active_self(); }
  int shown_count(int stars = 5) {
    int n = 0;
    for (int i = 0; i < stars; ++i) n += shown(i);
    return n;
  }
  // Steps until the next star appears or the reveal ends; returns the game time then.
  double next_event(double max_seconds = 5) {
    const int before = shown_count();
    const bool ended = fx->isEnd;
    h.run_until([&] { return shown_count() != before || fx->isEnd != ended; }, max_seconds);
    return h.game().clock().time();
  }

  test::Harness h;
  eng::Object* panel = nullptr;
  starFxController* fx = nullptr;
};

TEST_F(StarRevealTest, ThreeStarsHalfASecondApartThenTheEndOneIntervalLater) {
  make(3, 0.5f);
  EXPECT_EQ(shown_count(), 0);  // every star hidden at creation
  EXPECT_EQ(starFxController::myStarFxController.get(), fx);
  // Each interval starts on the frame of the previous reveal, so each may run a frame long.
  const double frame = 1.0 / 60;
  double t = next_event();
  EXPECT_NEAR(t, 0.5, frame * 1.01);
  EXPECT_TRUE(shown(0));
  t = next_event();
  EXPECT_NEAR(t, 1.0, frame * 2.01);
  t = next_event();
  EXPECT_NEAR(t, 1.5, frame * 3.01);
  EXPECT_EQ(shown_count(), 3);
  EXPECT_FALSE(fx->isEnd);
  t = next_event();
  EXPECT_TRUE(fx->isEnd);
  EXPECT_NEAR(t, 2.0, frame * 4.01);
  h.run_seconds(3);
  EXPECT_EQ(shown_count(), 3);  // stars stay; nothing more is revealed
  EXPECT_FALSE(shown(3));
}

TEST_F(StarRevealTest, ZeroStarsEndsAfterOneInterval) {
  make(0, 0.5f);
  const double t = next_event();
  EXPECT_TRUE(fx->isEnd);
  EXPECT_NEAR(t, 0.5, 1.01 / 60);
  EXPECT_EQ(shown_count(), 0);
}

TEST_F(StarRevealTest, DownArrowResetHidesOnlyTheFirstThreeAndStartsOver) {
  make(5, 0.1f);
  h.run_until([&] { return fx->isEnd; });
  EXPECT_EQ(shown_count(), 5);
  h.play_script("0 key Down");
  h.step();
  EXPECT_FALSE(shown(0) || shown(1) || shown(2));
  EXPECT_TRUE(shown(3) && shown(4));
  EXPECT_FALSE(fx->isEnd);
  EXPECT_EQ(fx->currentEa, 0);
  h.run_until([&] { return shown(0); });
  EXPECT_EQ(fx->currentEa, 1);
}

TEST_F(StarRevealTest, ReactivationHidesTheFirstThreeAndStartsOver) {
  make(3, 0.2f);
  h.run_until([&] { return fx->isEnd; });
  panel->set_active(false);
  h.run_seconds(1);  // nothing advances while the panel is hidden
  panel->set_active(true);
  EXPECT_EQ(shown_count(), 0);
  EXPECT_FALSE(fx->isEnd);
  const double shownAgain = h.game().clock().time();
  EXPECT_NEAR(next_event() - shownAgain, 0.2, 1.01 / 60);  // a full interval from the activation
  EXPECT_TRUE(shown(0));
}

TEST_F(StarRevealTest, NearZeroTimeScaleHoldsTheReveal) {
  make(3, 0.5f);
  h.game().clock().set_time_scale(0.0001f);
  h.run_seconds(10);
  EXPECT_EQ(shown_count(), 0);
  EXPECT_FALSE(fx->isEnd);
  h.game().clock().set_time_scale(1);
  h.run_seconds(0.6);
  EXPECT_EQ(shown_count(), 1);
}

TEST_F(StarRevealTest, ShortRowsAndEmptyEntriesAreSkipped) {
  make(4, 0.1f, 2);  // four reveals asked of two stars
  EXPECT_TRUE(h.run_until([&] { return fx->isEnd; }, 2));
  EXPECT_TRUE(shown(0) && shown(1));
}

}  // namespace
