/*
 * Checks the car's sound curves as plain functions, without a scene: engine pitch and volume from
 * speed and throttle, then tyre squeal from slip and speed.
 */
#include "content/scenes/car_sounds.h"

#include <gtest/gtest.h>

namespace {

using content::engine_note;
using content::squeal_volume;

TEST(EngineNote, ClimbsThroughEachGearAndDropsAtTheChangeUp) {
  const struct {
    float from_kmh, to_kmh;
    bool rises;
  } cases[] = {
      {5, 25, true},     // first gear
      {27, 30, false},   // change to second
      {60, 80, true},    // third
      {84, 88, false},   // change to fourth
      {125, 165, true},  // fifth
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from_kmh);
    // Full throttle at both speeds leaves speed as the only difference; 27 to 30 km/h must not
    // raise the pitch, though 5 to 25 does.
    const float a = engine_note(c.from_kmh, 1).pitch, b = engine_note(c.to_kmh, 1).pitch;
    EXPECT_EQ(b > a, c.rises) << a << " -> " << b;
  }
  for (float kmh = -60; kmh <= 260; kmh += 5) {
    const float p = engine_note(kmh, 0.5f).pitch;
    EXPECT_GE(p, 0.79f) << kmh;
    EXPECT_LE(p, 2.6f) << kmh;
  }
  EXPECT_FLOAT_EQ(engine_note(-40, 1).pitch, engine_note(40, 1).pitch) << "reversing revs as going forward";
}

TEST(EngineNote, TheThrottleOpensTheVolume) {
  for (float kmh : {0.f, 50.f, 150.f}) {
    EXPECT_GT(engine_note(kmh, 1).volume, engine_note(kmh, 0).volume + 0.3f) << kmh;
    EXPECT_FLOAT_EQ(engine_note(kmh, -1).volume, engine_note(kmh, 1).volume)
        << "braking loads the engine too";
    EXPECT_LE(engine_note(kmh, 1).volume, 1.f);
  }
}

TEST(SquealVolume, SilentWhileGrippingOrCrawlingAndLouderWithMoreSlip) {
  // Each silent case fails one condition alone: 0.2 slip is too little even at 60, and speed 10 is
  // too slow even at 0.9 slip.
  EXPECT_EQ(squeal_volume(0.2f, 60), 0);
  EXPECT_EQ(squeal_volume(0.9f, 10), 0);
  EXPECT_GT(squeal_volume(0.3f, 60), 0);
  EXPECT_LT(squeal_volume(0.3f, 60), squeal_volume(0.6f, 60));
  // Far beyond the slip range the volume stops at 1.
  EXPECT_FLOAT_EQ(squeal_volume(3, 60), 1);
}

}  // namespace
