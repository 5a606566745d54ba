/*
 * Takes one object through three activations and checks that each lasts 1.5 seconds: from scene
 * load, after switching it back on, and at half time scale. All three share one harness whose
 * clock keeps running, so the later two measure from a saved start time.
 */
#include "effects/EnableFalseAfterDelay.h"

#include <gtest/gtest.h>

#include "engine/core/game.h"
#include "tests/support/harness.h"

namespace {

TEST(EnableFalseAfterDelay, SwitchesItsObjectOffAfterTheDelayFromEachActivation) {
  test::Harness h;
  eng::Object* notice = nullptr;
  h.load([&](eng::Scene& s) {
    notice = &s.create("Notice");
    notice->add_with<EnableFalseAfterDelay>([](EnableFalseAfterDelay& e) { e.delay = 1.5f; });
  });
  h.run_seconds(1.4);
  EXPECT_TRUE(notice->active_self());
  ASSERT_TRUE(h.run_until([&] { return !notice->active_self(); }, 1));
  // The tolerance is just over one sixtieth of a second, leaving room for the frame that notices
  // the expiry.
  EXPECT_NEAR(h.game().clock().time(), 1.5, 1.01 / 60);

  notice->set_active(true);
  const double shownAt = h.game().clock().time();
  ASSERT_TRUE(h.run_until([&] { return !notice->active_self(); }, 2));
  EXPECT_NEAR(h.game().clock().time() - shownAt, 1.5, 1.01 / 60);

  // Game time: at half speed it takes twice as long in real time.
  h.game().clock().set_time_scale(0.5f);
  notice->set_active(true);
  const double realAt = h.game().clock().real_time();
  ASSERT_TRUE(h.run_until([&] { return !notice->active_self(); }, 5));
  EXPECT_NEAR(h.game().clock().real_time() - realAt, 3.0, 1.01 / 60);
}

}  // namespace
