#include "content/scenes/map_builder.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "content/data/models.h"
#include "engine/core/fmath.h"
#include "engine/core/random.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/gfx/model.h"
#include "engine/physics/physics.h"

namespace content {
namespace {

constexpr float kRoadHeight = 0.04f;  // the ribbon sits just above the ground so rays meet it first

eng::Color shade(eng::Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Metres from the eye within which trees, lamp posts and cones are drawn at the medium
// quality: past the fog's start, where a tree is a few pixels tall.
constexpr float kDetailDistance = 180;

// The city's decoration, merged into a few meshes; nullptr models mean the plain look.
struct CityDressing {
  eng::Game& game;
  // Metres a cell: large, since each draw costs the software rasteriser more than the
  // triangles of a cell the camera does not see.
  eng::StaticBatch batch{240};
  // The small decoration nobody can hit, in smaller cells: the renderer leaves out the
  // cells beyond their draw distance.
  eng::StaticBatch details{60};
  std::vector<std::pair<eng::Vec2, eng::Vec2>> lots;  // every building's centre and half size

  const eng::Model* model(const std::string& name) { return find_model(game, name); }
  bool on() { return model_library(game) != nullptr; }
};

eng::Mat4 placement(eng::Vec3 at, float yaw_deg, eng::Vec3 scale = eng::Vec3(1)) {
  eng::Mat4 m = glm::translate(eng::Mat4(1), at);
  m = m * glm::mat4_cast(eng::quat_from_euler({0, yaw_deg, 0}));
  return glm::scale(m, scale);
}

// The building model for a lot: houses and shops low, blocks by height; turned so its front
// faces the nearest road, and scaled to fill the collider's box exactly.
void dress_building(CityDressing& city, const MapData& map, eng::Vec2 c, eng::Vec3 size, eng::Color wall,
                    int pick) {
  const char* name = size.y < 7.5f ? (pick % 2 ? "shop" : "house")
                     : size.y < 12 ? "block_low"
                     : size.y < 19 ? "block_mid"
                                   : "block_tall";
  const eng::Model* m = city.model(name);
  if (!m) return;
  const eng::Vec2 dirs[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
  int best = 0;
  float nearest = 1e9f;
  for (int k = 0; k < 4; ++k) {
    const float reach = k % 2 ? size.x / 2 : size.z / 2;
    const float d = distance_to_roads(map.roads, c + dirs[k] * (reach + 4));
    if (d < nearest) nearest = d, best = k;
  }
  const eng::Vec3 nominal = m->bounds_max - m->bounds_min;
  // Turned a quarter, the model's width runs along the world's z.
  const bool quarter = best % 2 == 1;
  const eng::Vec3 fit{(quarter ? size.z : size.x) / std::max(nominal.x, 0.1f),
                      size.y / std::max(m->bounds_max.y, 0.1f),
                      (quarter ? size.x : size.z) / std::max(nominal.z, 0.1f)};
  city.batch.add(*m, placement({c.x, 0, c.y}, 90.f * static_cast<float>(best), fit),
                 [wall](eng::Material& mat) {
                   if (mat.name == "wall" || mat.name == "gable") mat.color = {wall.r, wall.g, wall.b, 1};
                 });
}

void place_buildings(eng::Scene& scene, eng::Object& parent, const MapData& map, const BuildingArea& area,
                     int& count, CityDressing& city) {
  eng::Random rng(area.seed);
  const eng::Color palette[] = {{0.78f, 0.74f, 0.68f, 1}, {0.62f, 0.66f, 0.72f, 1}, {0.80f, 0.62f, 0.50f, 1},
                                {0.55f, 0.58f, 0.55f, 1}, {0.88f, 0.85f, 0.78f, 1}, {0.48f, 0.50f, 0.60f, 1}};
  std::vector<std::pair<eng::Vec2, eng::Vec2>> placed;  // centre, half size
  int made = 0;
  for (int attempt = 0; attempt < area.count * 40 && made < area.count; ++attempt) {
    const eng::Vec3 size{rng.range(area.min_size.x, area.max_size.x),
                         rng.range(area.min_size.y, area.max_size.y),
                         rng.range(area.min_size.z, area.max_size.z)};
    const eng::Vec2 c{rng.range(area.min.x, area.max.x), rng.range(area.min.y, area.max.y)};
    const eng::Vec2 half{size.x / 2, size.z / 2};
    // Keep a pavement between every wall and every road, and between buildings.
    if (distance_to_roads(map.roads, c) < glm::length(half) + 5) continue;
    bool overlaps = false;
    for (auto& [pc, ph] : placed)
      if (std::abs(pc.x - c.x) < ph.x + half.x + 3 && std::abs(pc.y - c.y) < ph.y + half.y + 3)
        overlaps = true;
    if (overlaps) continue;
    placed.push_back({c, half});
    const eng::Color col = palette[rng.range(0, 6)];
    auto& b = static_box(scene, &parent, "Building", {c.x, size.y / 2, c.y}, size, 0, col, "Wall");
    city.lots.push_back({c, half});
    if (city.on()) {
      // The model is the look; the box stays for its collider.
      b.get<eng::MeshRenderer>()->set_enabled(false);
      dress_building(city, map, c, size, col, made);
      ++made;
      continue;
    }
    // A darker roof slab reads as a building from the chase camera.
    auto& roof = scene.create("Roof", &b);
    roof.transform().set_local_position({0, size.y / 2 + 0.15f, 0});
    auto& rr = roof.add<eng::MeshRenderer>();
    rr.size = {size.x + 0.4f, 0.3f, size.z + 0.4f};
    rr.materials = {eng::Material{.name = "roof", .color = shade(col, 0.6f)}};
    ++made;
  }
  count += made;
}

// A strip along both sides of points [first, last] of a road (wrapping past the end of a
// closed one), `from` to `to` metres off its centre line, at height y, relative to origin:
// kerbs and pavements lie beside the asphalt, not under it, so no pixel is drawn twice.
void side_strips(eng::MeshData& out, const Road& road, std::size_t first, std::size_t last, float from,
                 float to, float y, eng::Vec2 origin) {
  const auto& pts = road.points();
  const std::size_t n = pts.size();
  const bool closed = road.def().closed;
  for (float side : {-1.f, 1.f}) {
    const auto base = static_cast<unsigned>(out.vertices.size());
    // Every other point of the road (4 m apart) is close enough for a strip this narrow.
    unsigned rows = 0;
    for (std::size_t k = first; k <= last; k = (k == last || k + 2 <= last) ? k + 2 : last, ++rows) {
      const std::size_t i = k % n;
      const eng::Vec2 prev = pts[i > 0 ? i - 1 : (closed ? n - 1 : 0)];
      const eng::Vec2 next = pts[i + 1 < n ? i + 1 : (closed ? 0 : n - 1)];
      const eng::Vec2 d = glm::normalize(next - prev);
      const eng::Vec2 across = eng::Vec2(d.y, -d.x) * side;
      for (float off : {from, to}) {
        const eng::Vec2 p = pts[i] + across * off - origin;
        out.vertices.push_back({p.x, y, p.y});
        out.normals.push_back({0, 1, 0});
        out.uvs.push_back({0, 0});
      }
    }
    for (unsigned q = 0; q + 1 < rows; ++q) {
      const unsigned a = base + 2 * q, b = a + 2;
      out.indices.insert(out.indices.end(), {a, a + 1, b + 1, a, b + 1, b});
    }
  }
}

// Kerbs and pavements beside each road, dashed centre lines on it; in pieces of about 60 m
// so the renderer draws only the pieces in view.
void dress_roads(CityDressing& city, const MapData& map) {
  const eng::Material kerb{.name = "kerb", .color = {0.78f, 0.78f, 0.76f, 1}};
  const eng::Material pavement{.name = "pavement", .color = {0.62f, 0.62f, 0.62f, 1}, .texture = "concrete"};
  const eng::Material paint{
      .name = "lane_paint", .color = {0.95f, 0.95f, 0.9f, 1}, .emissive = {0.1f, 0.1f, 0.1f, 1}};
  constexpr std::size_t kPiece = 30;  // road points (2 m apart) a piece
  for (const Road& r : map.roads) {
    const float half = r.def().width / 2;
    const std::size_t n = r.points().size();
    if (n < 2) continue;
    const std::size_t end = r.def().closed ? n : n - 1;  // a closed road's last piece wraps to its start
    for (std::size_t first = 0; first < end; first += kPiece) {
      const std::size_t last = std::min(first + kPiece, end);
      const eng::Vec2 origin = r.points()[first];
      const eng::Mat4 at = glm::translate(eng::Mat4(1), {origin.x, 0, origin.y});
      eng::MeshData kerbs, pavements;
      side_strips(kerbs, r, first, last, half - 0.05f, half + 0.5f, kRoadHeight + 0.005f, origin);
      side_strips(pavements, r, first, last, half + 0.5f, half + 3.5f, kRoadHeight - 0.01f, origin);
      city.batch.add(kerbs, kerb, at);
      city.batch.add(pavements, pavement, at);
    }
    // Dashes 3 m long every 8 m along the centre line, batched by where they lie.
    for (float s = 4; s + 3 < r.length(); s += 8) {
      const eng::Vec2 a = r.point_at(s), b = r.point_at(s + 3);
      const eng::Vec2 dir = glm::normalize(b - a);
      const eng::Vec2 side{dir.y * 0.08f, -dir.x * 0.08f};
      eng::MeshData dash;
      for (eng::Vec2 p : {-side, side, b - a + side, b - a - side}) {
        dash.vertices.push_back({p.x, kRoadHeight + 0.012f, p.y});
        dash.normals.push_back({0, 1, 0});
      }
      dash.indices = {0, 1, 2, 0, 2, 3};
      city.batch.add(dash, paint, glm::translate(eng::Mat4(1), {a.x, 0, a.y}));
    }
  }
}

// Lamp posts along the roads, trees on the grass between roads and lots, hills round the
// edge. None has a collider: trees and posts stand off the road, the hills past the walls.
void dress_green(CityDressing& city, const MapData& map) {
  const eng::Model* lamp = city.model("lamp_post");
  for (const Road& r : map.roads) {
    int k = 0;
    for (float s = 10; lamp && s < r.length(); s += 44, ++k) {
      const eng::Vec2 p = r.point_at(s), d = r.direction_at(s);
      const float sideSign = k % 2 ? 1.f : -1.f;
      const eng::Vec2 at = p + eng::Vec2(d.y, -d.x) * sideSign * (r.def().width / 2 + 2.2f);
      // Where roads meet, a post would stand in the other road.
      if (distance_to_roads(map.roads, at) < r.def().width / 2 + 1.5f) continue;
      city.details.add(*lamp, placement({at.x, 0, at.y}, r.yaw_at(s) + (sideSign > 0 ? -90.f : 90.f)));
    }
  }
  eng::Random rng(977);
  const eng::Model* trees[2] = {city.model("tree"), city.model("pine")};
  const float half = map.size / 2 - 6;
  int planted = 0;
  for (int attempt = 0; attempt < 900 && planted < 70; ++attempt) {
    const eng::Vec2 p{rng.range(-half, half), rng.range(-half, half)};
    if (distance_to_roads(map.roads, p) < 16) continue;
    bool onLot = false;
    for (auto& [c, h] : city.lots)
      if (std::abs(p.x - c.x) < h.x + 3 && std::abs(p.y - c.y) < h.y + 3) onLot = true;
    if (onLot) continue;
    const eng::Model* t = trees[rng.range(0, 2)];
    if (t)
      city.details.add(*t, placement({p.x, 0, p.y}, rng.range(0.f, 360.f), eng::Vec3(rng.range(0.8f, 1.3f))));
    ++planted;
  }
  if (const eng::Model* hills = city.model("hills")) city.batch.add(*hills, eng::Mat4(1));
}

// A barrier's run of two-metre modules from a to b.
void dress_barrier(CityDressing& city, eng::Vec2 a, eng::Vec2 b) {
  const eng::Model* m = city.model("barrier");
  if (!m) return;
  const float len = glm::length(b - a);
  const float yaw = glm::degrees(dm::atan2(b.x - a.x, b.y - a.y));
  const int n = std::max(1, static_cast<int>(std::ceil((len + 0.6f) / 2.f)));
  const float step = (len + 0.6f) / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const eng::Vec2 at = a + (b - a) / len * (-0.3f + step * (static_cast<float>(i) + 0.5f));
    city.batch.add(*m, placement({at.x, 0, at.y}, yaw, {1, 1, step / 2.f}));
  }
}

}  // namespace

eng::Object& static_mesh(eng::Scene& scene, eng::Object* parent, const std::string& name,
                         std::shared_ptr<eng::MeshData> mesh, const eng::Material& material,
                         const std::string& tag) {
  auto& o = scene.create(name, parent);
  if (!tag.empty()) o.set_tag(tag);
  auto& mr = o.add<eng::MeshRenderer>();
  mr.shape = eng::MeshShape::Triangles;
  mr.mesh = mesh;
  mr.materials = {material};
  auto& c = o.add<eng::Collider>();
  c.shape = eng::ColliderShape::Mesh;
  c.mesh = std::move(mesh);
  return o;
}

eng::Object& static_box(eng::Scene& scene, eng::Object* parent, const std::string& name, eng::Vec3 center,
                        eng::Vec3 size, float yaw_deg, eng::Color color, const std::string& tag) {
  auto& o = scene.create(name, parent);
  o.transform().set_position(center);
  o.transform().set_euler({0, yaw_deg, 0});
  if (!tag.empty()) o.set_tag(tag);
  auto& r = o.add<eng::MeshRenderer>();
  r.size = size;
  r.materials = {eng::Material{.name = name, .color = color}};
  auto& c = o.add<eng::Collider>();
  c.shape = eng::ColliderShape::Box;
  c.size = size;
  return o;
}

std::shared_ptr<eng::MeshData> ramp_mesh(eng::Vec3 s) {
  auto m = std::make_shared<eng::MeshData>();
  const float w = s.x / 2, h = s.y, l = s.z / 2;
  m->vertices = {{-w, 0, -l}, {w, 0, -l}, {-w, 0, l}, {w, 0, l}, {-w, h, l}, {w, h, l}};
  // Slope, back wall, two sides, base; counter-clockwise seen from outside.
  m->indices = {0, 4, 1, 1, 4, 5,   // slope
                2, 3, 4, 3, 5, 4,   // back (at +z)
                0, 2, 4, 1, 5, 3,   // sides
                0, 1, 2, 1, 3, 2};  // base
  return m;
}

BuiltMap build_map(eng::Scene& scene, const MapData& map) {
  BuiltMap out;
  auto& root = scene.create("Map");
  out.root = &root;

  auto& light = scene.create("Sun", &root).add<eng::SceneLight>();
  light.fog_start = 140;
  light.fog_end = 520;

  const float half = map.size / 2;
  auto& ground = static_box(scene, &root, "Ground", {0, -0.5f, 0}, {map.size + 60, 1, map.size + 60}, 0,
                            map.ground_color, "Ground");
  ground.get<eng::MeshRenderer>()->materials[0].texture = "grass";

  for (const Road& r : map.roads)
    static_mesh(scene, &root, "Road " + r.def().name, r.ribbon(kRoadHeight),
                eng::Material{.name = "asphalt", .color = map.road_color, .texture = "asphalt"}, "Road");

  CityDressing city{scene.game()};
  for (const BuildingArea& a : map.buildings) place_buildings(scene, root, map, a, out.building_count, city);

  for (const auto& pts : map.barriers)
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      const eng::Vec2 a = pts[i], b = pts[i + 1];
      const eng::Vec2 mid = (a + b) * 0.5f;
      const float len = glm::length(b - a);
      const float yaw = glm::degrees(dm::atan2(b.x - a.x, b.y - a.y));
      auto& barrier = static_box(scene, &root, "Barrier", {mid.x, 0.6f, mid.y}, {0.6f, 1.2f, len + 0.6f}, yaw,
                                 {0.85f, 0.2f, 0.15f, 1}, "Wall");
      if (city.on()) {
        barrier.get<eng::MeshRenderer>()->set_enabled(false);
        dress_barrier(city, a, b);
      }
    }

  const float bh = map.boundary_height;
  const eng::Color wall{0.5f, 0.5f, 0.52f, 1};
  static_box(scene, &root, "Boundary N", {0, bh / 2, half + 1}, {map.size + 4, bh, 2}, 0, wall, "Wall");
  static_box(scene, &root, "Boundary S", {0, bh / 2, -half - 1}, {map.size + 4, bh, 2}, 0, wall, "Wall");
  static_box(scene, &root, "Boundary E", {half + 1, bh / 2, 0}, {2, bh, map.size + 4}, 0, wall, "Wall");
  static_box(scene, &root, "Boundary W", {-half - 1, bh / 2, 0}, {2, bh, map.size + 4}, 0, wall, "Wall");

  for (const RampDef& rd : map.ramps) {
    auto& o = static_mesh(
        scene, &root, "Ramp", ramp_mesh(rd.size),
        eng::Material{.name = "ramp", .color = {0.95f, 0.75f, 0.15f, 1}, .texture = "stripes"}, "");
    o.transform().set_position({rd.at.x, 0, rd.at.y});
    o.transform().set_euler({0, rd.facing, 0});
    if (const eng::Model* m = city.model("ramp")) {
      o.get<eng::MeshRenderer>()->set_enabled(false);
      place_model(o, *m).transform().set_local_scale(rd.size);
      // Cones mark the run-up.
      if (const eng::Model* cone = city.model("cone"))
        for (float side : {-1.f, 1.f})
          city.details.add(
              *cone,
              placement(o.transform().transform_point({side * (rd.size.x / 2 + 0.8f), 0, -rd.size.z / 2 - 1}),
                        0));
    }
  }
  if (city.on()) {
    dress_roads(city, map);
    dress_green(city, map);
    city.batch.build(scene, &root, "City");
    eng::Object& details = city.details.build(scene, &root, "City details");
    for (eng::Object* part : details.transform().children())
      part->get<eng::MeshRenderer>()->draw_distance = kDetailDistance;
  }
  return out;
}

}  // namespace content
