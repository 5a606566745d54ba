#include "engine/anim/animator.h"

#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace {

TEST(Animator, EventsFireOnceWhenTheirStateCrossesTheirMomentInGameTime) {
  test::Harness h;
  eng::Animator* a = nullptr;
  h.load([&](eng::Scene& s) {
    a = &s.create("flash").add<eng::Animator>();
    a->default_state = "flash";
  });
  int ends = 0, others = 0;
  a->add_event("flash", 0.5f, [&] {
    ++ends;
    a->object().set_active(false);  // the usual end-of-animation hook
  });
  a->add_event("other", 0.1f, [&] { ++others; });
  h.run_seconds(0.4);
  EXPECT_EQ(ends, 0);
  h.run_seconds(0.2);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(a->object().active_self());
  // Shown again: the state starts over and the event fires again; time scale 0 holds it.
  a->object().set_active(true);
  h.game().clock().set_time_scale(0);
  h.run_seconds(1);
  EXPECT_EQ(ends, 1);
  h.game().clock().set_time_scale(1);
  h.run_seconds(0.6);
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(others, 0);
}

}  // namespace
