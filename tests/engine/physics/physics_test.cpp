#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {

using eng::Collider;
using eng::ColliderShape;
using eng::Object;
using eng::RigidBody;
using eng::Scene;
using eng::Vec3;

// Records the contact hooks its object receives, as "enter:Tag", "exit:Tag", "hit:Tag".
class ContactLog : public eng::Component {
 public:
  std::vector<std::string> events;
  bool destroy_other_on_enter = false;
  void on_trigger_enter(Collider& other) override {
    events.push_back("enter:" + other.object().tag());
    if (destroy_other_on_enter) other.object().destroy();
  }
  void on_trigger_exit(Collider& other) override { events.push_back("exit:" + other.object().tag()); }
  void on_collision_enter(const eng::Collision& c) override {
    events.push_back("hit:" + c.other->object().tag());
    normal = c.normal;
    speed = c.relative_speed;
    if (first_speed == 0 && c.other->object().tag() == "Wall") first_speed = speed;
  }
  Vec3 normal{0};
  float speed = 0;
  float first_speed = 0;  // of the first hit with a "Wall"
};

// The size is the full edge length: a box of {1, 1, 1} reaches 0.5 from its centre on each axis.
Collider& add_box(Object& o, Vec3 size, bool trigger = false) {
  return o.add_with<Collider>([&](Collider& c) {
    c.shape = ColliderShape::Box;
    c.size = size;
    c.is_trigger = trigger;
  });
}

// Gravity is off unless asked for, so a mover without a floor glides at constant height and its x
// position follows from speed and time.
RigidBody& add_body(Object& o, bool gravity = false) {
  return o.add_with<RigidBody>([&](RigidBody& b) {
    b.mass = 100;
    b.use_gravity = gravity;
  });
}

class PhysicsTest : public ::testing::Test {
 protected:
  test::Harness h{{.step = 1.0 / 60.0}};
  // Fetched from the harness's current scene at each call and not stored, because several tests
  // load a new scene per case.
  eng::PhysicsWorld& world() { return h.scene().system<eng::PhysicsWorld>(); }
};

// A mover sliding along +X through a zone at x = 10: exactly one enter and one exit on both
// sides, however the mover carries its colliders.
TEST_F(PhysicsTest, DrivingThroughATriggerGivesOneEnterAndOneExitOnBothSides) {
  struct Case {
    const char* name;
    bool mover_has_solid;
    bool mover_has_trigger;
    // Has an effect only together with mover_has_trigger, which guards the code that creates the
    // child.
    bool mover_trigger_on_child;
    bool kinematic;
  };
  const Case cases[] = {
      {"solid box", true, false, false, false},
      {"solid box and trigger volume", true, true, false, false},
      {"trigger volume on a child", true, true, true, false},
      {"trigger volume alone", false, true, false, false},
      {"kinematic carrier", true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContactLog* car_log = nullptr;
    ContactLog* zone_log = nullptr;
    RigidBody* body = nullptr;
    h.load([&](Scene& s) {
      Object& zone = s.create("Zone");
      zone.set_tag("FireMission");
      zone.transform().set_position({10, 0, 0});
      add_box(zone, {4, 4, 4}, true);
      zone_log = &zone.add<ContactLog>();
      Object& car = s.create("Car");
      car.set_tag("Player");
      body = &add_body(car);
      body->set_kinematic(c.kinematic);
      if (c.mover_has_solid) add_box(car, {1.8f, 1, 4});
      if (c.mover_has_trigger) {
        // Without a child the holder is the car itself, so the solid box and the volume end up on
        // one object.
        Object& holder = c.mover_trigger_on_child ? s.create("Volume", &car) : car;
        holder.set_tag("Player");  // the zone sees the tag of the volume it met
        add_box(holder, {2, 1.2f, 4.2f}, true);
      }
      // The log sits on the car even when the volume is on a child, so that row also shows a
      // child's contacts reaching the object that carries the body.
      car_log = &car.add<ContactLog>();
    });
    h.step();
    body->set_velocity({6, 0, 0});
    // At 6 m/s, 300 steps of 1/60 s cover about 30 m. The zone ends at x = 12, so the mover is
    // well clear of it when the loop ends.
    for (int i = 0; i < 300; ++i) {
      // The kinematic row is driven by writing its transform: 0.1 m a step equals 6 m/s at 60
      // steps a second, the same pace as the other rows.
      if (c.kinematic) {
        Object& car = body->object();
        car.transform().set_position(car.transform().position() + Vec3(0.1f, 0, 0));
      }
      h.step();
    }
    // Shows that the mover really passed the zone; a body stuck inside would also lack its exit
    // event.
    EXPECT_GT(body->transform().position().x, 20.f);
    // In the rows with two colliders both overlap the zone, yet the car and the zone each expect a
    // single pair of events.
    EXPECT_EQ(car_log->events, (std::vector<std::string>{"enter:FireMission", "exit:FireMission"}));
    EXPECT_EQ(zone_log->events, (std::vector<std::string>{"enter:Player", "exit:Player"}));
  }
}

// The 4 m boxes stand 1 m apart and overlap deeply, but neither object has a body, so no event is
// expected.
TEST_F(PhysicsTest, TwoStillTriggersNeverMeet) {
  ContactLog* log = nullptr;
  h.load([&](Scene& s) {
    Object& a = s.create("A");
    add_box(a, {4, 4, 4}, true);
    log = &a.add<ContactLog>();
    Object& b = s.create("B");
    b.transform().set_position({1, 0, 0});
    add_box(b, {4, 4, 4}, true);
  });
  h.step(20);
  EXPECT_TRUE(log->events.empty());
}

TEST_F(PhysicsTest, DeactivatingEitherSideWhileOverlappedGivesOneExitToTheOther) {
  // The same overlap is ended from each side in turn, with a new scene each time.
  for (bool deactivate_zone : {true, false}) {
    SCOPED_TRACE(deactivate_zone ? "zone switched off" : "car switched off");
    ContactLog *car_log = nullptr, *zone_log = nullptr;
    Object *zone = nullptr, *car = nullptr;
    h.load([&](Scene& s) {
      zone = &s.create("Zone");
      zone->set_tag("PowerMission");
      add_box(*zone, {6, 6, 6}, true);
      zone_log = &zone->add<ContactLog>();
      car = &s.create("Car");
      car->set_tag("Player");
      add_body(*car);
      add_box(*car, {1, 1, 1});
      car_log = &car->add<ContactLog>();
    });
    h.step(3);
    // Stops the test here if the overlap was never reported, since the exits below would then mean
    // nothing.
    ASSERT_EQ(car_log->events, (std::vector<std::string>{"enter:PowerMission"}));
    (deactivate_zone ? zone : car)->set_active(false);
    h.step(10);
    // Just the side that stays active hears the exit. The log of the side switched off still ends
    // with its own enter.
    if (deactivate_zone) {
      EXPECT_EQ(car_log->events, (std::vector<std::string>{"enter:PowerMission", "exit:PowerMission"}));
      EXPECT_EQ(zone_log->events, (std::vector<std::string>{"enter:Player"}));
    } else {
      EXPECT_EQ(zone_log->events, (std::vector<std::string>{"enter:Player", "exit:Player"}));
      EXPECT_EQ(car_log->events, (std::vector<std::string>{"enter:PowerMission"}));
    }
    // Back on inside the zone: a fresh enter.
    (deactivate_zone ? zone : car)->set_active(true);
    h.step(3);
    // Looks at the last event alone, as the earlier ones were compared above.
    EXPECT_EQ((deactivate_zone ? car_log : zone_log)->events.back(),
              deactivate_zone ? "enter:PowerMission" : "enter:Player");
  }
}

TEST_F(PhysicsTest, ADestroyedPickupGivesNoFurtherEvents) {
  ContactLog* car_log = nullptr;
  RigidBody* body = nullptr;
  // A Ref tests false once its object has been destroyed, where a plain pointer would dangle.
  eng::Ref<Object> gift;
  h.load([&](Scene& s) {
    Object& g = s.create("Gift");
    g.set_tag("Gift");
    g.transform().set_position({5, 0, 0});
    add_box(g, {2, 2, 2}, true);
    gift = g;
    Object& car = s.create("Car");
    body = &add_body(car);
    add_box(car, {1, 1, 1});
    // The solid box and this volume both reach the gift. Its destruction in the first enter hook
    // must keep the second collider from adding another enter.
    add_box(car, {1.2f, 1.2f, 1.2f}, true);
    car_log = &car.add<ContactLog>();
    car_log->destroy_other_on_enter = true;
  });
  h.step();
  body->set_velocity({5, 0, 0});
  // Three seconds at 5 m/s is 15 m, far beyond the gift at x = 5, so a late exit would have had
  // time to arrive.
  h.run_seconds(3);
  EXPECT_FALSE(gift);
  // No exit follows either: a destroyed object leaves without a closing event.
  EXPECT_EQ(car_log->events, (std::vector<std::string>{"enter:Gift"}));
}

TEST_F(PhysicsTest, HittingAWallGivesOneCollisionEnterWithItsTag) {
  ContactLog *car_log = nullptr, *wall_log = nullptr;
  RigidBody* body = nullptr;
  h.load([&](Scene& s) {
    Object& wall = s.create("Wall");
    wall.set_tag("Wall");
    wall.transform().set_position({10, 0, 0});
    add_box(wall, {1, 10, 10});
    wall_log = &wall.add<ContactLog>();
    Object& zone = s.create("Zone");  // a trigger the car also meets: not a collision
    zone.set_tag("check");
    zone.transform().set_position({5, 0, 0});
    add_box(zone, {1, 4, 4}, true);
    Object& car = s.create("Car");
    car.set_tag("Player");
    body = &add_body(car);
    add_box(car, {1, 1, 1});
    car_log = &car.add<ContactLog>();
  });
  h.step();
  body->set_velocity({8, 0, 0});
  // Unhindered, the car would cover 24 m in this time. The wall's near face is at x = 9.5 and the
  // car is 0.5 deep on that side, so they meet with the car's centre near x = 9.
  h.run_seconds(3);
  EXPECT_LT(body->transform().position().x, 10.f);
  // The zone appears as enter and exit and the wall as a hit, which shows that triggers and solids
  // go to different hooks.
  EXPECT_EQ(car_log->events, (std::vector<std::string>{"enter:check", "exit:check", "hit:Wall"}));
  EXPECT_EQ(wall_log->events, (std::vector<std::string>{"hit:Player"}));
  EXPECT_LT(car_log->normal.x, -0.9f);  // pointing back at the car
  EXPECT_GT(wall_log->normal.x, 0.9f);
  EXPECT_NEAR(car_log->speed, 8.f, 0.5f);  // the approach speed, not what the crash left
  // Exact equality holds because both sides are told the same speed for one collision.
  EXPECT_EQ(wall_log->speed, car_log->speed);
}

// A long, low body (a car's chassis, its centre of mass lowered) thrown at a wall far faster
// than it can stop in a step: it ends in front of the face, never inside, under, over or
// beyond it, whether the wall is thin, low or a hollow mesh; and the hit reports the speed
// it came in with. One moving along the face just off it is not held back.
TEST_F(PhysicsTest, AFastBodyStopsAtTheFaceOfAnyWall) {
  auto slab = std::make_shared<eng::MeshData>();  // a hollow box of two-sided triangles
  for (Vec3 v : {Vec3(-0.15f, 0, -100), Vec3(0.15f, 0, -100), Vec3(-0.15f, 3, -100), Vec3(0.15f, 3, -100),
                 Vec3(-0.15f, 0, 100), Vec3(0.15f, 0, 100), Vec3(-0.15f, 3, 100), Vec3(0.15f, 3, 100)})
    slab->vertices.push_back(v);
  slab->indices = {0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3, 2, 3, 7, 2, 7, 6, 0, 4, 5, 0, 5, 1};
  // The chassis as a convex hull (a mesh on a moving body) of the same box.
  auto hull = std::make_shared<eng::MeshData>();
  for (float x : {-0.9f, 0.9f})
    for (float y : {-0.38f, 0.38f})
      for (float z : {-2.2f, 2.2f}) hull->vertices.push_back({x, y, z});
  hull->indices = {0, 1, 2};
  struct Case {
    const char* name;
    Vec3 size;  // box wall; zero for the mesh
    float speed;
    float angle_deg;  // of the throw off the wall's normal
    bool hull_chassis = false;
  };
  const Case cases[] = {
      {"thin barrier, head-on", {0.3f, 1.2f, 200}, 80, 0},
      {"thin barrier, at an angle", {0.3f, 1.2f, 200}, 80, 30},
      {"tall thick wall, at an angle", {2, 6, 200}, 80, 30},
      {"hollow mesh, at an angle", {0, 0, 0}, 80, 30},
      {"thin barrier, at an angle, hull chassis", {0.3f, 1.2f, 200}, 80, 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RigidBody* body = nullptr;
    ContactLog* log = nullptr;
    h.load([&](Scene& s) {
      Object& ground = s.create("Ground");
      ground.transform().set_position({0, -0.5f, 0});
      add_box(ground, {400, 1, 400});
      Object& wall = s.create("Wall");
      wall.set_tag("Wall");
      wall.transform().set_position({10 + c.size.x / 2, c.size.y / 2, 0});
      if (c.size.x > 0) {
        add_box(wall, c.size);
      } else {
        wall.transform().set_position({10.15f, 0, 0});
        wall.add_with<Collider>([&](Collider& m) {
          m.shape = ColliderShape::Mesh;
          m.mesh = slab;
        });
      }
      Object& car = s.create("Car");
      car.set_tag("Player");
      car.transform().set_position({2, 0.45f, 0});
      car.transform().set_euler({0, 90 - c.angle_deg, 0});
      body = &add_body(car, true);
      body->mass = 1400;
      body->center_of_mass = {0, -0.25f, 0};
      if (c.hull_chassis)
        car.add_with<Collider>([&](Collider& m) {
          m.shape = ColliderShape::Mesh;
          m.mesh = hull;
        });
      else
        add_box(car, {1.8f, 0.76f, 4.4f});
      log = &car.add<ContactLog>();
    });
    h.step(30);  // settled on the ground
    const float a = glm::radians(c.angle_deg);
    body->set_velocity(Vec3(std::cos(a), 0, std::sin(a)) * c.speed);
    float furthest = -1e9f;
    for (int i = 0; i < 90; ++i) {
      h.step();
      furthest = std::max(furthest, body->transform().position().x);
    }
    // The centre stops at least a half-width short of the face (10); a corner turned into
    // the wall may be nearer.
    EXPECT_LT(furthest, 10 - 0.85f);
    EXPECT_GT(body->transform().position().y, 0.f);
    EXPECT_LT(body->transform().position().y, 1.f);
    EXPECT_EQ(std::count(log->events.begin(), log->events.end(), "hit:Wall"), 1);
    EXPECT_GT(log->first_speed, 0.9f * c.speed);
  }

  // Gliding along the face a few centimetres off it at speed: no sweep holds it back.
  RigidBody* body = nullptr;
  h.load([&](Scene& s) {
    Object& wall = s.create("Wall");
    wall.transform().set_position({10.5f, 0, 0});
    add_box(wall, {1, 4, 200});
    Object& car = s.create("Car");
    car.transform().set_position({10 - 0.93f, 0, -50});
    body = &add_body(car);
    add_box(car, {1.8f, 0.8f, 4.4f});
  });
  h.step();
  body->set_velocity({0, 0, 60});
  h.run_seconds(1);
  EXPECT_GT(body->transform().position().z, -50 + 0.9f * 60);
}

TEST_F(PhysicsTest, ARayDownFindsTheRoadPastIgnoredLayersAndTriggers) {
  Object* road = nullptr;
  Object* screen = nullptr;
  Object* zone = nullptr;
  h.load([&](Scene& s) {
    road = &s.create("Road");
    road->set_tag("Road");
    add_box(*road, {20, 1, 20});  // top at y = 0.5
    screen = &s.create("Screen");
    screen->set_layer(eng::kIgnoreRaycastLayer);
    screen->transform().set_position({0, 3, 0});
    add_box(*screen, {4, 0.2f, 4});
    zone = &s.create("Zone");
    zone->set_tag("FireMission");
    zone->transform().set_position({0, 6, 0});
    add_box(*zone, {4, 2, 4}, true);
  });
  // Straight down from y = 20 the ray crosses the zone (top at 7), the screen (top at 3.1) and
  // last the road (top at 0.5).
  const Vec3 from{0, 20, 0}, down{0, -1, 0};
  auto hit = world().raycast(from, down, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->object().tag(), "Road");
  EXPECT_NEAR(hit->point.y, 0.5f, 1e-3f);
  // From y = 20 to the road's top at 0.5 is 19.5.
  EXPECT_NEAR(hit->distance, 19.5f, 1e-3f);
  EXPECT_NEAR(hit->normal.y, 1.f, 1e-4f);

  // With triggers included the zone is the nearest hit, so its tag replaces the road's.
  world().queries_hit_triggers = true;
  hit = world().raycast(from, down, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->object().tag(), "FireMission");
  // Switched back so that the queries below ignore the zone again.
  world().queries_hit_triggers = false;

  // Layer 2 is skipped even when the mask names it; a mask without the road's layer misses.
  EXPECT_EQ(world().raycast(from, down, 100, 1u << eng::kIgnoreRaycastLayer), std::nullopt);
  // ~1u clears bit 0 alone, the layer of an object that was never given another one.
  EXPECT_EQ(world().raycast(from, down, 100, ~1u), std::nullopt);
  // Too short, no direction, nonsense length.
  EXPECT_EQ(world().raycast(from, down, 10), std::nullopt);
  // A zero vector cannot be normalised, so the query has to give no hit instead of working with an
  // undefined direction.
  EXPECT_EQ(world().raycast(from, {0, 0, 0}, 100), std::nullopt);
  EXPECT_EQ(world().raycast(from, down, -1), std::nullopt);
  // NaN fails every ordered comparison, so a plain "length <= 0" check would let it through.
  EXPECT_EQ(world().raycast(from, down, std::numeric_limits<float>::quiet_NaN()), std::nullopt);

  // The road moved by game code is found at its new place; switched off, it is gone.
  // Moves reach the world at its next step.
  road->transform().set_position({0, -2, 0});
  h.step(2);
  hit = world().raycast(from, down, 100);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, -1.5f, 1e-3f);
  road->set_active(false);
  // There is no step after set_active(false): the road is out of reach of queries at once.
  EXPECT_EQ(world().raycast(from, down, 100), std::nullopt);
}

// A static collider follows game code moving it, or moving or re-parenting its parent.
TEST_F(PhysicsTest, StaticCollidersFollowTheirObjectAndItsParents) {
  Object *level = nullptr, *deck = nullptr, *other = nullptr;
  h.load([&](Scene& s) {
    level = &s.create("Level");
    deck = &s.create("Deck", level);
    deck->set_tag("Road");
    add_box(*deck, {4, 1, 4});
    other = &s.create("Other");
    other->transform().set_position({50, 0, 0});
  });
  auto top_at = [&](float x, float z) -> std::optional<float> {
    auto hit = world().raycast({x, 30, z}, {0, -1, 0}, 100);
    if (!hit) return std::nullopt;
    return hit->point.y;
  };
  ASSERT_NEAR(top_at(0, 0).value_or(-99), 0.5f, 1e-3f);
  deck->transform().set_local_position({0, 2, 0});
  EXPECT_NEAR(top_at(0, 0).value_or(-99), 2.5f, 1e-3f);
  level->transform().set_position({20, 0, 0});
  EXPECT_EQ(top_at(0, 0), std::nullopt);
  EXPECT_NEAR(top_at(20, 0).value_or(-99), 2.5f, 1e-3f);
  level->transform().set_euler({90, 0, 0});  // tipped: the deck now sits at z = 2, 4 m tall
  EXPECT_NEAR(top_at(20, 2).value_or(-99), 2.f, 1e-3f);
  deck->transform().set_parent(other);
  EXPECT_NEAR(top_at(50, 0).value_or(-99), 2.5f, 1e-3f);
  // The new parent was never watched before it took the deck: moving it moves the deck.
  h.step();
  other->transform().set_position({60, 0, 0});
  EXPECT_EQ(top_at(50, 0), std::nullopt);
  EXPECT_NEAR(top_at(60, 0).value_or(-99), 2.5f, 1e-3f);
  // A new scale is a new shape.
  deck->transform().set_local_scale({1, 3, 1});
  h.step(2);
  EXPECT_NEAR(top_at(60, 0).value_or(-99), 3.5f, 1e-3f);
}

// Turning an object in place: a ball at its origin stays put, a ball off its origin and a long
// box swing round with it, and so does a collider on a child.
TEST_F(PhysicsTest, TurnedObjectsTakeTheirOffCentreCollidersRound) {
  Object *ball = nullptr, *offset = nullptr, *plank = nullptr, *arm = nullptr;
  h.load([&](Scene& s) {
    ball = &s.create("Ball");
    ball->add_with<Collider>([](Collider& c) {
      c.shape = ColliderShape::Sphere;
      c.radius = 1;
    });
    offset = &s.create("Offset");
    offset->transform().set_position({20, 0, 0});
    offset->add_with<Collider>([](Collider& c) {
      c.shape = ColliderShape::Sphere;
      c.radius = 1;
      c.center = {0, 0, 5};
    });
    plank = &s.create("Plank");
    plank->transform().set_position({40, 0, 0});
    add_box(*plank, {1, 1, 10});
    arm = &s.create("Arm");
    arm->transform().set_position({60, 0, 0});
    Object& tip = s.create("Tip", arm);
    tip.transform().set_local_position({0, 0, 5});
    add_box(tip, {1, 1, 1});
  });
  auto hit_at = [&](float x, float z) { return world().raycast({x, 30, z}, {0, -1, 0}, 100).has_value(); };
  ASSERT_TRUE(hit_at(0, 0));
  ASSERT_TRUE(hit_at(20, 5));
  ASSERT_TRUE(hit_at(40, 4));
  ASSERT_TRUE(hit_at(60, 5));
  for (Object* o : {ball, offset, plank, arm}) o->transform().set_euler({0, 90, 0});  // +Z turns to +X
  h.step();
  EXPECT_TRUE(hit_at(0, 0));
  EXPECT_FALSE(hit_at(20, 5));
  EXPECT_TRUE(hit_at(25, 0));
  EXPECT_FALSE(hit_at(40, 4));
  EXPECT_TRUE(hit_at(44, 0));
  EXPECT_FALSE(hit_at(60, 5));
  EXPECT_TRUE(hit_at(65, 0));
}

// A collider switched off and on is built anew and still follows its object; one switched
// off stays out of the world however its object moves.
TEST_F(PhysicsTest, RebuiltStaticCollidersKeepFollowingTheirObject) {
  Object *deck = nullptr, *post = nullptr;
  h.load([&](Scene& s) {
    deck = &s.create("Deck");
    add_box(*deck, {4, 1, 4});
    post = &s.create("Post");
    post->transform().set_position({30, 0, 0});
    add_box(*post, {1, 1, 1});
  });
  auto top_at = [&](float x) -> std::optional<float> {
    auto hit = world().raycast({x, 30, 0}, {0, -1, 0}, 100);
    if (!hit) return std::nullopt;
    return hit->point.y;
  };
  // Repeated rounds catch a collider that follows its object after the first rebuild but loses it
  // after a later one.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    deck->set_active(false);
    h.step();
    // Moved while switched off: the box must not come back into the world through the move, yet
    // must be built at this place when switched on.
    deck->transform().set_position({0, 5.f + static_cast<float>(round), 0});
    EXPECT_EQ(top_at(0), std::nullopt);
    deck->set_active(true);
    h.step();
    // The centre is at 5 + round and half the box is 0.5, so round 2 expects 7.5.
    EXPECT_NEAR(top_at(0).value_or(-99), 5.5f + static_cast<float>(round), 1e-3f);
    // Moved again while built, with another static moved in the same frame.
    deck->transform().set_position({0, 1, 0});
    post->transform().set_position({30, static_cast<float>(round), 0});
    // Again read without a step, and both moved statics must be up to date, not just the first or
    // the last.
    EXPECT_NEAR(top_at(0).value_or(-99), 1.5f, 1e-3f);
    EXPECT_NEAR(top_at(30).value_or(-99), 0.5f + static_cast<float>(round), 1e-3f);
  }
}

TEST_F(PhysicsTest, EachShapeIsHitWhereItsSurfaceIs) {
  struct Case {
    const char* name;
    ColliderShape shape;
    Vec3 scale;
    float top;  // expected height of the first hit from above, object at the origin
  };
  // The expected top is half the size times the scale: the scaled box gives 2 * 3 / 2 = 3. For the
  // mesh the sheet at y = 0.3 is scaled by 2 to 0.6.
  const Case cases[] = {
      {"box", ColliderShape::Box, {1, 1, 1}, 1.f},  // size 2: top at 1
      {"scaled box", ColliderShape::Box, {1, 3, 1}, 3.f},
      {"sphere", ColliderShape::Sphere, {1, 1, 1}, 0.5f},        // radius 0.5
      {"scaled sphere", ColliderShape::Sphere, {2, 1, 1}, 1.f},  // the largest axis scales it
      {"capsule", ColliderShape::Capsule, {1, 1, 1}, 1.f},       // height 2 along Y
      {"mesh", ColliderShape::Mesh, {1, 2, 1}, 0.6f},
  };
  // One flat square of two triangles, shared by the cases. The ray at x = z = 0 runs through their
  // common diagonal, so a gap between neighbouring triangles would show as a miss.
  auto mesh = std::make_shared<eng::MeshData>();
  mesh->vertices = {{-1, 0.3f, -1}, {1, 0.3f, -1}, {1, 0.3f, 1}, {-1, 0.3f, 1}};
  mesh->indices = {0, 1, 2, 0, 2, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.load([&](Scene& s) {
      Object& o = s.create("Shape");
      o.transform().set_local_scale(c.scale);
      o.add_with<Collider>([&](Collider& col) {
        col.shape = c.shape;
        // Every dimension is filled in for each case; the shape decides which ones count.
        col.size = {2, 2, 2};
        col.radius = 0.5f;
        // The height includes the round caps: the top is 2 / 2 = 1, not 1 plus the radius.
        col.height = 2;
        col.mesh = mesh;
      });
    });
    auto hit = world().raycast({0, 10, 0}, {0, -1, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, c.top, 0.01f);
  }
}

TEST_F(PhysicsTest, AMeshWithoutTrianglesIsRefusedWithALogLine) {
  h.load([&](Scene& s) {
    Object& o = s.create("Broken");
    auto mesh = std::make_shared<eng::MeshData>();
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}};
    // Index 7 points past the two vertices, so the triangle cannot be built.
    mesh->indices = {0, 1, 7};
    o.add_with<Collider>([&](Collider& c) {
      c.shape = ColliderShape::Mesh;
      c.mesh = mesh;
    });
    // This collider has no mesh set at all, the other way to end up without triangles.
    s.create("Empty").add_with<Collider>([](Collider& c) { c.shape = ColliderShape::Mesh; });
  });
  h.step(2);
  EXPECT_TRUE(
      h.logged("physics: the mesh collider on \"Broken\" indexes past its vertices; it takes no part"));
  EXPECT_TRUE(h.logged("physics: the mesh collider on \"Empty\" has no triangles; it takes no part"));
  // Refused colliders are left out of the count as well, so both are truly absent from the world.
  EXPECT_EQ(world().stats().static_colliders, 0);
}

// As a road probe under a car sees it: a ray starting inside a collider does not hit it.
TEST_F(PhysicsTest, ARayFromInsideAColliderPassesOutOfIt) {
  for (ColliderShape shape : {ColliderShape::Box, ColliderShape::Sphere, ColliderShape::Capsule}) {
    // The same shapes are tried with and without a body, as the ray must treat both alike.
    for (bool on_body : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(shape)) + (on_body ? " on a body" : " static"));
      h.load([&](Scene& s) {
        Object& road = s.create("Road");
        road.set_tag("Road");
        road.transform().set_position({0, -0.5f, 0});
        add_box(road, {50, 1, 50});
        Object& car = s.create("Car");
        car.transform().set_position({0, 1, 0});
        if (on_body) add_body(car);
        // Each shape is centred on the ray's start at (0, 1, 0). The capsule is the tallest and
        // spans y = 0 to 2, just down to the road's top.
        car.add_with<Collider>([&](Collider& c) {
          c.shape = shape;
          c.size = {2, 1, 4};
          c.radius = 0.6f;
          c.height = 2;
        });
      });
      h.step(2);
      auto hit = world().raycast({0, 1, 0}, {0, -1, 0}, 100);
      ASSERT_TRUE(hit);
      EXPECT_EQ(hit->collider->object().tag(), "Road");
    }
  }
}

// Coast-down of a free body from 50 km/h: a higher drag stops it sooner.
TEST_F(PhysicsTest, HigherDragCoastsAShorterDistance) {
  // In rising order, because each run is compared with the one before it. The step from 0 to 0.01
  // shows that even a small drag counts.
  const float drags[] = {0.f, 0.01f, 0.5f, 1.f, 1.5f};
  // Starts at the largest float so that the first run, which has nothing to compare with, passes.
  float last = std::numeric_limits<float>::max();
  for (float drag : drags) {
    SCOPED_TRACE(drag);
    RigidBody* body = nullptr;
    h.load([&](Scene& s) {
      Object& o = s.create("Car");
      body = &add_body(o);
      add_box(o, {1, 1, 1});
      body->set_linear_drag(drag);
    });
    h.step();
    // Dividing by 3.6 turns km/h into m/s: 50 km/h is about 13.9 m/s, or some 139 m in ten seconds
    // without drag.
    body->set_velocity({50 / 3.6f, 0, 0});
    h.run_seconds(10);
    const float distance = body->transform().position().x;
    EXPECT_LT(distance, last);
    last = distance;
  }
  // The loop's body pointer is out of scope here, so the body of the last scene is looked up
  // again.
  RigidBody& b = *h.scene().find_first<RigidBody>();
  b.set_linear_drag(-3);
  // A negative drag would speed the body up; it is raised to zero.
  EXPECT_EQ(b.linear_drag(), 0.f);
}

TEST_F(PhysicsTest, DragLeavesTheFallAlone) {
  RigidBody* body = nullptr;
  h.load([&](Scene& s) {
    Object& o = s.create("Car");
    body = &add_body(o, true);
    add_box(o, {1, 1, 1});
    body->set_linear_drag(1.5f);
  });
  h.run_seconds(1);
  // One second of free fall gives -9.81 m/s. If a decay of 1.5 per second also acted on y, the
  // speed would be near -5.1, far outside the tolerance.
  EXPECT_NEAR(body->velocity().y, -9.81f, 0.25f);
}

TEST_F(PhysicsTest, KinematicOnAndOffInOneFrameBringsTheBodyToRest) {
  RigidBody* body = nullptr;
  h.load([&](Scene& s) {
    Object& o = s.create("Car");
    body = &add_body(o);
    add_box(o, {1, 1, 1});
  });
  h.step();
  body->set_velocity({15, 0, 3});
  body->set_angular_velocity({0, 2, 0});
  h.step(10);
  // Confirms that the body was moving at about 15.3 m/s before the switch; otherwise the rest
  // checked below would prove nothing.
  ASSERT_GT(glm::length(body->velocity()), 10.f);
  // Both calls fall between two steps, so the simulation never runs with the body kinematic. The
  // stop must still take effect.
  body->set_kinematic(true);
  body->set_kinematic(false);
  h.step();
  EXPECT_FALSE(body->is_kinematic());
  EXPECT_LT(glm::length(body->velocity()), 1e-4f);
  EXPECT_LT(glm::length(body->angular_velocity()), 1e-4f);
  const Vec3 p = body->transform().position();
  // Ten more steps without a change of position show that no stored velocity returns later.
  h.step(10);
  EXPECT_LT(glm::distance(p, body->transform().position()), 1e-4f);
  // Still a dynamic body: it answers a push.
  body->set_velocity({1, 0, 0});
  h.step(10);
  EXPECT_GT(body->transform().position().x, p.x + 0.1f);
}

TEST_F(PhysicsTest, ABodySwitchedOffAndOnAgainStartsFromRest) {
  RigidBody* body = nullptr;
  h.load([&](Scene& s) {
    Object& o = s.create("Car");
    body = &add_body(o);
    add_box(o, {1, 1, 1});
  });
  h.step();
  body->set_velocity({20, 0, 0});
  h.step(5);
  body->object().set_active(false);
  h.step(5);
  body->object().set_active(true);
  // Set after switching on but before the next step, so the body has to start from the origin and
  // not from where it was switched off.
  body->transform().set_position({0, 0, 0});
  h.step(5);
  EXPECT_LT(glm::length(body->velocity()), 1e-4f);
  EXPECT_LT(glm::length(body->transform().position()), 1e-4f);
  // A rebuild while live (a collider added) keeps the motion.
  body->set_velocity({5, 0, 0});
  h.step();
  // Adding a collider rebuilds the body while it is active; unlike switching off and on, this must
  // not reset its velocity.
  add_box(body->object(), {0.5f, 0.5f, 0.5f});
  h.step(2);
  EXPECT_NEAR(body->velocity().x, 5.f, 1e-3f);
}

TEST_F(PhysicsTest, GameCodeMovingADynamicBodyTeleportsIt) {
  RigidBody* body = nullptr;
  h.load([&](Scene& s) {
    Object& ground = s.create("Ground");
    add_box(ground, {200, 1, 200});
    Object& o = s.create("Car");
    o.transform().set_position({0, 1, 0});
    body = &add_body(o, true);
    add_box(o, {1, 1, 1});
  });
  // The ground's top is at 0.5 and half the box is 0.5, so the car rests at y = 1.
  h.run_seconds(1);
  EXPECT_NEAR(body->transform().position().y, 1.0f, 0.05f);
  body->transform().set_position({40, 1, -30});
  // A whole second of simulation after the move: had the move reached the transform alone, the
  // body would have pulled the object back to its old place.
  h.run_seconds(1);
  EXPECT_NEAR(body->transform().position().x, 40.f, 0.05f);
  EXPECT_NEAR(body->transform().position().z, -30.f, 0.05f);
  EXPECT_NEAR(body->transform().position().y, 1.0f, 0.05f);
}

// Moved by game code past a wall while fast (a reset, a spawn): the body starts its next
// step at the new place, not swept back from the old one into the wall between.
TEST_F(PhysicsTest, AFastBodyMovedPastAWallByGameCodeStaysMoved) {
  RigidBody* body = nullptr;
  h.load([&](Scene& s) {
    Object& wall = s.create("Wall");
    wall.transform().set_position({20, 0, 0});
    add_box(wall, {1, 10, 10});
    Object& o = s.create("Car");
    body = &add_body(o);
    add_box(o, {1, 1, 1});
  });
  h.step();
  body->set_velocity({60, 0, 0});
  h.step();
  for (bool by_teleport : {false, true}) {
    SCOPED_TRACE(by_teleport ? "teleport" : "set_position");
    if (by_teleport)
      body->teleport({40, 0, 0}, eng::Quat(1, 0, 0, 0));
    else
      body->transform().set_position({40, 0, 0});
    h.step();
    EXPECT_GT(body->transform().position().x, 40.f);
    body->transform().set_position({0, 0, 0});
    h.step();
  }
}

TEST_F(PhysicsTest, TriggersNeverPairWithStaticColliders) {
  RigidBody* body = nullptr;
  h.load([&](Scene& s) {
    Object& road = s.create("Road");
    auto mesh = std::make_shared<eng::MeshData>();
    mesh->vertices = {{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}};
    mesh->indices = {0, 2, 1, 0, 3, 2};
    road.add_with<Collider>([&](Collider& c) {
      c.shape = ColliderShape::Mesh;
      c.mesh = mesh;
    });
    for (int i = 0; i < 5; ++i) {
      Object& zone = s.create("Zone");
      // The zones stand at x = -16, -8, 0, 8 and 16 and reach from y = -1 to 3, so each one cuts
      // through the road.
      zone.transform().set_position({i * 8.f - 16, 1, 0});
      add_box(zone, {4, 4, 4}, true);
      Object& wall = s.create("Post");
      // One metre off in z keeps the post inside the zone's 4 m box, which gives each zone a
      // second static collider to overlap.
      wall.transform().set_position({i * 8.f - 16, 1, 1});
      add_box(wall, {1, 4, 1});
    }
    Object& car = s.create("Car");
    car.transform().set_position({-30, 1, 0});
    body = &add_body(car, true);
    add_box(car, {1, 1, 1});
    // A moving trigger as well, which passes over the road without being paired with it.
    add_box(car, {1.2f, 1.2f, 1.2f}, true);
  });
  h.step();
  body->set_velocity({10, 0, 0});
  for (int i = 0; i < 120; ++i) {
    h.step();
    const eng::PhysicsStats st = world().stats();
    // Checked on each frame, because a pair may exist for a few frames only and be gone by the
    // end.
    ASSERT_EQ(st.trigger_static_pairs, 0) << "frame " << i;
  }
  const eng::PhysicsStats st = world().stats();
  EXPECT_EQ(st.bodies, 1);
  // The road and the five posts make six statics; the five zones and the car's own volume make six
  // triggers.
  EXPECT_EQ(st.static_colliders, 6);
  EXPECT_EQ(st.triggers, 6);
}

// A large mesh (a square ring of road, 80 quads, round an empty middle) answers rays on its
// triangles, up to their very edges, and nowhere else, after its object moves and turns.
TEST_F(PhysicsTest, RaysMeetALargeMeshOnItsTrianglesAndNowhereElse) {
  Object* ring = nullptr;
  h.load([&](Scene& s) {
    ring = &s.create("Ring");
    auto mesh = std::make_shared<eng::MeshData>();
    // Quads of 5 x 4 m along the four sides of a 100 m square; the ring is 4 m wide.
    auto quad = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
      const auto base = static_cast<unsigned>(mesh->vertices.size());
      mesh->vertices.insert(mesh->vertices.end(), {a, b, c, d});
      mesh->indices.insert(mesh->indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    };
    for (int i = 0; i < 20; ++i) {
      const float x0 = -50 + 5.f * static_cast<float>(i), x1 = x0 + 5;
      quad({x0, 0, -50}, {x1, 0, -50}, {x1, 0, -46}, {x0, 0, -46});  // south side
      quad({x0, 0, 46}, {x1, 0, 46}, {x1, 0, 50}, {x0, 0, 50});      // north side
      quad({-50, 0, x0}, {-46, 0, x0}, {-46, 0, x1}, {-50, 0, x1});  // west side
      quad({46, 0, x0}, {50, 0, x0}, {50, 0, x1}, {46, 0, x1});      // east side
    }
    ring->add_with<Collider>([&](Collider& c) {
      c.shape = ColliderShape::Mesh;
      c.mesh = mesh;
    });
  });
  auto height_at = [&](float x, float z) -> std::optional<float> {
    auto hit = world().raycast({x, 10, z}, {0, -1, 0}, 20);
    if (!hit) return std::nullopt;
    return hit->point.y;
  };
  struct Case {
    float x, z;
    bool hits;
  };
  const Case cases[] = {
      {0, -48, true},     {-48, 0, true},         {48, 30, true},       {0, 0, false},
      {20, -20, false},   {0, -46.01f, true},     {0, -45.9f, false},   {-50, 0, true},
      {-50.1f, 0, false}, {49.99f, 49.99f, true}, {-40, -46.01f, true}, {-40, -45.95f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at (" << c.x << ", " << c.z << ")");
    if (c.hits)
      EXPECT_NEAR(height_at(c.x, c.z).value_or(-99), 0.f, 1e-4f);
    else
      EXPECT_EQ(height_at(c.x, c.z), std::nullopt);
  }
  // Moved 200 m east, raised 3 m and turned a quarter: the south side now lies along x = 152.
  ring->transform().set_position({200, 3, 0});
  ring->transform().set_euler({0, 90, 0});
  h.step();
  EXPECT_NEAR(height_at(152, 10).value_or(-99), 3.f, 1e-3f);
  EXPECT_NEAR(height_at(210, 48).value_or(-99), 3.f, 1e-3f);
  EXPECT_EQ(height_at(200, 0), std::nullopt);
  EXPECT_EQ(height_at(230, 30), std::nullopt);
  EXPECT_EQ(height_at(0, -48), std::nullopt);
  // A long slanted ray over the empty middle comes down on the far side, 1 m into it.
  auto across = world().raycast({200, 7.7f, 0}, {-1, -0.1f, 0}, 200);
  ASSERT_TRUE(across.has_value());
  EXPECT_NEAR(across->point.x, 153.f, 1e-3f);
}

// Rays cast together answer each as a ray cast alone would: the same collider, point, normal
// and distance to the bit, whatever the filter, over boxes, balls, a large mesh, a body and a
// trigger, with a moved static among them and rays that hit nothing by definition.
TEST_F(PhysicsTest, RaysCastTogetherAnswerAsEachCastAlone) {
  RigidBody* body = nullptr;
  Object* moved = nullptr;
  h.load([&](Scene& s) {
    add_box(s.create("Ground"), {80, 1, 80}).object().transform().set_position({0, -0.5f, 0});
    Object& ring = s.create("Ring");
    auto mesh = std::make_shared<eng::MeshData>();
    for (int i = 0; i < 40; ++i) {
      const float x0 = -20 + static_cast<float>(i), x1 = x0 + 1;
      const auto base = static_cast<unsigned>(mesh->vertices.size());
      mesh->vertices.insert(mesh->vertices.end(),
                            {{x0, 0.2f, -3}, {x1, 0.3f, -3}, {x1, 0.2f, 3}, {x0, 0.1f, 3}});
      mesh->indices.insert(mesh->indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
    // Laid twice on one spot, so the two tie on every ray and the order of the walk decides.
    for (Object* o : {&ring, &s.create("Ring")})
      o->add_with<Collider>([&](Collider& c) {
        c.shape = ColliderShape::Mesh;
        c.mesh = mesh;
      });
    for (int i = 0; i < 6; ++i) {
      Object& ball = s.create("Ball");
      ball.transform().set_position({-12 + 5.f * static_cast<float>(i), 1, 5});
      ball.add_with<Collider>([](Collider& c) {
        c.shape = ColliderShape::Sphere;
        c.radius = 1.5f;
      });
    }
    Object& car = s.create("Car");
    car.transform().set_position({3, 1.5f, 0});
    add_box(car, {2, 1, 4});
    body = &add_body(car);
    Object& zone = s.create("Zone");
    zone.transform().set_position({-6, 1, 0});
    add_box(zone, {4, 4, 4}, true);
    Object& wall = s.create("Wall");
    wall.set_layer(3);
    wall.transform().set_position({10, 1, 2});
    add_box(wall, {1, 3, 8});
    moved = &s.create("Crate");
    add_box(*moved, {2, 1, 2});
  });
  h.step();
  moved->transform().set_position({-2, 0.5f, 1});  // brought up to date by the first ray

  std::vector<eng::PhysicsWorld::Ray> rays;
  for (float x = -22; x <= 14; x += 1.3f)
    for (float z = -4; z <= 6; z += 1.7f) rays.push_back({{x, 4, z}, {0, -1, 0}, 6});
  rays.push_back({{-20, 3, 0}, {1, -0.1f, 0.02f}, 40});  // long and slanted, over everything
  rays.push_back({{0, 2, 0}, {0, 0, 0}, 5});             // no direction
  rays.push_back({{0, 2, 0}, {0, -1, 0}, 0});            // no length
  rays.push_back({{3, 1.5f, 0}, {0, -1, 0}, 3});         // from inside the car
  const eng::RaycastFilter filters[] = {
      {},
      {.ignore = body},
      {.hit_triggers = true},
      {.layer_mask = eng::kAllLayers & ~(1u << 3)},
  };
  std::map<std::string, int> met[std::size(filters)];
  for (std::size_t f = 0; f < std::size(filters); ++f) {
    SCOPED_TRACE(testing::Message() << "filter " << f);
    for (std::size_t first = 0; first < rays.size(); first += 4) {
      const std::span<const eng::PhysicsWorld::Ray> four(rays.data() + first,
                                                         std::min<std::size_t>(4, rays.size() - first));
      std::optional<eng::RaycastHit> together[4];
      world().raycasts(four, filters[f], together);
      for (std::size_t k = 0; k < four.size(); ++k) {
        const auto& r = four[k];
        const auto alone = world().raycast(r.origin, r.direction, r.max_distance, filters[f]);
        SCOPED_TRACE(testing::Message()
                     << "ray from (" << r.origin.x << ", " << r.origin.y << ", " << r.origin.z << ")");
        ASSERT_EQ(together[k].has_value(), alone.has_value());
        if (!alone) continue;
        ++met[f][alone->collider->object().name()];
        EXPECT_EQ(together[k]->collider, alone->collider);
        EXPECT_EQ(together[k]->point, alone->point);
        EXPECT_EQ(together[k]->normal, alone->normal);
        EXPECT_EQ(together[k]->distance, alone->distance);
      }
    }
  }
  // Every kind of collider was met, and each filter left out what it names.
  for (const char* name : {"Ground", "Ring", "Ball", "Car", "Wall", "Crate"})
    EXPECT_GT(met[0][name], 0) << name;
  EXPECT_EQ(met[0]["Zone"], 0);
  EXPECT_EQ(met[1]["Car"], 0);
  EXPECT_GT(met[2]["Zone"], 0);
  EXPECT_EQ(met[3]["Wall"], 0);
  // The rays met the crate where it was moved to.
  std::optional<eng::RaycastHit> on_crate[1];
  const eng::PhysicsWorld::Ray down[1] = {{{-2, 4, 1}, {0, -1, 0}, 6}};
  world().raycasts(down, {}, on_crate);
  ASSERT_TRUE(on_crate[0].has_value());
  EXPECT_EQ(&on_crate[0]->collider->object(), moved);
}

TEST_F(PhysicsTest, AMeshTriggerUsesItsBoundingBoxAndSaysSo) {
  ContactLog* log = nullptr;
  h.load([&](Scene& s) {
    Object& zone = s.create("Ring");
    zone.set_tag("check");
    auto mesh = std::make_shared<eng::MeshData>();
    // The bounding box of these corners runs from 2 to 4 in x, 0 to 2 in y and -1 to 1 in z.
    mesh->vertices = {{2, 0, -1}, {4, 0, -1}, {4, 2, 1}, {2, 2, 1}};
    mesh->indices = {0, 1, 2, 0, 2, 3};
    zone.add_with<Collider>([&](Collider& c) {
      c.shape = ColliderShape::Mesh;
      c.mesh = mesh;
      c.is_trigger = true;
    });
    Object& car = s.create("Car");
    car.transform().set_position({3, 1, 0});  // inside the box, touching no triangle
    add_body(car);
    add_box(car, {0.2f, 0.2f, 0.2f});
    log = &car.add<ContactLog>();
  });
  h.step(3);
  EXPECT_TRUE(h.logged("physics: the mesh trigger on \"Ring\" uses its bounding box"));
  EXPECT_EQ(log->events, (std::vector<std::string>{"enter:check"}));
}

TEST_F(PhysicsTest, DebugLinesLastOneFrame) {
  // An empty scene is enough, as the line comes from the test itself and no collider adds others
  // to the count.
  h.load([](Scene&) {});
  world().debug_line({0, 0, 0}, {0, 1, 0}, eng::kRed);
  EXPECT_EQ(world().debug_lines().size(), 1u);
  h.step();  // drawn this frame
  EXPECT_EQ(world().debug_lines().size(), 1u);
  h.step();  // nothing new: cleared before the next draw
  EXPECT_TRUE(world().debug_lines().empty());
}

}  // namespace
