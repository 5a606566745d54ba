/*
 * Checks the sound of a car at two levels. The first test drives a simulated vehicle flat out for
 * 40 seconds and reads the pitch off its live audio source after each step. The other two call
 * engine_note and squeal_volume directly with chosen values, so they need no scene.
 */
#include "content/car_sounds.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/physics.h"
#include "tests/support/harness.h"

namespace {

using content::engine_note;
using content::squeal_volume;

// The note follows the engine: full throttle from rest climbs through each gear and falls
// back at each change up, as many times as the box changed.
TEST(EngineNote, FollowsTheRevsThroughEachGearChange) {
  test::Harness h{{.step = 1.0 / 60.0}};
  eng::Vehicle* car = nullptr;
  content::CarSounds* sounds = nullptr;
  h.load([&](eng::Scene& s) {
    eng::Object& ground = s.create("Ground");
    ground.transform().set_position({0, -0.5f, 0});
    ground.add_with<eng::Collider>([](eng::Collider& c) { c.size = {8000, 1, 8000}; });
    eng::Object& o = s.create("Car");
    // The ground spans z from -4000 to 4000, so this start leaves 7000 units ahead, enough for 40
    // seconds at up to 175 units a second.
    o.transform().set_position({0, 0.8f, -3000});
    car = &o.add_with<eng::Vehicle>([](eng::Vehicle& v) { v.player_controlled = false; });
    sounds = &content::add_car_sounds(*car);
  });
  const eng::AudioSource* engine = sounds->engine.get();
  ASSERT_NE(engine, nullptr);
  h.run_seconds(0.5);
  EXPECT_NEAR(engine->pitch, 0.8f, 0.05f) << "idling";
  int drops = 0;
  float last = engine->pitch, top = last;
  for (int frame = 0; frame < 60 * 40; ++frame) {
    car->set_controls(1, 0, false);
    h.step();
    // A gear change whose fall spreads over several frames counts once: from a peak of 2.2, the
    // step to 2.1 counts, but the next to 2.0 starts more than 0.05 below top.
    if (engine->pitch < last - 0.02f && last > top - 0.05f) ++drops;  // off a peak: a change
    top = engine->pitch < last ? top : engine->pitch;
    if (engine->pitch > last + 0.02f) top = engine->pitch;
    last = engine->pitch;
    ASSERT_LE(engine->pitch, 2.4f);
  }
  EXPECT_EQ(car->gear(), 5);
  EXPECT_EQ(drops, car->gear_changes());
  EXPECT_GT(last, 1.8f) << "top gear near the redline at the top speed";
}

TEST(EngineNote, PitchFromTheRevsAndTheThrottleOpensTheVolume) {
  const eng::EngineDef e;
  EXPECT_FLOAT_EQ(engine_note(e, e.idle_rpm, 0, 0).pitch, 0.8f);
  EXPECT_FLOAT_EQ(engine_note(e, e.redline_rpm, 0, 0).pitch, 2.3f);
  float last = 0;
  for (float rpm = 0; rpm <= 9000; rpm += 250) {
    const float p = engine_note(e, rpm, 0.5f, 60).pitch;
    EXPECT_GE(p, last) << rpm;
    EXPECT_LE(p, 2.4f) << rpm;
    last = p;
  }
  // The 0.3 margin makes the throttle clearly audible at each speed, at a standstill too.
  for (float kmh : {0.f, 50.f, 150.f}) {
    EXPECT_GT(engine_note(e, 3000, 1, kmh).volume, engine_note(e, 3000, 0, kmh).volume + 0.3f) << kmh;
    EXPECT_FLOAT_EQ(engine_note(e, 3000, -1, kmh).volume, engine_note(e, 3000, 1, kmh).volume)
        << "braking loads the engine too";
    EXPECT_LE(engine_note(e, 3000, 1, kmh).volume, 1.f);
  }
  // NaN in all three inputs must still give the idle pitch.
  EXPECT_FLOAT_EQ(engine_note(e, std::nanf(""), std::nanf(""), std::nanf("")).pitch, 0.8f);
}

TEST(SquealVolume, SilentWhileGrippingOrCrawlingAndLouderWithMoreSlip) {
  // Slip and speed each have their own threshold: 0.2 is silent at 60 where 0.3 is heard, and even
  // 0.9 is silent at 10.
  EXPECT_EQ(squeal_volume(0.2f, 60), 0);
  EXPECT_EQ(squeal_volume(0.9f, 10), 0);
  EXPECT_GT(squeal_volume(0.3f, 60), 0);
  EXPECT_LT(squeal_volume(0.3f, 60), squeal_volume(0.6f, 60));
  EXPECT_FLOAT_EQ(squeal_volume(3, 60), 1);
}

}  // namespace
