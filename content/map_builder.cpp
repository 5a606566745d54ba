/*
 * Turns loaded map data into the solid world: ground, road ribbons, buildings, barriers, boundary
 * walls and ramps, all under one "Map" object. build_map walks the data section by section and
 * hands each piece to static_box or static_mesh, which pair a renderer with a collider of the same
 * shape, so what is drawn is also what is hit. Map points are 2D, and their y becomes world z.
 * Buildings alone are placed by chance, from a seed held in each area, and their number is added
 * up in the returned BuiltMap.
 */
#include "content/map_builder.h"

#include <cmath>

#include "engine/core/random.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/physics/physics.h"

namespace content {
namespace {

constexpr float kRoadHeight = 0.04f;  // the ribbon sits just above the ground so rays meet it first

eng::Color shade(eng::Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Draws random boxes and keeps those that fit. Sizes, positions and colours come from one seeded
// sequence, so adding, dropping or reordering a draw changes every later building of the area.
void place_buildings(eng::Scene& scene, eng::Object& parent, const MapData& map, const BuildingArea& area,
                     int& count) {
  eng::Random rng(area.seed);
  const eng::Color palette[] = {{0.78f, 0.74f, 0.68f, 1}, {0.62f, 0.66f, 0.72f, 1}, {0.80f, 0.62f, 0.50f, 1},
                                {0.55f, 0.58f, 0.55f, 1}, {0.88f, 0.85f, 0.78f, 1}, {0.48f, 0.50f, 0.60f, 1}};
  std::vector<std::pair<eng::Vec2, eng::Vec2>> placed;  // centre, half size
  int made = 0;
  // The limit of 40 tries per wanted building ends the loop in a crowded area, which then gets
  // fewer than area.count.
  for (int attempt = 0; attempt < area.count * 40 && made < area.count; ++attempt) {
    const eng::Vec3 size{rng.range(area.min_size.x, area.max_size.x), rng.range(area.min_size.y, area.max_size.y),
                         rng.range(area.min_size.z, area.max_size.z)};
    const eng::Vec2 c{rng.range(area.min.x, area.max.x), rng.range(area.min.y, area.max.y)};
    // Half the diagonal stands for the building's reach in any direction: an 8 by 6 footprint has
    // half sizes 4 and 3, reach 5, so its centre needs a road distance of at least 10.
    const eng::Vec2 half{size.x / 2, size.z / 2};
    // Keep a pavement between every wall and every road, and between buildings.
    if (distance_to_roads(map.roads, c) < glm::length(half) + 5) continue;
    // Two buildings clash only when they are too close on both axes; a gap of 3 on either one is
    // enough.
    bool overlaps = false;
    for (auto& [pc, ph] : placed)
      if (std::abs(pc.x - c.x) < ph.x + half.x + 3 && std::abs(pc.y - c.y) < ph.y + half.y + 3) overlaps = true;
    if (overlaps) continue;
    placed.push_back({c, half});
    const eng::Color col = palette[rng.range(0, 6)];
    auto& b = static_box(scene, &parent, "Building", {c.x, size.y / 2, c.y}, size, 0, col, "Wall");
    // A darker roof slab reads as a building from the chase camera.
    auto& roof = scene.create("Roof", &b);
    // Local to the box's centre: on walls 10 high the slab's middle is at 5.15, so its 0.3
    // thickness rests on the wall top at 5. It has no collider of its own.
    roof.transform().set_local_position({0, size.y / 2 + 0.15f, 0});
    auto& rr = roof.add<eng::MeshRenderer>();
    rr.size = {size.x + 0.4f, 0.3f, size.z + 0.4f};
    rr.materials = {eng::Material{.name = "roof", .color = shade(col, 0.6f)}};
    ++made;
  }
  count += made;
}

}  // namespace

eng::Object& static_mesh(eng::Scene& scene, eng::Object* parent, const std::string& name,
                         std::shared_ptr<eng::MeshData> mesh, const eng::Material& material, const std::string& tag) {
  auto& o = scene.create(name, parent);
  if (!tag.empty()) o.set_tag(tag);
  auto& mr = o.add<eng::MeshRenderer>();
  mr.shape = eng::MeshShape::Triangles;
  mr.mesh = mesh;
  mr.materials = {material};
  auto& c = o.add<eng::Collider>();
  c.shape = eng::ColliderShape::Mesh;
  // The renderer and the collider share one mesh, so a later change to its vertices would reach
  // both.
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

// A wedge with its origin at the middle of its base, rising from ground level at -z to full height
// at +z.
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
  // One unit thick and centred at -0.5, which puts the surface at y = 0, the level the other
  // heights are measured from.
  auto& ground = static_box(scene, &root, "Ground", {0, -0.5f, 0}, {map.size + 60, 1, map.size + 60}, 0,
                            map.ground_color, "Ground");
  ground.get<eng::MeshRenderer>()->materials[0].texture = "grass";

  for (const Road& r : map.roads)
    static_mesh(scene, &root, "Road " + r.def().name, r.ribbon(kRoadHeight),
                eng::Material{.name = "asphalt", .color = map.road_color, .texture = "asphalt"}, "Road");

  for (const BuildingArea& a : map.buildings) place_buildings(scene, root, map, a, out.building_count);

  for (const auto& pts : map.barriers)
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      const eng::Vec2 a = pts[i], b = pts[i + 1];
      const eng::Vec2 mid = (a + b) * 0.5f;
      const float len = glm::length(b - a);
      // The box's length lies along z, so yaw is measured from +z: a run from (0, 0) to (10, 0)
      // gives 90 degrees.
      const float yaw = glm::degrees(std::atan2(b.x - a.x, b.y - a.y));
      // The extra 0.6 of length carries each end 0.3 past its point, half the barrier's thickness,
      // to cover the joint where two runs meet.
      static_box(scene, &root, "Barrier", {mid.x, 0.6f, mid.y}, {0.6f, 1.2f, len + 0.6f}, yaw,
                 {0.85f, 0.2f, 0.15f, 1}, "Wall");
    }

  const float bh = map.boundary_height;
  const eng::Color wall{0.5f, 0.5f, 0.52f, 1};
  // Walls are 2 thick and centred 1 outside the edge, so their inner faces lie exactly on it; the
  // 4 added to the length closes the corners.
  static_box(scene, &root, "Boundary N", {0, bh / 2, half + 1}, {map.size + 4, bh, 2}, 0, wall, "Wall");
  static_box(scene, &root, "Boundary S", {0, bh / 2, -half - 1}, {map.size + 4, bh, 2}, 0, wall, "Wall");
  static_box(scene, &root, "Boundary E", {half + 1, bh / 2, 0}, {2, bh, map.size + 4}, 0, wall, "Wall");
  static_box(scene, &root, "Boundary W", {-half - 1, bh / 2, 0}, {2, bh, map.size + 4}, 0, wall, "Wall");

  for (const RampDef& rd : map.ramps) {
    auto& o = static_mesh(scene, &root, "Ramp", ramp_mesh(rd.size),
                          eng::Material{.name = "ramp", .color = {0.95f, 0.75f, 0.15f, 1}, .texture = "stripes"}, "");
    o.transform().set_position({rd.at.x, 0, rd.at.y});
    o.transform().set_euler({0, rd.facing, 0});
  }
  return out;
}

}  // namespace content
