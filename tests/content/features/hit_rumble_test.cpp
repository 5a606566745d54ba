// Hits the player feels: the rumble request a collision leaves for the pads, and the
// input's rule for requests that meet in one frame.
#include "content/features/hit_rumble.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/input.h"
#include "tests/support/harness.h"

namespace {

TEST(InputRumbleTest, TheStrongestRequestOfAFrameWinsAndIsTakenOnce) {
  eng::Input in;
  in.rumble(0.3f, 0.2f);
  in.rumble(0.8f, 0.1f);
  in.rumble(0.5f, 1.f);  // weaker than the one waiting
  in.rumble(NAN, 1.f);
  in.rumble(0.9f, -1.f);
  const auto r = in.take_rumble();
  ASSERT_TRUE(r.has_value());
  EXPECT_FLOAT_EQ(r->strength, 0.8f);
  EXPECT_FLOAT_EQ(r->seconds, 0.1f);
  EXPECT_FALSE(in.take_rumble().has_value());
  in.rumble(7, 9);
  EXPECT_FLOAT_EQ(in.take_rumble()->strength, 1.f);
}

TEST(HitRumbleTest, HarderHitsRumbleHarderAndTriggersAndTouchesNot) {
  test::Harness h;
  content::HitRumble* rumble = nullptr;
  eng::Collider *wall = nullptr, *zone = nullptr;
  h.load([&](eng::Scene& s) {
    rumble = &s.create("Car").add<content::HitRumble>();
    wall = &s.create("Wall").add<eng::Collider>();
    zone = &s.create("Zone").add_with<eng::Collider>([](eng::Collider& c) { c.is_trigger = true; });
  });
  const struct {
    eng::Collider* other;
    float speed;
    float strength;  // 0: none
  } cases[] = {{wall, 10, 0.5f}, {wall, 40, 1}, {wall, 4, 0.2f}, {wall, 1, 0}, {zone, 30, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    rumble->on_collision_enter({.other = c.other, .relative_speed = c.speed});
    const auto r = h.input().take_rumble();
    EXPECT_EQ(r.has_value(), c.strength > 0);
    if (r) {
      EXPECT_FLOAT_EQ(r->strength, c.strength);
    }
  }
}

}  // namespace
