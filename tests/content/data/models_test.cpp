/*
 * Checks the vehicle and scenery models against the data and physics they have to agree with. The
 * early tests read model files or call the light and lean functions directly; the scene tests
 * build the gameplay map and compare what is drawn with what can be hit. The ModelCar fixture at
 * the end puts a drawn car on a plain ground and drives it, to see wheel nodes and lamps follow
 * the simulation. In the tests that draw models, load_models runs before the scene is built.
 */
#include "content/data/models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

#include "content/scenes/scenes.h"
#include "content/scenes/vehicles.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

TEST(GameModels, EveryModelLoadsAndTheSetStaysSmall) {
  eng::ModelLibrary lib(content::models_dir());
  for (const std::string& name : content::game_model_names()) EXPECT_NO_THROW(lib.load_model(name)) << name;
  std::uintmax_t total = 0;
  // Sums each entry of the directory, whether or not game_model_names lists it, so a file that is
  // left there unused still counts towards the 10 MiB limit.
  for (const auto& e : fs::directory_iterator(fs::path(DM_SOURCE_DIR) / "assets/models"))
    total += e.file_size();
  EXPECT_LT(total, 10u * 1024 * 1024);
}

TEST(GameModels, EachVehicleHasItsOwnBodyWithWheelNodesWhereThePhysicsWheelsAre) {
  const auto fleet = content::load_vehicles();
  eng::ModelLibrary lib(content::models_dir());
  // Vertex count and bounding size serve as a fingerprint of each body, cheaper than comparing
  // whole meshes.
  std::vector<std::tuple<std::size_t, float, float, float>> shapes;  // vertices, extent
  for (const content::VehicleData& v : fleet) {
    const auto m = lib.load_model(v.model);
    for (const char* node : {"Body", "Tail Lights", "Reverse Lights"})
      EXPECT_GE(m->find_node(node), 0) << v.name << " " << node;
    const eng::VehicleDef& d = v.handling;
    // The expected wheel centre hangs half the rest length below the mount: with wheel_y at 0 and
    // a rest length of 0.35, y is -0.175. Moving the mounts or changing the rest length in the
    // data therefore means moving the wheel nodes in the model too.
    const float y = d.wheel_y - d.suspension_rest * 0.5f;
    const std::tuple<const char*, eng::Vec3> wheels[] = {{"Wheel FL", {-d.track_half_width, y, d.axle_front}},
                                                         {"Wheel FR", {d.track_half_width, y, d.axle_front}},
                                                         {"Wheel RL", {-d.track_half_width, y, d.axle_rear}},
                                                         {"Wheel RR", {d.track_half_width, y, d.axle_rear}}};
    for (const auto& [name, at] : wheels) {
      const int n = m->find_node(name);
      // Has to stop the test here, because a negative index means the node was not found and n
      // goes into node_matrix next.
      ASSERT_GE(n, 0) << v.name << " " << name;
      // Transforming the origin with w = 1 picks out the node's translation, parents included if
      // node_matrix accumulates them, which is what the wheel position is compared with.
      const eng::Vec3 placed(m->node_matrix(n) * eng::Vec4(0, 0, 0, 1));
      EXPECT_LT(glm::length(placed - at), 1e-3f) << v.name << " " << name;
    }
    // The paint and trim take the data's colours, so the files carry those materials.
    bool paint = false, head = false;
    std::size_t vertices = 0;
    for (const auto& node : m->nodes)
      for (const auto& p : node.parts) {
        // The flags gather over all parts of all nodes, so one matching material anywhere in the
        // model is enough. A headlight must also glow by itself, as a black emissive colour does
        // not count.
        paint |= p.material.name == "paint";
        head |= p.material.name == "headlight" && p.material.emissive != eng::kBlack;
        vertices += p.mesh->vertices.size();
      }
    EXPECT_TRUE(paint) << v.name;
    EXPECT_TRUE(head) << v.name;
    const eng::Vec3 extent = m->bounds_max - m->bounds_min;
    shapes.push_back({vertices, extent.x, extent.y, extent.z});
  }
  // Two vehicles of a style still differ (their own details).
  std::sort(shapes.begin(), shapes.end());
  // Sorting has put equal tuples side by side, so comparing neighbours finds any duplicate in the
  // fleet. The match is exact: one vertex more or a slightly different extent makes two bodies
  // distinct.
  EXPECT_EQ(std::adjacent_find(shapes.begin(), shapes.end()), shapes.end())
      << "two bodies with the same geometry";
}

TEST(GameModels, LightsFollowThePedalAndTheDirection) {
  struct Case {
    float pedal, forward;
    bool brake, reverse;
  };
  // The second value is signed forward speed. The three rows with the pedal at -1 show that speed
  // decides its meaning: at 10 it brakes, while at 0.2 and -3 it reverses. With the pedal at 0,
  // rolling back at -3 still lights the reverse lamps.
  const Case cases[] = {
      {1, 10, false, false},    // driving
      {0, 10, false, false},    // coasting
      {-1, 10, true, false},    // braking
      {-1, 0.2f, false, true},  // stopped, the pedal selects reverse
      {-1, -3, false, true},    // reversing
      {0, -3, false, true},     // rolling back
      {0, 0, false, false},     // parked
  };
  for (const Case& c : cases) {
    const content::LightState s = content::vehicle_lights(c.pedal, c.forward);
    EXPECT_EQ(s.brake, c.brake) << c.pedal << " " << c.forward;
    EXPECT_EQ(s.reverse, c.reverse) << c.pedal << " " << c.forward;
  }
}

TEST(GameModels, TheBodyLeansTowardsTheCompressedSuspension) {
  const float rest = 0.35f;
  const eng::Vec2 level = content::body_lean({rest, rest, rest, rest}, 0.8f, 2.6f);
  EXPECT_EQ(level, eng::Vec2(0));
  // The lengths run front left, front right, rear left, rear right. Here the front pair is
  // shortened to 0.25 and the rear pair stretched to 0.42, equally on both sides, so only x may
  // change.
  const eng::Vec2 braking = content::body_lean({0.25f, 0.25f, 0.42f, 0.42f}, 0.8f, 2.6f);
  EXPECT_GT(braking.x, 1) << "nose down";
  EXPECT_NEAR(braking.y, 0, 1e-5);
  // Now the left wheels are long and the right ones short, which has to give a positive y.
  const eng::Vec2 leftTurn = content::body_lean({0.42f, 0.25f, 0.42f, 0.25f}, 0.8f, 2.6f);
  EXPECT_GT(leftTurn.y, 1) << "a left turn loads the right side";
  const eng::Vec2 wild = content::body_lean({0, 0.35f, 0, 0.35f}, 0.8f, 2.6f);
  EXPECT_LE(wild.y, 6) << "capped";
}

// The colliders of a scene: what the player can hit, and the triggers.
std::vector<std::string> colliders(eng::Scene& scene) {
  std::vector<std::string> out;
  for (const eng::Collider* c : scene.find_all<eng::Collider>(true)) {
    const eng::Transform& t = c->object().transform();
    const eng::Vec3 p = t.position();
    char buf[256];
    // Three decimals absorb tiny float differences between two builds of the scene, and a readable
    // string makes a failed comparison show which collider differs.
    std::snprintf(buf, sizeof buf, "%s %s %d %d %.3f %.3f %.3f %.3f %.3f %.3f %.3f",
                  c->object().name().c_str(), c->object().tag().c_str(), static_cast<int>(c->shape),
                  c->is_trigger ? 1 : 0, c->size.x, c->size.y, c->size.z, c->radius, p.x, p.y, p.z);
    out.push_back(buf);
  }
  return out;
}

TEST(GameModels, ModelsChangeNoColliderOfTheMapAndHeadlessRunsReadNone) {
  // This harness never calls load_models, which is what leaves the library null and the City
  // object out.
  test::Harness plain;
  content::add_scenes(plain.game());
  plain.game().load_scene_now(plain.game().scene_index(content::kGameplayScene));
  EXPECT_EQ(content::model_library(plain.game()), nullptr);

  test::Harness drawn;
  content::load_models(drawn.game());
  content::add_scenes(drawn.game());
  drawn.game().load_scene_now(drawn.game().scene_index(content::kGameplayScene));
  ASSERT_NE(content::model_library(drawn.game()), nullptr);
  EXPECT_EQ(content::model_library(drawn.game())->files_read(),
            static_cast<int>(content::game_model_names().size()))
      << "each model read once, however many times the scene places it";
  EXPECT_NE(drawn.scene().find("City"), nullptr);
  EXPECT_EQ(plain.scene().find("City"), nullptr);
  // Compares the lists element by element, so the order in which the colliders are found has to
  // match as well as their values.
  EXPECT_EQ(colliders(drawn.scene()), colliders(plain.scene()));
}

// Decoration left out past a distance is never what the player can hit: it carries no
// collider, and every collider whose own box is not drawn (buildings, barriers, ramps) has
// its look in a mesh that is drawn at any distance.
TEST(GameModels, WhatThePlayerCanHitIsDrawnAtAnyDistance) {
  test::Harness h;
  content::load_models(h.game());
  content::add_scenes(h.game());
  h.game().load_scene_now(h.game().scene_index(content::kGameplayScene));
  std::vector<eng::Vec3> always;  // world points of what is drawn at any distance
  int limited = 0;
  for (const eng::MeshRenderer* r : h.scene().find_all<eng::MeshRenderer>()) {
    const eng::Mat4 m = r->object().transform().world_matrix();
    if (r->draw_distance > 0) {
      ++limited;
      EXPECT_EQ(r->object().get<eng::Collider>(), nullptr) << r->object().name();
      continue;
    }
    if (!r->mesh) {
      // Without a mesh of its own the renderer contributes just its origin, the translation column
      // of the world matrix.
      always.push_back(eng::Vec3(m[3]));
      continue;
    }
    for (eng::Vec3 v : r->mesh->vertices) always.push_back(eng::Vec3(m * eng::Vec4(v, 1)));
  }
  // Without a count above zero, the collider check in the loop would pass on a scene that has no
  // limited renderers at all.
  EXPECT_GT(limited, 0) << "trees, lamp posts and cones have a draw distance";
  int hidden = 0;
  for (const eng::Collider* c : h.scene().find_all<eng::Collider>()) {
    if (c->is_trigger) continue;
    const auto* own = c->object().get<eng::MeshRenderer>();
    if (own && own->enabled()) {
      EXPECT_EQ(own->draw_distance, 0) << c->object().name();
      continue;
    }
    ++hidden;
    // The box is centred on the object's origin, so a size of 4, 2, 6 runs from -2, -1, -3 to 2,
    // 1, 3. A collider with mesh vertices uses their bounds instead.
    eng::Vec3 lo = -c->size / 2.f, hi = c->size / 2.f;
    if (c->mesh && !c->mesh->vertices.empty()) {
      lo = hi = c->mesh->vertices.front();
      for (eng::Vec3 v : c->mesh->vertices) lo = glm::min(lo, v), hi = glm::max(hi, v);
    }
    // Points are brought into the collider's local space, where its box is aligned with the axes
    // even if the object is rotated in the world.
    const eng::Mat4 to_local = glm::inverse(c->object().transform().world_matrix());
    const bool drawn = std::any_of(always.begin(), always.end(), [&](eng::Vec3 p) {
      const eng::Vec3 l(to_local * eng::Vec4(p, 1));
      // One drawn point inside the box, widened by 0.5 on each side, is enough. A half width of 2
      // thus accepts x from -2.5 to 2.5, which leaves room for a model slightly larger than its
      // collider.
      return glm::all(glm::greaterThanEqual(l, lo - 0.5f)) && glm::all(glm::lessThanEqual(l, hi + 0.5f));
    });
    EXPECT_TRUE(drawn) << c->object().name() << " at " << c->object().transform().position().x << ", "
                       << c->object().transform().position().z;
  }
  EXPECT_GT(hidden, 20) << "the buildings and barriers are drawn by their models";
}

// Every car wears its decals (numbers, plates, grille) from a picture of its own, and a
// livery band, where it has one, takes the vehicle's accent colour as the accent parts do.
TEST(GameModels, EveryVehicleWearsItsDecalsAndItsLiveryTakesTheAccent) {
  test::Harness h;
  content::load_models(h.game());
  int liveries = 0;
  // Holds addresses, so vehicles that share one picture collapse into a single entry and the size
  // check at the end falls short.
  std::set<const eng::TextureImage*> pictures;
  for (const content::VehicleData& v : content::load_vehicles()) {
    SCOPED_TRACE(v.name);
    eng::Object* root = nullptr;
    h.load([&](eng::Scene& s) {
      root = &s.create("Car");
      content::build_vehicle_look(*root, v);
    });
    bool decal = false;
    // A std::function because the lambda calls itself for the children, which it can do only
    // through a variable of a named type.
    std::function<void(eng::Object&)> walk = [&](eng::Object& o) {
      if (const auto* r = o.get<eng::MeshRenderer>())
        for (const eng::Material& m : r->materials) {
          if (m.name == "decal") {
            decal = m.base_texture && m.base_texture->width > 0;
            pictures.insert(m.base_texture.get());
          }
          if (m.name == "livery" || m.name == "accent") {
            // The bool adds 1 for a livery and 0 for an accent part; the colour check below
            // applies to both.
            liveries += m.name == "livery";
            EXPECT_EQ(eng::Vec3(m.color.r, m.color.g, m.color.b),
                      eng::Vec3(v.accent.r, v.accent.g, v.accent.b))
                << m.name;
            if (m.name == "livery") {
              EXPECT_TRUE(m.base_texture) << "the band's pattern";
            }
          }
        }
      for (eng::Object* c : o.transform().children()) walk(*c);
    };
    walk(*root);
    EXPECT_TRUE(decal) << "no decal picture";
  }
  EXPECT_GT(liveries, 0);
  EXPECT_EQ(pictures.size(), content::load_vehicles().size()) << "each vehicle its own plate and number";
}

// Sets up one car with physics and look on the same root object, so tests can compare its model
// nodes with the simulated wheels.
class ModelCar : public ::testing::Test {
 protected:
  test::Harness h;
  eng::Vehicle* car = nullptr;
  eng::Object* root = nullptr;

  void SetUp() override {
    content::load_models(h.game());
    // Uses at, so a fleet of fewer than four vehicles throws here instead of reading past the end.
    const content::VehicleData data = content::load_vehicles().at(3);
    h.load([&](eng::Scene& s) {
      eng::Object& ground = s.create("Ground");
      ground.set_tag("Road");
      ground.transform().set_position({0, -0.5f, 0});
      // One unit thick and centred at -0.5, the slab has its top face at y = 0.
      ground.add_with<eng::Collider>([](eng::Collider& c) { c.size = {4000, 1, 4000}; });
      root = &s.create("Car");
      root->transform().set_position({0, 1.0f, 0});
      auto& body = root->add<eng::RigidBody>();
      body.mass = data.handling.mass;
      // The data holds half extents while the collider takes the full size, hence the doubling.
      root->add<eng::Collider>().size = data.handling.half_extents * 2.f;
      car = &root->add_with<eng::Vehicle>([&](eng::Vehicle& v) {
        v.def = data.handling;
        v.player_controlled = false;
      });
      content::build_vehicle_look(*root, data);
    });
  }

  eng::Color emissive(const char* node) {
    eng::Object* o = content::find_descendant(*root, node);
    // A missing node gives -1 in each channel, which can neither equal kBlack nor pass as a lit
    // brake lamp above 0.9.
    return o ? o->get<eng::MeshRenderer>()->materials.at(0).emissive : eng::Color{-1, -1, -1, -1};
  }
};

TEST_F(ModelCar, WheelsSpinAndSteerWithThePhysicsWheelsAndTheLightsFollowThePedal) {
  car->set_controls(1, 1, false);
  // Gives the steering and the speed time to build up; the two asserts below make sure the wheels
  // really are turned and rolling before they are compared.
  h.run_seconds(1.5);
  const eng::Wheel& fl = car->wheel(eng::WheelPos::FrontLeft);
  ASSERT_GT(std::abs(fl.steer_deg), 5);
  ASSERT_GT(car->speed_kmh(), 5);
  for (int i = 0; i < 4; ++i) {
    const char* names[4] = {"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"};
    eng::Object* w = content::find_descendant(*root, names[i]);
    ASSERT_NE(w, nullptr);
    const eng::Wheel& pw = car->wheels()[static_cast<std::size_t>(i)];
    EXPECT_LT(glm::length(w->transform().position() - pw.world_position), 1e-4f) << names[i];
    // A quaternion and its negative describe the same rotation, so the sign of the dot product is
    // dropped; a value of 1 means equal orientation.
    EXPECT_GT(std::abs(glm::dot(w->transform().rotation(), pw.world_rotation)), 0.9999f) << names[i];
    // The tyre under the node is turned with it.
    ASSERT_EQ(w->transform().child_count(), 1);
  }
  // The front axle is turned by the steering angle, the rear one stays square (the spin
  // turns about the axle and leaves it where it is).
  auto axle = [&](const char* n) {
    return content::find_descendant(*root, n)->transform().rotation() * eng::Vec3(1, 0, 0);
  };
  const eng::Vec3 right = root->transform().rotation() * eng::Vec3(1, 0, 0);
  const float frontAngle =
      glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(axle("Wheel FL")), right), -1.f, 1.f)));
  EXPECT_NEAR(frontAngle, std::abs(fl.steer_deg), 0.5f);
  EXPECT_GT(glm::dot(glm::normalize(axle("Wheel RL")), right), 0.9999f);
  EXPECT_GT(std::abs(car->wheel(eng::WheelPos::RearLeft).spin_deg), 0.f);

  EXPECT_LT(emissive("Tail Lights").r, 0.5f) << "tail lights dim while driving";
  EXPECT_EQ(emissive("Reverse Lights"), eng::kBlack);
  car->set_controls(-1, 0, false);
  // The car is still rolling forward after these few frames, so the pedal at -1 means braking.
  h.step(3);
  EXPECT_GT(emissive("Tail Lights").r, 0.9f) << "brake lights";
  // The pedal stays at -1 throughout. Once the car has slowed enough, the same input selects
  // reverse, so the reverse lamps come on and the tail lights dim again.
  EXPECT_TRUE(h.run_until([&] { return emissive("Reverse Lights") != eng::kBlack; }, 10)) << "reverse lights";
  EXPECT_LT(emissive("Tail Lights").r, 0.5f);
}

}  // namespace
