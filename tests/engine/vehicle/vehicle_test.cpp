#include "engine/vehicle/vehicle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/game.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "tests/support/harness.h"

namespace {

using eng::Collider;
using eng::ColliderShape;
using eng::Object;
using eng::Scene;
using eng::Vec3;
using eng::Vehicle;
using eng::WheelPos;

// Holds a speed with the throttle (a simple cruise control) and steers as told, every step.
class Driver : public eng::Component {
 public:
  float target_kmh = 0;
  float steer = 0;
  bool handbrake = false;
  bool hold_speed = true;
  float throttle = 0;  // used when hold_speed is false
  void physics_step() override {
    Vehicle* v = object().get<Vehicle>();
    // Signed: a cruise control reading the bare speed would floor reverse to slow a roll back.
    const float forward = glm::dot(v->body()->velocity(), v->transform().forward()) * 3.6f;
    const float t = hold_speed ? std::clamp((target_kmh - forward) * 0.3f, -1.f, 1.f) : throttle;
    v->set_controls(t, steer, handbrake);
  }
};

class VehicleTest : public ::testing::Test {
 protected:
  // The step is fixed at 1/60 s, so the frame counts in these tests convert to time: 60 frames are
  // one second.
  test::Harness h{{.step = 1.0 / 60.0}};
  Vehicle* car = nullptr;
  Driver* driver = nullptr;

  // May be called several times in one test. The extra callback runs last, when the ground and the
  // car already exist, so it can look the car up by name and attach things to it.
  void build(const std::function<void(Scene&)>& extra = {}) {
    h.load([&](Scene& s) {
      Object& ground = s.create("Ground");
      ground.set_tag("Road");
      // The ground box is 1 high and centred at -0.5, which puts its top face at y = 0, the height
      // that the contact points are checked against.
      ground.transform().set_position({0, -0.5f, 0});
      ground.add_with<Collider>([](Collider& c) { c.size = {4000, 1, 4000}; });
      Object& o = s.create("Car");
      o.set_tag("Player");
      o.transform().set_position({0, 0.8f, 0});
      car = &o.add_with<Vehicle>([](Vehicle& v) { v.player_controlled = false; });
      driver = &o.add<Driver>();
      if (extra) extra(s);
    });
  }

  // One rear wheel stands for the whole rear axle. The tests treat 0.25 as the border between grip
  // and slide, whichever way the car is steered.
  float rr_slip() { return car->wheel(WheelPos::RearRight).sideways_slip; }

  // Frames at 60 fps until the car holds target_kmh, driving straight.
  void get_up_to(float kmh) {
    driver->target_kmh = kmh;
    driver->steer = 0;
    ASSERT_TRUE(h.run_until([&] { return std::fabs(car->speed_kmh() - kmh) < 1.5f; }, 30))
        << car->speed_kmh();
    // The wait ends on the first frame within 1.5 km/h of the target, so one more second lets the
    // speed settle before anything is measured.
    h.run_seconds(1);
  }
};

// A wedge rising along +Z: width x height over length.
std::shared_ptr<eng::MeshData> ramp_mesh(float width, float height, float length) {
  // Six corners make the wedge, centred on x = 0 with its foot at z = 0. The triangles are wound
  // so that their right-hand normals point outwards, and there are none for the underside, which
  // rests on the ground.
  auto m = std::make_shared<eng::MeshData>();
  const float x = width / 2;
  m->vertices = {{-x, 0, 0},           {x, 0, 0},      {x, height, length},
                 {-x, height, length}, {x, 0, length}, {-x, 0, length}};
  m->indices = {0, 2, 1, 0, 3, 2,   // slope
                3, 4, 2, 3, 5, 4,   // back wall
                0, 5, 3, 1, 2, 4};  // sides
  return m;
}

// Counts the longest run of frames with all four wheels off the ground.
int longest_flight(test::Harness& h, Vehicle& car, int frames) {
  int run = 0, best = 0;
  for (int i = 0; i < frames; ++i) {
    h.step();
    // A single wheel touching down ends the run: 30 frames up, one touch and 52 frames up give 52,
    // not 82.
    bool any = false;
    for (const eng::Wheel& w : car.wheels()) any = any || w.grounded;
    run = any ? 0 : run + 1;
    best = std::max(best, run);
  }
  return best;
}

TEST_F(VehicleTest, SettlesOnItsWheelsAtRest) {
  build();
  // With the Driver off, no cruise control can hide a car that creeps by correcting its speed.
  driver->set_enabled(false);
  h.run_seconds(2);
  for (const eng::Wheel& w : car->wheels()) {
    EXPECT_TRUE(w.grounded);
    EXPECT_LT(w.sideways_slip, 1e-3f);
    EXPECT_NEAR(w.contact_point.y, 0.f, 1e-3f);
  }
  EXPECT_LT(car->speed_kmh(), 0.1f);
  EXPECT_NEAR(car->transform().euler().y, 0.f, 0.1f);
}

TEST_F(VehicleTest, HandbrakeTurnFrom60SlidesTheRearAndStraighteningGripsAgain) {
  for (float steer : {1.f, -1.f, 0.6f}) {
    SCOPED_TRACE(steer);
    build();
    get_up_to(60);
    driver->steer = steer;
    driver->handbrake = true;
    driver->hold_speed = false;
    driver->throttle = 0;
    int frames_to_slide = -1;
    for (int i = 0; i < 60 && frames_to_slide < 0; ++i) {
      h.step();
      if (rr_slip() > 0.25f) frames_to_slide = i + 1;
    }
    EXPECT_GE(frames_to_slide, 1) << "no slide within 1 s";
    // The locked rear wheels turn slower than the road passes under them.
    EXPECT_LT(car->wheel(WheelPos::RearLeft).forward_slip, -0.5f);
    EXPECT_NEAR(car->wheel(WheelPos::FrontLeft).forward_slip, 0.f, 0.05f);
    h.run_seconds(0.3);
    // Off the throttle with the wheel straight: a spinning rear would keep the slide going.
    driver->steer = 0;
    driver->handbrake = false;
    int frames_to_grip = -1;
    for (int i = 0; i < 120 && frames_to_grip < 0; ++i) {
      h.step();
      if (rr_slip() < 0.25f) frames_to_grip = i + 1;
    }
    EXPECT_GE(frames_to_grip, 1) << "still sliding 2 s after straightening";
    // And it stays in grip once caught.
    float after = 0;
    for (int i = 0; i < 120; ++i) {
      h.step();
      after = std::max(after, rr_slip());
    }
    EXPECT_LT(after, 0.25f);
  }
}

// An overdone handbrake turn (the handbrake held on with full lock for over a second, then the
// throttle open) spins the car round with no assist; the light assist stands aside while the
// handbrake is pulled and its checks are soft enough that it still spins; the strong one
// holds the slide short of a spin.
TEST_F(VehicleTest, OverdoneTheCarSpinsUnlessTheStrongAssistHoldsIt) {
  struct Case {
    eng::DriftAssist assist;
    bool spins;
  };
  const Case cases[] = {
      {eng::DriftAssist::Off, true}, {eng::DriftAssist::Light, true}, {eng::DriftAssist::Strong, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.assist));
    build();
    car->assist = c.assist;
    get_up_to(70);
    driver->hold_speed = false;
    driver->throttle = 0.2f;
    driver->steer = -1;
    driver->handbrake = true;
    float most = 0;
    for (int i = 0; i < 60 * 3; ++i) {
      if (i == 75) {
        driver->handbrake = false;
        driver->throttle = 1;
      }
      h.step();
      const Vec3 v = car->body()->velocity();
      if (glm::length(v) < 3) break;
      const float slide = std::fabs(glm::degrees(
          std::atan2(glm::dot(v, car->transform().right()), glm::dot(v, car->transform().forward()))));
      most = std::max(most, slide);
    }
    EXPECT_EQ(most > 100, c.spins) << most;
  }
}

// A driver holding a slide at an angle by counter-steer alone (a stiff hand: steer by the
// angle's error, no feel for its rate), as a PD loop at 50 Hz.
class SlideHolder : public eng::Component {
 public:
  float target = 25;  // degrees of slide, to the left
  void physics_step() override {
    Vehicle* v = object().get<Vehicle>();
    const Vec3 vel = v->body()->velocity();
    const float slide = glm::degrees(
        std::atan2(glm::dot(vel, v->transform().right()), glm::dot(vel, v->transform().forward())));
    const float steer = slide + 2 * (slide - target);
    v->set_controls(std::clamp(0.8f + 0.05f * (target - slide), 0.f, 1.f),
                    std::clamp(steer / v->def.max_steer_deg, -1.f, 1.f), false);
    last = slide;
  }
  float last = 0;
};

// The assist's slide damper steadies a slide its driver holds: after the same handbrake
// flick, the same stiff-handed driver's slide swings far less with the light assist than with
// none over its last two seconds.
TEST_F(VehicleTest, TheLightAssistSteadiesAHeldSlide) {
  float swing[2] = {0, 0};
  for (int light = 0; light < 2; ++light) {
    build();
    car->assist = light ? eng::DriftAssist::Light : eng::DriftAssist::Off;
    car->def.engine.torque_curve = {{1000, 250}, {4500, 330}, {7000, 290}};  // a drift car's engine
    get_up_to(70);
    driver->hold_speed = false;
    driver->throttle = 0;
    driver->steer = -1;
    driver->handbrake = true;
    h.step(20);
    driver->set_enabled(false);
    auto& holder = car->object().add<SlideHolder>();
    h.step(120);
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < 120; ++i) {
      h.step();
      low = std::min(low, holder.last);
      high = std::max(high, holder.last);
    }
    swing[light] = high - low;
  }
  EXPECT_LT(swing[1], 0.5f * swing[0]) << swing[0] << " " << swing[1];
}

// With no key down in a slide, the keys' steering lets the front wheels follow the front
// axle's travel (as a car's caster does) under the assist; with it off they come straight.
TEST_F(VehicleTest, NoKeyDownInASlideLetsTheFrontFollowItsTravel) {
  for (auto assist : {eng::DriftAssist::Off, eng::DriftAssist::Light}) {
    SCOPED_TRACE(static_cast<int>(assist));
    build();
    car->assist = assist;
    get_up_to(70);
    driver->hold_speed = false;
    driver->steer = -1;
    driver->handbrake = true;
    h.step(25);
    driver->set_enabled(false);
    car->player_controlled = true;
    h.step(12);  // the wheels turn at a limited rate
    const Vec3 front = car->transform().transform_point({0, 0, car->def.axle_front});
    const Vec3 vf = car->body()->point_velocity(front);
    const float travel = glm::degrees(
        std::atan2(glm::dot(vf, car->transform().right()), glm::dot(vf, car->transform().forward())));
    const float steer = car->wheel(WheelPos::FrontLeft).steer_deg;
    ASSERT_GT(travel, 8.f) << "no slide to steer in";
    if (assist == eng::DriftAssist::Off)
      EXPECT_LT(std::fabs(steer), 2.f);
    else
      EXPECT_GT(steer, 0.5f * travel) << travel;
  }
}

// Flooring it from rest pulls away on the tyres: the slipping clutch of a standing start passes
// no more torque than the driven tyres can put down (an engine that, through first gear,
// would spin them away), so they never spin far past their grip.
TEST_F(VehicleTest, AFullThrottleStandingStartPullsAwayWithoutLightingTheTyresUp) {
  build();
  car->def.engine.torque_curve = {{1000, 150}, {4000, 200}, {7000, 170}};
  h.run_seconds(1);  // settled on its wheels
  driver->hold_speed = false;
  driver->throttle = 1;
  float worst = 0;
  for (int i = 0; i < 90; ++i) {
    h.step();
    worst = std::max(worst, car->wheel(WheelPos::RearLeft).forward_slip);
  }
  EXPECT_LT(worst, 0.4f);
  EXPECT_GT(car->speed_kmh(), 15.f);
}

TEST_F(VehicleTest, StraightAndGentleTurnsAt60StayInGrip) {
  for (float steer : {0.f, 0.15f, -0.3f, 0.4f}) {
    SCOPED_TRACE(steer);
    build();
    get_up_to(60);
    driver->steer = steer;
    float peak = 0;
    for (int i = 0; i < 300; ++i) {
      h.step();
      // The peak covers all four wheels over five seconds, so a short slip on one wheel is enough
      // to fail.
      for (const eng::Wheel& w : car->wheels()) peak = std::max(peak, w.sideways_slip);
    }
    EXPECT_LT(peak, 0.25f);
    EXPECT_NEAR(car->speed_kmh(), 60, 5);
  }
}

TEST_F(VehicleTest, AThreeMetreRampAt80KeepsAllWheelsUpForFiftyFrames) {
  build([](Scene& s) {
    Object& ramp = s.create("Ramp");
    ramp.set_tag("Road");
    // The ramp's foot is at z = 150 and its lip at z = 164, 3 m up, a slope of about 12 degrees.
    // Waiting for z > 140 therefore measures the speed just before the climb, and the flight is
    // counted from there.
    ramp.transform().set_position({0, 0, 150});
    ramp.add_with<Collider>([](Collider& c) {
      c.shape = ColliderShape::Mesh;
      c.mesh = ramp_mesh(8, 3, 14);
    });
  });
  driver->target_kmh = 80;
  ASSERT_TRUE(h.run_until([&] { return car->transform().position().z > 140; }, 30));
  EXPECT_NEAR(car->speed_kmh(), 80, 4);
  const int flight = longest_flight(h, *car, 240);
  EXPECT_GE(flight, 50);
  // Checked once more in the air: no contact, no slip.
  build([](Scene& s) {
    Object& ramp = s.create("Ramp");
    ramp.transform().set_position({0, 0, 150});
    ramp.add_with<Collider>([](Collider& c) {
      c.shape = ColliderShape::Mesh;
      c.mesh = ramp_mesh(8, 3, 14);
    });
  });
  // The rebuild made a new Driver whose target is 0 again.
  driver->target_kmh = 80;
  // z = 170 is 6 m beyond the lip, about a quarter of a second into the flight at 80 km/h.
  ASSERT_TRUE(h.run_until([&] { return car->transform().position().z > 170; }, 30));
  for (const eng::Wheel& w : car->wheels()) {
    EXPECT_FALSE(w.grounded);
    EXPECT_EQ(w.sideways_slip, 0.f);
    EXPECT_EQ(w.forward_slip, 0.f);
  }
  // It lands on its wheels, still heading on.
  h.run_seconds(2);
  int grounded = 0;
  for (const eng::Wheel& w : car->wheels()) grounded += w.grounded ? 1 : 0;
  EXPECT_EQ(grounded, 4);
  // Landing on four wheels is not enough: the car must also have travelled well past the ramp.
  EXPECT_GT(car->transform().position().z, 200);
}

// Handling comes from the vehicle's data: a stronger, faster car pulls away and tops out
// higher than a heavy, slow one.
TEST_F(VehicleTest, HandlingFollowsTheVehiclesData) {
  struct Case {
    eng::VehicleDef def;
    float speed_after_4s = 0, top = 0;
  };
  auto engine = [](float peak) {
    eng::EngineDef e;
    for (eng::Vec2& p : e.torque_curve) p.y *= peak / 200;
    return e;
  };
  Case cases[] = {{{.mass = 1000, .top_speed_kmh = 170, .engine = engine(260)}},
                  {{.mass = 1800, .top_speed_kmh = 110, .engine = engine(160)}}};
  for (Case& c : cases) {
    build();
    car->def = c.def;
    car->body()->mass = c.def.mass;
    car->body()->set_linear_drag(0.01f);  // the road's
    driver->hold_speed = false;
    driver->throttle = 1;
    h.run_seconds(4);
    c.speed_after_4s = car->speed_kmh();
    h.run_seconds(40);
    c.top = car->speed_kmh();
    // The garage's top speed, within 3 %.
    EXPECT_NEAR(c.top, c.def.top_speed_kmh, c.def.top_speed_kmh * 0.03f);
  }
  EXPECT_GT(cases[0].speed_after_4s, cases[1].speed_after_4s + 10);
  EXPECT_GT(cases[0].top, cases[1].top + 30);
}

TEST_F(VehicleTest, BrakingStopsTheCarAndHeldOnItReverses) {
  build();
  get_up_to(60);
  driver->hold_speed = false;
  driver->throttle = -1;
  const float z0 = car->transform().position().z;
  // Projecting the velocity on the car's nose gives a signed speed, negative in reverse, which
  // tells backing up from driving on. The factor 3.6 turns m/s into km/h.
  auto forward_kmh = [&] { return glm::dot(car->body()->velocity(), car->transform().forward()) * 3.6f; };
  ASSERT_TRUE(h.run_until([&] { return forward_kmh() < 1.f; }, 10));
  // 60 km/h at about 0.75 g of braking: some 19 m.
  EXPECT_LT(car->transform().position().z - z0, 25.f);
  EXPECT_GT(car->transform().position().z - z0, 12.f);
  // The throttle is still at -1: the same held input that stopped the car now has to drive it
  // backwards.
  h.run_seconds(6);
  EXPECT_LT(forward_kmh(), -15.f);
  EXPECT_GT(forward_kmh(), -32.f);  // reverse is limited to a crawl
}

TEST_F(VehicleTest, HigherDragCoastsTheCarAShorterWay) {
  // Starting from the largest float lets the first drag pass with any distance; each later one
  // must beat the distance before it.
  float last = std::numeric_limits<float>::max();
  for (float drag : {0.01f, 0.5f, 1.f, 1.5f}) {
    SCOPED_TRACE(drag);
    build();
    get_up_to(50);
    // Drag is raised only after the car is up to speed, so every run coasts from about 50 km/h.
    car->body()->set_linear_drag(drag);
    driver->hold_speed = false;
    driver->throttle = 0;
    const float z0 = car->transform().position().z;
    h.run_seconds(8);
    const float coasted = car->transform().position().z - z0;
    EXPECT_LT(coasted, last);
    last = coasted;
  }
}

TEST_F(VehicleTest, KinematicOnAndOffBringsTheDrivenCarToRest) {
  build();
  get_up_to(60);
  driver->set_enabled(false);
  car->set_controls(0, 0, false);
  // No step runs between on and off, so the switch itself has to drop the car's motion. Two steps
  // later it must not have come back.
  car->body()->set_kinematic(true);
  car->body()->set_kinematic(false);
  h.step(2);
  EXPECT_LT(car->speed_kmh(), 1.f);
  const Vec3 p = car->transform().position();
  h.run_seconds(1);
  EXPECT_LT(glm::distance(p, car->transform().position()), 0.05f);
}

TEST_F(VehicleTest, TheSameInputsGiveBitEqualRuns) {
  auto run = [](std::vector<float>& out) {
    test::Harness h;
    Vehicle* car = nullptr;
    h.load([&](Scene& s) {
      Object& ground = s.create("Ground");
      ground.transform().set_position({0, -0.5f, 0});
      ground.add_with<Collider>([](Collider& c) { c.size = {4000, 1, 4000}; });
      for (int i = 0; i < 6; ++i) {
        Object& box = s.create("Crate");
        box.transform().set_position({i * 3.f - 8, 0.5f, 60});
        box.add<eng::RigidBody>().mass = 50;
        box.add<Collider>();
      }
      Object& o = s.create("Car");
      o.transform().set_position({0, 0.8f, 0});
      car = &o.add_with<Vehicle>([](Vehicle& v) { v.player_controlled = false; });
    });
    for (int frame = 0; frame < 20 * 60; ++frame) {
      const float t = frame / 60.f;
      car->set_controls(t < 12 ? 0.7f : -0.5f, std::sin(t * 0.9f), std::fmod(t, 5.f) > 4.f);
      h.step();
    }
    for (Object* o : h.scene().roots()) {
      const Vec3 p = o->transform().position();
      const eng::Quat q = o->transform().rotation();
      out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
  };
  std::vector<float> a, b;
  run(a);
  run(b);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
  // The run did something: the car left the start.
  EXPECT_GT(std::fabs(a[a.size() - 7]) + std::fabs(a[a.size() - 5]), 20.f);
}

TEST_F(VehicleTest, InputModesPickTheSteeringSource) {
  build();
  driver->set_enabled(false);
  car->player_controlled = true;
  struct Case {
    int mode;
    eng::TouchControls touch;
    float sign;  // of the front wheels' steer after a while
  };
  // Sources that disagree are set together, so the sign of the steering shows which one the mode
  // listened to. In mode 1 the right button is held while the wheel is at -1, and the car must go
  // left.
  const Case cases[] = {
      {0, {.right = true}, 1},
      {0, {.left = true, .wheel = 1, .tilt = 1}, -1},  // buttons mode ignores wheel and tilt
      {1, {.right = true, .wheel = -1}, -1},
      {2, {.left = true, .wheel = -1, .tilt = 0.8f}, 1},
      {7, {.right = true, .wheel = 1, .tilt = -0.8f}, -1},  // no such mode: still tilt
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    car->set_input_mode(c.mode);
    car->set_touch(c.touch);
    // The steering carries over from the case before, so half a second is given for it to cross to
    // the other side.
    h.step(30);
    EXPECT_EQ(std::copysign(1.f, car->wheel(WheelPos::FrontLeft).steer_deg), c.sign);
    EXPECT_GT(std::fabs(car->wheel(WheelPos::FrontLeft).steer_deg), 5.f);
    EXPECT_EQ(car->wheel(WheelPos::RearLeft).steer_deg, 0.f);
  }
  // The last case set mode 7, so an unknown number must also be reported as Tilt.
  EXPECT_EQ(car->input_mode(), eng::InputMode::Tilt);
  // Keys and the gas pedal sum: W drives forward with no touch at all.
  car->set_touch({});
  h.input().press(eng::Key::W);
  h.run_seconds(2);
  EXPECT_GT(car->speed_kmh(), 15.f);
  EXPECT_GT(glm::dot(car->body()->velocity(), car->transform().forward()), 0.f);
}

TEST_F(VehicleTest, PlayerInputReachesTheCarOnlyWhileItsGateIsShown) {
  Object* gate = nullptr;
  build([&](Scene& s) { gate = &s.create("DriveControls"); });
  driver->set_enabled(false);
  car->player_controlled = true;
  car->set_input_gate(gate);
  h.run_seconds(1);  // settled on its wheels
  const Vec3 start = car->transform().position();
  // Each source held on (true) or let go (false); each must drive or steer the car.
  struct Source {
    const char* name;
    std::function<void(bool)> hold;
  };
  const Source sources[] = {
      {"W key", [&](bool on) { on ? h.input().press(eng::Key::W) : h.input().release(eng::Key::W); }},
      {"D key", [&](bool on) { on ? h.input().press(eng::Key::D) : h.input().release(eng::Key::D); }},
      {"pad trigger", [&](bool on) { h.input().set_analog({.throttle = on ? 1.f : 0.f}); }},
      {"pad stick", [&](bool on) { h.input().set_analog({.steer = on ? -1.f : 0.f}); }},
      {"GAS pedal", [&](bool on) { car->set_touch({.gas = on}); }},
      {"> button", [&](bool on) { car->set_touch({.right = on}); }},
  };
  // Either sign counts, because the D key, the stick and the button steer without moving the car,
  // while the others move it without steering.
  auto reacts = [&] { return car->speed_kmh() > 5.f || std::fabs(car->steering()) > 0.5f; };
  for (const Source& src : sources) {
    SCOPED_TRACE(src.name);
    gate->set_active(false);
    // The source is held while the gate is hidden and is not pressed again once it is shown, so an
    // input already held must take effect when the gate opens.
    src.hold(true);
    h.run_seconds(1.5);
    EXPECT_FALSE(reacts());
    EXPECT_EQ(car->wheel(WheelPos::FrontLeft).steer_deg, 0.f);
    EXPECT_LT(glm::distance(start, car->transform().position()), 0.05f);
    gate->set_active(true);
    h.run_seconds(1.5);
    EXPECT_TRUE(reacts());
    src.hold(false);
    // The car goes back to its start, upright and still, because the next source measures its
    // distance from the same point.
    car->body()->teleport(start, eng::Quat(1, 0, 0, 0));
    car->body()->set_velocity(Vec3(0));
    h.run_seconds(0.5);
  }
  // A gate inside a hidden parent is hidden; a destroyed gate stays closed; no gate opens.
  h.input().press(eng::Key::W);
  Object& panel = h.scene().create("Panel");
  gate->transform().set_parent(&panel);
  panel.set_active(false);
  h.run_seconds(1);
  EXPECT_LT(car->speed_kmh(), 0.5f);
  gate->destroy();
  h.run_seconds(1);
  EXPECT_FALSE(car->input_open());
  EXPECT_LT(car->speed_kmh(), 0.5f);
  // W has been held since before the panel was hidden, so clearing the gate is enough to set the
  // car moving.
  car->set_input_gate(nullptr);
  h.run_seconds(1);
  EXPECT_GT(car->speed_kmh(), 5.f);
}

TEST_F(VehicleTest, TheCarFeedsTriggersAndWallHits) {
  struct Log : eng::Component {
    std::vector<std::string> events;
    void on_trigger_enter(Collider& o) override { events.push_back("enter:" + o.object().tag()); }
    void on_trigger_exit(Collider& o) override { events.push_back("exit:" + o.object().tag()); }
    void on_collision_enter(const eng::Collision& c) override {
      if (c.other->object().tag() == "Road") return;
      events.push_back("hit:" + c.other->object().tag());
      // The driver lifts off after the crash, as a player would.
      object().get<Driver>()->set_enabled(false);
      object().get<Vehicle>()->set_controls(0, 0, false);
    }
  };
  Log* log = nullptr;
  build([&](Scene& s) {
    Object& zone = s.create("Zone");
    zone.set_tag("ShockMission");
    zone.transform().set_position({0, 1, 40});
    zone.add_with<Collider>([](Collider& c) {
      c.size = {10, 3, 10};
      c.is_trigger = true;
    });
    Object& wall = s.create("Wall");
    wall.set_tag("Wall");
    wall.transform().set_position({0, 1, 90});
    wall.add_with<Collider>([](Collider& c) { c.size = {20, 3, 1}; });
    Object& volume = s.create("Volume", s.find("Car"));
    volume.set_tag("Player");
    volume.add_with<Collider>([](Collider& c) {
      c.size = {2, 1.2f, 4.4f};
      c.is_trigger = true;
    });
  });
  log = &car->object().add<Log>();
  driver->target_kmh = 40;
  h.run_seconds(12);
  // The car comes to rest against the wall; Bullet may report that contact again as it
  // settles, but nothing else.
  ASSERT_GE(log->events.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(log->events.begin(), log->events.begin() + 3),
            (std::vector<std::string>{"enter:ShockMission", "exit:ShockMission", "hit:Wall"}));
  for (std::size_t i = 3; i < log->events.size(); ++i) EXPECT_EQ(log->events[i], "hit:Wall");
}

TEST_F(VehicleTest, TheFollowCameraSettlesBehindItsTarget) {
  eng::FollowCamera* cam = nullptr;
  build([&](Scene& s) { cam = &s.create("Camera").add<eng::FollowCamera>(); });
  cam->set_target(&car->object());
  driver->target_kmh = 30;
  // Three seconds of turning give the car a new heading, so the camera has to swing round to be
  // behind it when it stops.
  driver->steer = 0.3f;
  h.run_seconds(3);
  driver->target_kmh = 0;
  driver->steer = 0;
  h.run_seconds(4);
  const eng::Transform& t = car->transform();
  Vec3 back = -t.forward();
  // The height is removed before normalizing, so a pitched car does not alter the level distance
  // or the camera's height.
  back.y = 0;
  const Vec3 expected = t.position() + glm::normalize(back) * cam->distance + Vec3(0, cam->height, 0);
  EXPECT_LT(glm::distance(cam->transform().position(), expected), 0.3f);
  EXPECT_NE(cam->object().get<eng::Camera>(), nullptr);
  // Pointed elsewhere and snapped, it sits at the new target's resting place.
  Object& other = h.scene().create("Other");
  other.transform().set_position({100, 0, 100});
  cam->set_target(&other);
  cam->snap();
  // The new target has no rotation and so faces +Z, which puts the resting place at a smaller z.
  EXPECT_LT(glm::distance(cam->transform().position(), Vec3(100, cam->height, 100 - cam->distance)), 1e-3f);
  other.destroy();
  h.step(2);  // an emptied target leaves the camera where it was
  EXPECT_FALSE(cam->target);
}

TEST_F(VehicleTest, TheFollowCameraNeverGoesThroughAWallBehindTheCar) {
  eng::FollowCamera* cam = nullptr;
  Object* wall = nullptr;
  build([&](Scene& s) {
    cam = &s.create("Camera").add<eng::FollowCamera>();
    // A building's wall 3 m behind the car, taller than the camera rides.
    wall = &s.create("Wall");
    // The wall is 1 thick and centred at -3.5, so its near face is at z = -3, the limit checked in
    // every frame below.
    wall->transform().set_position({0, 5, -3.5f});
    wall->add_with<Collider>([](Collider& c) { c.size = {30, 10, 1}; });
  });
  cam->set_target(&car->object());
  cam->snap();
  for (int i = 0; i < 120; ++i) {
    h.step();
    ASSERT_GT(cam->transform().position().z, -3.f) << "frame " << i << ": the camera is inside the wall";
  }
  const float pulled = glm::distance(cam->transform().position(), car->transform().position());
  EXPECT_LT(pulled, 4.f);
  // The wall gone, the camera eases back out rather than jumping.
  wall->destroy();
  h.step(2);
  const float next = glm::distance(cam->transform().position(), car->transform().position());
  EXPECT_GT(next, pulled);
  // Two frames may move the camera out by less than 1.5; a jump to its full distance would exceed
  // that.
  EXPECT_LT(next, pulled + 1.5f);
  h.run_seconds(3);
  // The car has stood still facing +Z, so straight behind it is -Z and no heading is needed.
  const Vec3 expected = car->transform().position() + Vec3(0, cam->height, -cam->distance);
  EXPECT_LT(glm::distance(cam->transform().position(), expected), 0.3f);
}

// A drive of throttle, a handbrake flick into a slide and counter-steer, given by physics
// step, so the frame rate decides nothing but when frames fall: what the car does at each
// physics step is the same, bit for bit, at 30, 60 or 144 frames a second.
class StepScript : public eng::Component {
 public:
  int steps = 0;
  std::vector<float> trace;  // velocity, turn rate and the wheels' slips, every step
  void physics_step() override {
    Vehicle* v = object().get<Vehicle>();
    const Vec3 vel = v->body()->velocity(), turn = v->body()->angular_velocity();
    trace.insert(trace.end(), {vel.x, vel.y, vel.z, turn.x, turn.y, turn.z});
    for (const auto& w : v->wheels()) trace.insert(trace.end(), {w.sideways_slip, w.forward_slip});
    if (steps < 150)
      v->set_controls(1, 0, false);
    else if (steps < 162)
      v->set_controls(0.6f, 1, true);
    else
      v->set_controls(1, -0.6f, false);
    ++steps;
  }
};

TEST(VehicleRates, TheSameDriveTakesTheSamePathAt30And60And144Fps) {
  std::vector<float> reference;
  for (const double fps : {60.0, 30.0, 144.0}) {
    test::Harness h{{.step = 1.0 / fps}};
    StepScript* script = nullptr;
    h.load([&](Scene& s) {
      Object& ground = s.create("Ground");
      ground.set_tag("Road");
      ground.transform().set_position({0, -0.5f, 0});
      ground.add_with<Collider>([](Collider& c) { c.size = {4000, 1, 4000}; });
      Object& o = s.create("Car");
      o.transform().set_position({0, 0.8f, 0});
      o.add_with<Vehicle>([](Vehicle& v) { v.player_controlled = false; });
      script = &o.add<StepScript>();
    });
    ASSERT_TRUE(h.run_until([&] { return script->steps >= 300; }, 10)) << fps;
    std::vector<float> trace(script->trace.begin(), script->trace.begin() + 300 * 14);
    const float speed = std::hypot(trace[299 * 14], trace[299 * 14 + 2]);
    EXPECT_GT(speed, 5.f) << "the drive moved the car at " << fps << " fps";
    if (reference.empty()) {
      reference = trace;
      continue;
    }
    EXPECT_EQ(std::memcmp(trace.data(), reference.data(), trace.size() * sizeof(float)), 0)
        << "the path at " << fps << " fps parts from the one at 60";
  }
}

}  // namespace
