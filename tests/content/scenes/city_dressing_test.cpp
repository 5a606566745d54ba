// The city's dressing in a run that draws: the ground is flat wherever anyone drives, the
// street props and trees stand clear of the roads and of every spot where play happens,
// the paint lies on the asphalt, and what moves by itself is kept out of the state hash.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content/data/map_data.h"
#include "content/data/models.h"
#include "content/scenes/city_life.h"
#include "content/scenes/map_builder.h"
#include "content/scenes/scenes.h"
#include "engine/fx/effects.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/physics/physics.h"
#include "engine/replay/state_hash.h"
#include "tests/support/harness.h"

namespace {

class CityDressing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { map_ = new content::MapData(content::load_map_data()); }
  static void TearDownTestSuite() { delete map_, map_ = nullptr; }

  void SetUp() override {
    content::load_models(h.game());
    content::add_scenes(h.game());
    h.game().load_scene_now(h.game().scene_index(content::kGameplayScene));
  }

  // Every world-space vertex of the scene's meshes whose material is named in `names`.
  std::vector<eng::Vec3> vertices_of(const std::set<std::string>& names) {
    std::vector<eng::Vec3> out;
    for (const eng::MeshRenderer* r : h.scene().find_all<eng::MeshRenderer>()) {
      if (!r->mesh || r->materials.empty() || !names.count(r->materials.front().name)) continue;
      const eng::Mat4 m = r->object().transform().world_matrix();
      for (eng::Vec3 v : r->mesh->vertices) out.push_back(eng::Vec3(m * eng::Vec4(v, 1)));
    }
    return out;
  }

  // Triangles of the meshes whose material is named in `names` that face away from their
  // normals (the lit shader would light them from behind).
  int back_faces(const std::set<std::string>& names) {
    int n = 0;
    for (const eng::MeshRenderer* r : h.scene().find_all<eng::MeshRenderer>()) {
      if (!r->mesh || r->materials.empty() || !names.count(r->materials.front().name)) continue;
      const eng::MeshData& m = *r->mesh;
      for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const eng::Vec3 a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]],
                        c = m.vertices[m.indices[i + 2]];
        n += glm::dot(glm::cross(b - a, c - a), m.normals[m.indices[i]]) <= 0;
      }
    }
    return n;
  }

  static content::MapData* map_;
  test::Harness h;
};
content::MapData* CityDressing::map_ = nullptr;

TEST_F(CityDressing, TheGroundIsFlatWhereverAnyoneDrivesAndRisesOnlyBeyondTheWalls) {
  const float half = map_->size / 2;
  struct Point {
    eng::Vec2 p;
    bool flat;
  };
  const Point points[] = {{{0, 0}, true},          {{half - 1, half - 1}, true},
                          {{-half, 10}, true},     {{half + 6, -200}, true},
                          {{half + 40, 0}, false}, {{-half - 90, half + 90}, false}};
  for (const Point& pt : points) {
    const float y = content::ground_height(map_->size, pt.p);
    if (pt.flat)
      EXPECT_EQ(y, 0.f) << pt.p.x << ", " << pt.p.y;
    else
      EXPECT_GT(y, 1.f) << pt.p.x << ", " << pt.p.y;
    EXPECT_LT(y, 20.f);
  }
  // The flat pieces are flat throughout (the renderer draws them after what stands on them).
  for (eng::Vec3 v : vertices_of({"ground"})) ASSERT_EQ(v.y, 0.f) << v.x << ", " << v.z;
  const std::vector<eng::Vec3> ground = vertices_of({"ground", "ground_far"});
  ASSERT_GT(ground.size(), 1000u);
  int beyond = 0;
  for (eng::Vec3 v : ground) {
    if (std::max(std::abs(v.x), std::abs(v.z)) <= half + 6)
      ASSERT_EQ(v.y, 0.f) << "the drawn ground leaves the collider's top at " << v.x << ", " << v.z;
    else
      beyond += v.y > 0;
  }
  EXPECT_GT(beyond, 100);
  // Grass and dirt: the colours vary.
  std::set<int> shades;
  for (int i = -300; i <= 300; i += 25)
    for (int j = -300; j <= 300; j += 25)
      shades.insert(
          static_cast<int>(content::ground_colour(map_->ground_color, map_->size, eng::Vec2(i, j)).r * 40));
  EXPECT_GT(shades.size(), 5u);
}

TEST_F(CityDressing, PropsAndTreesStandClearOfTheRoadsAndOfEverySpotOfPlay) {
  std::vector<eng::Vec2> spots;
  for (const content::Placement& p : map_->spawns) spots.push_back({p.position.x, p.position.z});
  for (const content::Placement& p : map_->zones) spots.push_back({p.position.x, p.position.z});
  for (const content::Placement& p : map_->gifts) spots.push_back({p.position.x, p.position.z});
  for (const auto& type : map_->levels)
    for (const content::LevelDef& l : type)
      for (const content::Placement& p : l.points) spots.push_back({p.position.x, p.position.z});
  // Benches, bins, signs, parked cars, lamp posts, trunks and roof fittings share "prop".
  const std::vector<eng::Vec3> props = vertices_of({"prop", "leaves", "bush_leaves", "flag_cloth"});
  ASSERT_GT(props.size(), 1000u);
  for (eng::Vec3 v : props) {
    if (v.y > 2.5f) continue;  // crowns and flags may overhang, above a car's roof
    const eng::Vec2 p{v.x, v.z};
    ASSERT_GT(content::distance_to_roads(map_->roads, p), 0.f)
        << "a prop on the road at " << v.x << ", " << v.z;
    for (eng::Vec2 s : spots)
      ASSERT_GT(glm::length(p - s), 6.f) << "a prop on a spot of play at " << v.x << ", " << v.z;
  }
  // Whatever is left out past a distance carries no collider.
  for (const eng::MeshRenderer* r : h.scene().find_all<eng::MeshRenderer>())
    if (r->draw_distance > 0) {
      EXPECT_GT(r->draw_distance, 0.f);
      EXPECT_EQ(r->object().get<eng::Collider>(), nullptr);
    }
}

TEST_F(CityDressing, PaintLiesOnTheAsphaltAndLeavesAndFlagsSway) {
  const std::vector<eng::Vec3> paint = vertices_of({"lane_paint", "crossing"});
  ASSERT_GT(paint.size(), 100u);
  for (eng::Vec3 v : paint) ASSERT_LT(content::distance_to_roads(map_->roads, {v.x, v.z}), 0.01f);
  EXPECT_EQ(back_faces({"ground", "ground_far", "lane_paint", "crossing", "facade", "roof", "awning"}), 0);
  std::set<std::string> swaying;
  for (const eng::MeshRenderer* r : h.scene().find_all<eng::MeshRenderer>())
    if (!r->materials.empty() && r->materials.front().sway > 0) swaying.insert(r->materials.front().name);
  EXPECT_EQ(swaying, (std::set<std::string>{"bush_leaves", "flag_cloth", "leaves"}));
}

TEST_F(CityDressing, BirdsFlyByThemselvesOutsideTheStateHash) {
  const auto flocks = h.scene().find_all<content::Flock>();
  ASSERT_EQ(flocks.size(), 3u);
  const eng::Vec3 before = flocks.front()->transform().position();
  h.step(30);
  EXPECT_GT(glm::length(flocks.front()->transform().position() - before), 1.f);
  const std::uint64_t hash = eng::hash_game_state(h.game());
  for (content::Flock* f : h.scene().find_all<content::Flock>()) f->transform().set_position({1, 2, 3});
  EXPECT_EQ(eng::hash_game_state(h.game()), hash);

  test::Harness plain;
  content::add_scenes(plain.game());
  plain.game().load_scene_now(plain.game().scene_index(content::kGameplayScene));
  EXPECT_TRUE(plain.scene().find_all<content::Flock>().empty()) << "headless runs build no life";
}

TEST_F(CityDressing, ChimneysNearTheCameraSmoke) {
  auto* smoke = h.scene().find_first<content::ChimneySmoke>();
  ASSERT_NE(smoke, nullptr);
  ASSERT_FALSE(smoke->tops.empty()) << "the houses have chimneys";
  auto* fx = h.scene().find_first<eng::FxField>();
  auto* cam = h.scene().find_first<eng::Camera>();
  ASSERT_NE(fx, nullptr);
  ASSERT_NE(cam, nullptr);
  // Bring every chimney within reach, then count the puffs that leave a chimney top.
  smoke->reach = 1e6f;
  h.step(60);
  int puffs = 0;
  for (const eng::Particle& p : fx->particles.slots()) {
    if (!p.alive() || p.kind != eng::ParticleKind::Smoke) continue;
    const bool atTop = std::any_of(smoke->tops.begin(), smoke->tops.end(),
                                   [&](eng::Vec3 t) { return glm::length(p.position - t) < 3.f; });
    puffs += atTop;
  }
  EXPECT_GE(puffs, static_cast<int>(smoke->tops.size()));
  // Out of reach, none.
  fx->particles.set_capacity(fx->particles.capacity());
  smoke->reach = 0;
  h.step(60);
  EXPECT_EQ(fx->particles.alive_count(), 0);
}

}  // namespace
