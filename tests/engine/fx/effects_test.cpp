/*
 * Drives a simulated car over flat ground, with or without walls, and checks the particles, skid
 * marks, sounds and camera shake that result. A test first calls build(), which loads a fresh
 * scene and points the fixture's members into it. It then sets fields on Controls, which hands
 * them to the vehicle in the physics step, and lets the harness run simulated time. After that it
 * reads the particle field, the skid marks, the camera, the audio sources or the harness's list of
 * played sounds.
 */
#include "engine/fx/effects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/audio/audio.h"
#include "engine/core/game.h"
#include "engine/fx/quality.h"
#include "engine/physics/physics.h"
#include "engine/vehicle/vehicle.h"
#include "tests/support/harness.h"

namespace {

using eng::Collider;
using eng::FxField;
using eng::Object;
using eng::ParticleKind;
using eng::Scene;
using eng::Vec3;
using eng::Vehicle;

// Keeps the inputs in force between physics steps, so a test sets a value once and it holds until
// the test changes it. It must share its object with a Vehicle, because the pointer from get is
// used without a check.
class Controls : public eng::Component {
 public:
  float throttle = 0, steer = 0;
  bool handbrake = false;
  void physics_step() override { object().get<Vehicle>()->set_controls(throttle, steer, handbrake); }
};

struct Options {
  std::string ground_tag = "Road";
  bool effects = true;
  bool wall = false;
  bool side_wall = false;  // a long wall along the car's way, a little to its right
};

class EffectsTest : public ::testing::Test {
 protected:
  test::Harness h{{.step = 1.0 / 60.0}};
  Vehicle* car = nullptr;
  Controls* controls = nullptr;
  FxField* field = nullptr;
  eng::FollowCamera* camera = nullptr;

  // Loads a new scene and repoints the members, so pointers taken from an earlier build must not
  // be used afterwards. With effects off `field` is not assigned, so neither it nor alive() may be
  // used after such a build.
  void build(const Options& o) {
    h.load([&](Scene& s) {
      Object& ground = s.create("Ground");
      ground.set_tag(o.ground_tag);
      // The collider is 1 high and centred at -0.5, which puts the driving surface at y = 0.
      ground.transform().set_position({0, -0.5f, 0});
      ground.add_with<Collider>([](Collider& c) { c.size = {4000, 1, 4000}; });
      if (o.wall) {
        Object& wall = s.create("Wall");
        // One unit thick and centred at z = 40, so the near face is at 39.5, across the path of a
        // car that starts at z = 0.
        wall.transform().set_position({0, 1, 40});
        wall.add_with<Collider>([](Collider& c) { c.size = {60, 3, 1}; });
      }
      if (o.side_wall) {
        Object& wall = s.create("SideWall");
        // Covers x from 3.5 to 4.5 and z from 0 to 120, so the wall already runs beside the car at
        // its start.
        wall.transform().set_position({4, 1, 60});
        wall.add_with<Collider>([](Collider& c) { c.size = {1, 3, 120}; });
      }
      Object& c = s.create("Car");
      c.transform().set_position({0, 0.8f, 0});
      car = &c.add_with<Vehicle>([](Vehicle& v) { v.player_controlled = false; });
      controls = &c.add<Controls>();
      Object& cam = s.create("Camera");
      camera = &cam.add<eng::FollowCamera>();
      camera->target = c;
      // Leaves after the ground, walls, car and camera are in place, so scenes with and without
      // effects share the same physical set-up.
      if (!o.effects) return;
      field = &s.create("Effects").add<FxField>();
      auto& thud = c.add<eng::AudioSource>();
      thud.clip = "impact";
      auto& scrape = c.add<eng::AudioSource>();
      scrape.clip = "skid";
      // A looping clip does not end by itself, so is_playing() turning false later means that
      // something stopped it.
      scrape.loop = true;
      auto& fx = c.add<eng::VehicleFx>();
      fx.impact = thud;
      fx.scrape = scrape;
    });
  }

  int alive(ParticleKind kind) const {
    int n = 0;
    // slots() can hold dead particles as well, hence the alive() test; each match adds 1 to the
    // count.
    for (const eng::Particle& p : field->particles.slots()) n += p.alive() && p.kind == kind;
    return n;
  }

  // Up to speed in a straight line, then a handbrake turn.
  void drift() {
    controls->throttle = 1;
    h.run_seconds(3);
    controls->steer = 1;
    controls->handbrake = true;
    controls->throttle = 0.3f;
    h.run_seconds(1.2);
  }
};

TEST_F(EffectsTest, ADriftOnTheRoadSmokesAndLaysMarksWhileOffRoadOnlyDustRises) {
  const struct {
    const char* tag;
    bool smoke_and_marks;
  } cases[] = {{"Road", true}, {"Untagged", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    // A new scene for each tag, so the smoke and marks of the road run cannot leak into the counts
    // of the next one.
    build({.ground_tag = c.tag});
    controls->throttle = 1;
    h.run_seconds(3);
    EXPECT_EQ(alive(ParticleKind::Smoke), 0) << "straight driving grips: no smoke";
    EXPECT_EQ(field->marks.count(), 0);
    EXPECT_EQ(alive(ParticleKind::Dust) > 0, !c.smoke_and_marks);
    controls->steer = 1;
    controls->handbrake = true;
    controls->throttle = 0.3f;
    h.run_seconds(1.2);
    // Off the road this asks for at most 20 smoke particles, and the next check for at most 5
    // marks, rather than for none at all.
    EXPECT_EQ(alive(ParticleKind::Smoke) > 20, c.smoke_and_marks) << alive(ParticleKind::Smoke);
    EXPECT_EQ(field->marks.count() > 5, c.smoke_and_marks) << field->marks.count();
  }
}

TEST_F(EffectsTest, SmokeGrowsWithTheSlipAndStopsBelowTheThreshold) {
  build({});
  const eng::VehicleFx& fx = *car->object().get<eng::VehicleFx>();
  // smoke_rate is asked directly, with no driving. Just under the slip threshold, or at half the
  // minimum speed, the rate is exactly 0; above both it rises with slip and with speed.
  EXPECT_EQ(fx.smoke_rate(fx.slip_threshold * 0.9f, 15), 0);
  EXPECT_EQ(fx.smoke_rate(0.8f, fx.min_speed_ms * 0.5f), 0);
  EXPECT_LT(fx.smoke_rate(0.3f, 15), fx.smoke_rate(0.6f, 15));
  EXPECT_LT(fx.smoke_rate(0.6f, 5), fx.smoke_rate(0.6f, 15));
}

TEST_F(EffectsTest, AWallHitThrowsSparksPlaysTheThudAndShakesTheCamera) {
  build({.wall = true});
  controls->throttle = 1;
  // Stops at the first live spark, so the shake and the sound count below are read at the moment
  // of the hit.
  ASSERT_TRUE(h.run_until([&] { return alive(ParticleKind::Spark) > 0; }, 10)) << "no sparks at the wall";
  EXPECT_GT(camera->shake(), 0.f);
  int thuds = 0;
  for (const eng::SoundPlay& p : h.plays()) thuds += p.clip == "impact";
  EXPECT_EQ(thuds, 1);
}

// A scrape along a wall goes on throwing sparks and sounding after the hit that began it, and
// stops with the slide.
TEST_F(EffectsTest, AScrapeAlongAWallSparksAndSoundsWhileItSlides) {
  build({.side_wall = true});
  const eng::AudioSource* scrape = nullptr;
  // The car carries two audio sources, so the looping one is picked out by its clip.
  for (const eng::AudioSource* a : car->object().get_all<eng::AudioSource>())
    if (a->clip == "skid") scrape = a;
  ASSERT_NE(scrape, nullptr);
  controls->throttle = 1;
  controls->steer = 0.35f;  // into the wall at a shallow angle, then along it
  const auto* world = h.scene().find_system<eng::PhysicsWorld>();
  const auto on_wall = [&] {
    // A contact may have no other collider, so `other` is tested before its name is read.
    for (const eng::Collision& c : world->touching(*car->body()))
      if (c.other && c.other->object().name() == "SideWall") return true;
    return false;
  };
  ASSERT_TRUE(h.run_until(on_wall, 6)) << "the car never reached the wall";
  h.run_seconds(1.5);  // the first hit's sparks are out by now
  // Without contact at this point the spark count below would say nothing about scraping.
  ASSERT_TRUE(on_wall()) << "the car left the wall";
  EXPECT_GT(alive(ParticleKind::Spark), 5) << "no sparks along the scrape";
  EXPECT_TRUE(scrape->is_playing());
  // Braked to a stop against the wall: nothing slides, so the sparks die and the scrape
  // falls silent.
  controls->throttle = -1;
  controls->steer = 0;
  ASSERT_TRUE(h.run_until([&] { return car->speed_kmh() < 1; }, 4));
  // Nearly at a standstill, the input goes back to zero, and three more seconds let the remaining
  // sparks die.
  controls->throttle = 0;
  h.run_seconds(3);
  EXPECT_EQ(alive(ParticleKind::Spark), 0);
  EXPECT_FALSE(scrape->is_playing());
}

TEST_F(EffectsTest, TheSettingTurnsTheShakeOff) {
  build({.wall = true});
  camera->shake_enabled = false;
  controls->throttle = 1;
  // Sparks prove that the hit took place, so a shake of 0 comes from the setting and not from a
  // missed wall.
  ASSERT_TRUE(h.run_until([&] { return alive(ParticleKind::Spark) > 0; }, 10));
  EXPECT_EQ(camera->shake(), 0.f);
}

// Effects read the physics and never write it: the same drive ends in the same place to
// the last bit with them and without them.
TEST_F(EffectsTest, EffectsLeaveTheDriveBitForBitAsItWas) {
  // Index 0 holds the run without effects, index 1 the run with them.
  Vec3 ends[2];
  float speeds[2];
  for (int with = 0; with < 2; ++with) {
    build({.effects = with == 1, .wall = true});
    drift();
    controls->steer = 0;
    controls->handbrake = false;
    controls->throttle = 1;
    h.run_seconds(4);  // on into the wall
    ends[with] = car->transform().position();
    speeds[with] = car->speed_kmh();
  }
  // memcmp compares the bits themselves, so even 0 against -0 would count as a difference.
  EXPECT_EQ(std::memcmp(&ends[0], &ends[1], sizeof(Vec3)), 0);
  EXPECT_EQ(speeds[0], speeds[1]);
}

TEST_F(EffectsTest, BurstsTakeTheirKindAndTheQualityLevelCapsThePool) {
  for (eng::Quality q : {eng::Quality::Low, eng::Quality::High}) {
    SCOPED_TRACE(eng::quality_name(q));
    // The level is set before build() creates the field, so the field starts out under it.
    h.game().set_service(std::make_unique<eng::PresentationSettings>()).quality = q;
    build({});
    // Asks for 10000 pieces to overfill the pool. The equality with the cap needs every tested
    // level's cap to be at most 10000.
    field->burst(ParticleKind::Confetti, {0, 2, 0}, 10000, 5);
    EXPECT_EQ(field->particles.alive_count(), eng::quality_budget(q).particle_cap);
    EXPECT_EQ(alive(ParticleKind::Confetti), eng::quality_budget(q).particle_cap);
    EXPECT_EQ(field->marks.capacity(), eng::quality_budget(q).skid_segments);
  }
}

}  // namespace
