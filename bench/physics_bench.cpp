// One physics step of a world the size of the gameplay map, through our layer and through a
// bare Bullet world holding the same bodies, stepped side by side in the same run: one
// driven vehicle (14 more parked, inactive), 299 static boxes and a 20,000-triangle road
// mesh, 150 trigger zones. Our step is the vehicle's own step (four suspension rays, tyre
// forces) plus the world's fixed step with its transform sync and trigger/collision
// dispatch; the bare step is a btRaycastVehicle's update plus the world step, with static
// objects asleep and all-AABB updates off as a careful Bullet user would set them. The
// "ratio" counter is our median over the bare median; the goal is at most 1.3.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "content/scenes.h"
#include "engine/core/game.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/game_models.h"
#include "engine/store/store.h"
#include "engine/vehicle/vehicle.h"

namespace {

constexpr int kGrid = 100;         // road quads per side: 2 x 100 x 100 = 20,000 triangles
constexpr float kCell = 8.f;       // m; the map is 800 m across
constexpr int kStaticBoxes = 299;  // with the road, 300 static colliders
constexpr int kTriggers = 150;
constexpr int kParkedCars = 14;
constexpr float kDt = 0.02f;

float ground_height(float x, float z) { return 0.4f * std::sin(x * 0.02f) * std::cos(z * 0.017f); }

std::shared_ptr<eng::MeshData> road_mesh() {
  auto m = std::make_shared<eng::MeshData>();
  const float half = kGrid * kCell / 2;
  for (int j = 0; j <= kGrid; ++j)
    for (int i = 0; i <= kGrid; ++i) {
      const float x = i * kCell - half, z = j * kCell - half;
      m->vertices.push_back({x, ground_height(x, z), z});
    }
  for (int j = 0; j < kGrid; ++j)
    for (int i = 0; i < kGrid; ++i) {
      const unsigned a = static_cast<unsigned>(j * (kGrid + 1) + i), b = a + 1;
      const unsigned c = a + kGrid + 1, d = c + 1;
      m->indices.insert(m->indices.end(), {a, c, b, b, c, d});
    }
  return m;
}

// Deterministic scatter so both worlds hold the same placements.
struct Placement {
  eng::Vec3 position, size;
};

std::vector<Placement> scatter(int count, unsigned seed, float min_size, float max_size, float y) {
  std::vector<Placement> out;
  unsigned s = seed;
  auto next = [&] {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < count; ++i) {
    const float x = (next() - 0.5f) * kGrid * kCell * 0.9f, z = (next() - 0.5f) * kGrid * kCell * 0.9f;
    const float w = min_size + next() * (max_size - min_size), d = min_size + next() * (max_size - min_size);
    const float h = y > 0 ? y : 4 + next() * 20;
    if (std::fabs(x) < 70 && std::fabs(z) < 70) {  // keep the car's circle clear
      --i;
      continue;
    }
    out.push_back({{x, h / 2, z}, {w, h, d}});
  }
  return out;
}

const std::vector<Placement>& boxes() {
  static const auto b = scatter(kStaticBoxes, 7, 4, 20, 0);
  return b;
}
const std::vector<Placement>& zones() {
  // Some zones on the car's circle so triggers fire during the run.
  static const auto z = [] {
    auto v = scatter(kTriggers - 10, 11, 6, 14, 4);
    for (int i = 0; i < 10; ++i) v.push_back({{(i % 5) * 12.f - 24, 2, (i / 5) * 24.f - 12}, {6, 4, 6}});
    return v;
  }();
  return z;
}

const eng::VehicleDef kDef{};
constexpr float kBulletEngineForce = 6000;  // N at the driven wheels of Bullet's own vehicle

// Both cars circle at about 60 km/h inside the clear middle of the map.
float cruise(float kmh) { return std::clamp((60 - kmh) * 0.3f, 0.f, 1.f); }

// ---- Our layer ----

struct OurWorld {
  eng::MemoryStore store;
  eng::GameWithModels game{store};
  eng::PhysicsWorld* world = nullptr;
  eng::Vehicle* car = nullptr;

  OurWorld() {
    game.log().set_echo(false);
    game.load_scene_now("Bench", [this](eng::Scene& s) {
      eng::Object& map = s.create("Map");
      eng::Object& road = s.create("Road", &map);
      road.set_tag("Road");
      road.add_with<eng::Collider>([](eng::Collider& c) {
        c.shape = eng::ColliderShape::Mesh;
        c.mesh = road_mesh();
      });
      for (const Placement& p : boxes()) {
        eng::Object& o = s.create("Building", &map);
        o.transform().set_position(p.position);
        o.add_with<eng::Collider>([&](eng::Collider& c) { c.size = p.size; });
      }
      eng::Object& zones_root = s.create("Zones");
      for (const Placement& p : zones()) {
        eng::Object& o = s.create("Zone", &zones_root);
        o.set_tag("check");
        o.transform().set_position(p.position);
        o.add_with<eng::Collider>([&](eng::Collider& c) {
          c.size = p.size;
          c.is_trigger = true;
        });
      }
      for (int i = 0; i <= kParkedCars; ++i) {
        eng::Object& o = s.create("Car");
        o.transform().set_position({i * 4.f, 1.2f, 0});
        auto& v = o.add_with<eng::Vehicle>([](eng::Vehicle& v) {
          v.def = kDef;
          v.player_controlled = false;
        });
        o.add_with<eng::Collider>([](eng::Collider& c) {
          c.size = {2, 1.2f, 4.4f};
          c.is_trigger = true;
        });
        if (i == 0)
          car = &v;
        else
          o.set_active(false);
      }
      world = &s.system<eng::PhysicsWorld>();
    });
    // Settle on the road.
    for (int i = 0; i < 50; ++i) step();
  }

  void step() {
    car->set_controls(cruise(car->speed_kmh()), 0.35f, false);
    car->physics_step();
    world->fixed_step(kDt);
  }
};

// ---- Bare Bullet ----

// The stock vehicle raycaster hits the chassis the rays start in and stops at triggers; a
// bare world needs this much to drive at all.
struct BareRaycaster : btVehicleRaycaster {
  btDynamicsWorld* world;
  const btCollisionObject* chassis;
  BareRaycaster(btDynamicsWorld* w, const btCollisionObject* c) : world(w), chassis(c) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    struct Ray : btCollisionWorld::ClosestRayResultCallback {
      const btCollisionObject* skip;
      Ray(const btVector3& a, const btVector3& b, const btCollisionObject* s)
          : ClosestRayResultCallback(a, b), skip(s) {}
      bool needsCollision(btBroadphaseProxy* p) const override {
        const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        return o != skip && o->hasContactResponse() && ClosestRayResultCallback::needsCollision(p);
      }
    } ray(from, to, chassis);
    world->rayTest(from, to, ray);
    if (!ray.hasHit()) return nullptr;
    result.m_hitPointInWorld = ray.m_hitPointWorld;
    result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
    result.m_distFraction = ray.m_closestHitFraction;
    return const_cast<btCollisionObject*>(ray.m_collisionObject);
  }
};

struct BareWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<float> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::unique_ptr<btRigidBody> chassis;
  std::unique_ptr<btCollisionObject> volume;
  btRaycastVehicle::btVehicleTuning tuning;
  std::unique_ptr<BareRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;

  void add_static(btCollisionShape* shape, btVector3 at, bool trigger) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shape);
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                         (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    o->setActivationState(ISLAND_SLEEPING);
    world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    objects.push_back(std::move(o));
  }

  BareWorld() {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);
    auto m = road_mesh();
    for (eng::Vec3 v : m->vertices) vertices.insert(vertices.end(), {v.x, v.y, v.z});
    indices.assign(m->indices.begin(), m->indices.end());
    mesh = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(indices.size() / 3), indices.data(), 3 * static_cast<int>(sizeof(int)),
        static_cast<int>(m->vertices.size()), vertices.data(), 3 * static_cast<int>(sizeof(float)));
    shapes.push_back(std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true));
    add_static(shapes.back().get(), btVector3(0, 0, 0), false);
    for (const Placement& p : boxes()) {
      shapes.push_back(std::make_unique<btBoxShape>(btVector3(p.size.x, p.size.y, p.size.z) * 0.5f));
      add_static(shapes.back().get(), btVector3(p.position.x, p.position.y, p.position.z), false);
    }
    for (const Placement& p : zones()) {
      shapes.push_back(std::make_unique<btBoxShape>(btVector3(p.size.x, p.size.y, p.size.z) * 0.5f));
      add_static(shapes.back().get(), btVector3(p.position.x, p.position.y, p.position.z), true);
    }
    // Chassis: a compound box with a lowered centre of mass, like ours.
    auto box = std::make_unique<btBoxShape>(
        btVector3(kDef.half_extents.x, kDef.half_extents.y, kDef.half_extents.z));
    auto compound = std::make_unique<btCompoundShape>();
    compound->addChildShape(
        btTransform(btQuaternion::getIdentity(), btVector3(0, kDef.half_extents.y * 0.6f, 0)), box.get());
    btVector3 inertia;
    compound->calculateLocalInertia(kDef.mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(kDef.mass, nullptr, compound.get(), inertia);
    chassis = std::make_unique<btRigidBody>(info);
    chassis->setWorldTransform(
        btTransform(btQuaternion::getIdentity(), btVector3(0, 1.2f - kDef.half_extents.y * 0.6f, 0)));
    chassis->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(chassis.get());
    shapes.push_back(std::move(box));
    shapes.push_back(std::move(compound));
    // The trigger volume the game's car carries, moved with the chassis.
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(1, 0.6f, 2.2f)));
    volume = std::make_unique<btCollisionObject>();
    volume->setCollisionShape(shapes.back().get());
    volume->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                              btCollisionObject::CF_NO_CONTACT_RESPONSE);
    volume->setActivationState(DISABLE_DEACTIVATION);
    world.addCollisionObject(volume.get(), btBroadphaseProxy::SensorTrigger,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    tuning.m_suspensionStiffness = 30;
    tuning.m_suspensionCompression = 4.4f;
    tuning.m_suspensionDamping = 2.3f;
    tuning.m_frictionSlip = 1.2f;
    raycaster = std::make_unique<BareRaycaster>(&world, chassis.get());
    vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), raycaster.get());
    vehicle->setCoordinateSystem(0, 1, 2);
    world.addAction(vehicle.get());
    for (int i = 0; i < 4; ++i) {
      const float x = (i % 2 == 0) ? -kDef.track_half_width : kDef.track_half_width;
      const float z = i < 2 ? kDef.axle_front : kDef.axle_rear;
      vehicle->addWheel(btVector3(x, kDef.wheel_y + kDef.half_extents.y * 0.6f, z), btVector3(0, -1, 0),
                        btVector3(-1, 0, 0), kDef.suspension_rest, kDef.wheel_radius, tuning, i < 2);
    }
    for (int i = 0; i < 50; ++i) step();
  }

  void step() {
    for (int i = 0; i < 2; ++i) vehicle->setSteeringValue(0.35f * 0.5f, i);
    const float throttle = cruise(std::fabs(vehicle->getCurrentSpeedKmHour()));
    for (int i = 2; i < 4; ++i) vehicle->applyEngineForce(throttle * kBulletEngineForce * 0.5f, i);
    volume->setWorldTransform(chassis->getWorldTransform());
    world.stepSimulation(kDt, 0, kDt);
  }
};

double median(std::vector<double>& v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

template <class F>
double time_us(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(t1 - t0).count();
}

// Both worlds stepped alternately, each step timed, so they share the machine's state.
void BM_PhysicsStepSideBySide(benchmark::State& state) {
  OurWorld ours;
  BareWorld bare;
  std::vector<double> ours_us, bare_us;
  for (auto _ : state) {
    ours_us.push_back(time_us([&] { ours.step(); }));
    bare_us.push_back(time_us([&] { bare.step(); }));
  }
  const double o = median(ours_us), b = median(bare_us);
  state.counters["ours_median_us"] = o;
  state.counters["bare_median_us"] = b;
  state.counters["ratio"] = o / b;
  state.counters["car_kmh"] = ours.car->speed_kmh();
  state.counters["bare_kmh"] = bare.vehicle->getCurrentSpeedKmHour();
  const eng::PhysicsStats st = ours.world->stats();
  state.counters["trigger_static_pairs"] = st.trigger_static_pairs;
  state.counters["bodies"] = st.bodies;
}
BENCHMARK(BM_PhysicsStepSideBySide)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_OurStep(benchmark::State& state) {
  OurWorld ours;
  for (auto _ : state) ours.step();
}
BENCHMARK(BM_OurStep)->Unit(benchmark::kMicrosecond);

void BM_BareBulletStep(benchmark::State& state) {
  BareWorld bare;
  for (auto _ : state) bare.step();
}
BENCHMARK(BM_BareBulletStep)->Unit(benchmark::kMicrosecond);

// A road probe: one ray straight down onto the road mesh, as the drift scoring casts it.
void BM_RoadProbe(benchmark::State& state) {
  OurWorld ours;
  for (auto _ : state) benchmark::DoNotOptimize(ours.world->raycast({13, 50, 17}, {0, -1, 0}, 100));
}
BENCHMARK(BM_RoadProbe)->Unit(benchmark::kMicrosecond);

// The real gameplay scene: one world step of the map as built from its data, the player's
// car driving under scripted input (the frame's game logic is not timed).
void BM_GameplayMapWorldStep(benchmark::State& state) {
  eng::MemoryStore store;
  eng::GameWithModels game{store};
  game.log().set_echo(false);
  content::add_scenes(game);
  const int index = game.scene_index(content::kGameplayScene);
  if (index < 0) {
    state.SkipWithError("no Gameplay scene");
    return;
  }
  game.load_scene_now(index);
  game.input().set_drive(1, 0.3f);
  for (int i = 0; i < 120; ++i) game.frame_seconds(1.0 / 60);
  eng::PhysicsWorld& world = game.scene().system<eng::PhysicsWorld>();
  for (auto _ : state) {
    state.PauseTiming();
    for (eng::Vehicle* v : game.scene().find_all<eng::Vehicle>()) v->physics_step();
    state.ResumeTiming();
    world.fixed_step(kDt);
  }
  const eng::PhysicsStats st = world.stats();
  state.counters["bodies"] = st.bodies;
  state.counters["static_colliders"] = st.static_colliders;
  state.counters["triggers"] = st.triggers;
  state.counters["broadphase_pairs"] = st.broadphase_pairs;
  state.counters["trigger_static_pairs"] = st.trigger_static_pairs;
}
BENCHMARK(BM_GameplayMapWorldStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
