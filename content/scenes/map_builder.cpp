#include "content/scenes/map_builder.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "content/data/models.h"
#include "content/scenes/city_blocks.h"
#include "content/scenes/city_life.h"
#include "engine/core/random.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/gfx/model.h"
#include "engine/physics/physics.h"
#include "engine/replay/state_hash.h"

namespace content {
namespace {

constexpr float kRoadHeight = 0.04f;  // the ribbon sits just above the ground so rays meet it first

eng::Color shade(eng::Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Metres from the eye within which trees, lamp posts and cones are drawn at the medium
// quality: past the fog's start, where a tree is a few pixels tall.
constexpr float kDetailDistance = 180;
// The same for what is a metre or two across (benches, bins, signs, fences, roof fittings):
// past 90 m such a thing is a pixel or two.
constexpr float kSmallDistance = 90;

// The city's decoration, merged into a few meshes; nullptr models mean the plain look.
struct CityDressing {
  eng::Game& game;
  // Metres a cell: large, since each draw costs the software rasteriser more than the
  // triangles of a cell the camera does not see.
  eng::StaticBatch batch{240};
  // The small decoration nobody can hit, in smaller cells: the renderer leaves out the
  // cells beyond their draw distance.
  eng::StaticBatch details{60};
  eng::StaticBatch small{60};
  std::vector<std::pair<eng::Vec2, eng::Vec2>> lots;  // every building's centre and half size
  std::vector<eng::Vec2> play_spots;                  // zones, spawns, gifts, courses: kept clear
  struct Garden {
    eng::Vec2 centre;
    eng::Vec3 size;
    int front;
  };
  std::vector<Garden> gardens;      // the houses, fenced once every lot is known
  std::vector<eng::Vec3> chimneys;  // where their smoke leaves them

  const eng::Model* model(const std::string& name) { return find_model(game, name); }
  bool on() { return model_library(game) != nullptr; }
  // A material of the city kit (the facade atlas, the street paint) by name.
  eng::Material kit(const std::string& name) {
    if (const eng::Model* m = model("city_kit"))
      for (const eng::ModelNode& n : m->nodes)
        for (const eng::ModelPart& part : n.parts)
          if (part.material.name == name) return part.material;
    return eng::Material{.name = name};
  }
  bool on_lot(eng::Vec2 p, float margin) const {
    for (auto& [c, h] : lots)
      if (std::abs(p.x - c.x) < h.x + margin && std::abs(p.y - c.y) < h.y + margin) return true;
    return false;
  }
  bool near_play(eng::Vec2 p, float radius) const {
    for (eng::Vec2 q : play_spots)
      if (glm::length(p - q) < radius) return true;
    return false;
  }
};

// The small things of the street in few draws: every plain, unlit material of a prop, a
// tree or a roof fitting becomes one matte "prop" material (its colour goes to the batch's
// vertices), and leaves and needles one swaying "leaves" (metres per metre of height
// squared); bushes sway more, being low, and flags move as cloth. A cell of the batch then
// draws in a handful of calls however many kinds of prop stand in it.
void street_look(eng::Material& mat) {
  if (mat.name == "leaves" || mat.name == "needles") {
    mat.name = "leaves", mat.sway = 0.0035f, mat.roughness = 0.95f, mat.metallic = 0;
  } else if (mat.name == "bush_leaves") {
    mat.sway = 0.03f;
  } else if (mat.name == "flag_cloth") {
    mat.sway = 0.0025f;
  } else if (!mat.base_texture && mat.texture.empty() && mat.emissive == eng::kBlack && mat.color.a >= 1) {
    mat.name = "prop", mat.roughness = 0.8f, mat.metallic = 0;
  }
}

eng::Mat4 placement(eng::Vec3 at, float yaw_deg, eng::Vec3 scale = eng::Vec3(1)) {
  eng::Mat4 m = glm::translate(eng::Mat4(1), at);
  m = m * glm::mat4_cast(eng::quat_from_euler({0, yaw_deg, 0}));
  return glm::scale(m, scale);
}

// A garden fence along a house's back, 3 m behind its wall, in modules of 4 m: only where
// the fence stands off the roads, the other lots and the spots of play.
void fence_garden(CityDressing& city, const MapData& map, eng::Vec2 c, eng::Vec3 size, int front) {
  const eng::Model* fence = city.model("fence");
  if (!fence) return;
  const eng::Vec2 dirs[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
  const eng::Vec2 back = -dirs[front], along{back.y, -back.x};
  const float depth = front % 2 ? size.x / 2 : size.z / 2, half_len = front % 2 ? size.z / 2 : size.x / 2;
  const float yaw = glm::degrees(std::atan2(-along.y, along.x));  // the model runs along its x
  for (float u = -half_len + 2; u <= half_len - 2 + 0.01f; u += 4) {
    const eng::Vec2 at = c + back * (depth + 3) + along * u;
    if (distance_to_roads(map.roads, at) < 4 || city.near_play(at, 10)) continue;
    bool other_lot = false;
    for (auto& [lc, lh] : city.lots)
      if (lc != c && std::abs(at.x - lc.x) < lh.x + 1 && std::abs(at.y - lc.y) < lh.y + 1) other_lot = true;
    if (!other_lot) city.small.add(*fence, placement({at.x, 0, at.y}, yaw), street_look);
  }
}

// The look of a lot, built to its collider's box from the facade atlas: its style by height
// (houses and shops low, brick and plaster mid-rise, concrete and glass towers), its street
// floor facing the nearest road.
void dress_building(CityDressing& city, const MapData& map, eng::Vec2 c, eng::Vec3 size, eng::Color wall,
                    int pick) {
  const eng::Vec2 dirs[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
  int best = 0;
  float nearest = 1e9f;
  for (int k = 0; k < 4; ++k) {
    const float reach = k % 2 ? size.x / 2 : size.z / 2;
    const float d = distance_to_roads(map.roads, c + dirs[k] * (reach + 4));
    if (d < nearest) nearest = d, best = k;
  }
  BlockLook look{.size = size, .front = best, .seed = static_cast<unsigned>(pick * 7919 + 13)};
  eng::Color tint = wall;
  const int roll = pick % 4;
  if (size.y < 7.5f) {
    look.house = pick % 2 == 0;
    look.shops = !look.house;
    look.style = roll < 2 ? FacadeStyle::Plaster : FacadeStyle::Brick;
  } else if (size.y < 12) {
    look.style = roll % 2 ? FacadeStyle::Brick : FacadeStyle::Plaster;
    look.shops = roll == 1 || roll == 2;
  } else if (size.y < 19) {
    look.style = roll < 3 ? FacadeStyle::Brick : FacadeStyle::Concrete;
    look.shops = roll != 2;
  } else {
    look.style = roll % 2 ? FacadeStyle::Glass : FacadeStyle::Concrete;
    look.shops = roll == 0;
  }
  // Brick and glass keep their own colours, a little varied; render and concrete take the
  // lot's paint.
  if (look.style == FacadeStyle::Brick || look.style == FacadeStyle::Glass) {
    const float k = 0.9f + 0.1f * static_cast<float>(pick % 3) / 2;
    tint = {k, k * 0.97f, k * 0.95f, 1};
  } else if (look.style == FacadeStyle::Plaster) {
    tint = {0.55f + wall.r * 0.45f, 0.55f + wall.g * 0.45f, 0.55f + wall.b * 0.45f, 1};
  }
  const BlockMeshes block = build_block(look);
  if (look.house) city.gardens.push_back({c, size, best});
  const eng::Mat4 at = glm::translate(eng::Mat4(1), {c.x, 0, c.y});
  eng::Material facade = city.kit("facade");
  facade.color = tint;
  city.batch.add(block.walls, facade, at);
  const eng::Color roof = look.house ? eng::Color{0.55f - 0.1f * static_cast<float>(pick % 3), 0.27f, 0.2f, 1}
                                     : eng::Color{0.36f, 0.35f, 0.34f, 1};
  city.batch.add(block.roofs, eng::Material{.name = "roof", .color = roof, .roughness = 0.9f}, at);
  if (!block.awnings.indices.empty()) {
    eng::Material awning = city.kit("awning");
    const eng::Color colours[] = {
        {0.8f, 0.2f, 0.16f, 1}, {0.18f, 0.42f, 0.3f, 1}, {0.2f, 0.3f, 0.6f, 1}, {0.85f, 0.6f, 0.15f, 1}};
    awning.color = colours[pick % 4];
    city.batch.add(block.awnings, awning, at);
  }
  for (const RoofProp& prop : block.props)
    if (prop.model == "chimney")
      city.chimneys.push_back({c.x + prop.at.x, prop.at.y + 2.2f, c.y + prop.at.z});
  for (const RoofProp& prop : block.props)
    if (const eng::Model* m = city.model(prop.model))
      city.small.add(
          *m, placement({c.x + prop.at.x, prop.at.y, c.y + prop.at.z}, 90.f * static_cast<float>(pick % 4)),
          street_look);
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

// Whether p lies on (or within margin of) a road other than own.
bool on_other_road(const MapData& map, const Road& own, eng::Vec2 p, float margin) {
  for (const Road& o : map.roads)
    if (&o != &own && o.distance_to(p) < o.def().width / 2 + margin) return true;
  return false;
}

// A strip of quads along a road from s0 to s1 (metres), `half` either side of the line `off`
// metres right of its centre, at height y; v runs in `v_metres` a repeat along the road,
// u from 0 to 1 across. Placed in pieces of about 60 m, so the renderer leaves out those
// behind the camera.
void road_strip(eng::StaticBatch& batch, const Road& r, float s0, float s1, float half, float y,
                float v_metres, const eng::Material& mat) {
  constexpr float kStep = 2, kPiece = 60;
  for (float a = s0; a < s1 - 0.5f; a += kPiece) {
    const float b = std::min(a + kPiece, s1);
    const eng::Vec2 origin = r.point_at(a);
    eng::MeshData m;
    unsigned rows = 0;
    for (float t = a;; t = std::min(t + kStep, b), ++rows) {
      const eng::Vec2 p = r.point_at(t) - origin, d = r.direction_at(t);
      const eng::Vec2 across(d.y, -d.x);
      for (float side : {-1.f, 1.f}) {
        const eng::Vec2 q = p + across * (side * half);
        m.vertices.push_back({q.x, y, q.y});
        m.normals.push_back({0, 1, 0});
        m.uvs.push_back({side < 0 ? 0.f : 1.f, t / v_metres});
      }
      if (t >= b) break;
    }
    for (unsigned q = 0; q < rows; ++q) {
      const unsigned i = 2 * q, j = i + 2;
      m.indices.insert(m.indices.end(), {i, j + 1, i + 1, i, j, j + 1});  // wound as the roads are
    }
    batch.add(m, mat, glm::translate(eng::Mat4(1), {origin.x, 0, origin.y}));
  }
}

// The centre line: a painted strip whose picture is a dash 3 m in every 8 m, left out where
// the road crosses another (the picture's mipmaps fade a far dash instead of letting it
// flicker, as thin geometry would).
void dress_centre_line(CityDressing& city, const MapData& map, const Road& r) {
  const eng::Material paint = city.kit("lane_paint");
  float run = -1;
  for (float s = 0;; s += 2) {
    const bool end = s > r.length();
    const bool clear = !end && !on_other_road(map, r, r.point_at(s), 1.f);
    if (clear && run < 0) run = s;
    if ((!clear || end) && run >= 0) {
      if (s - 2 > run + 4) road_strip(city.batch, r, run, s - 2, 0.25f, kRoadHeight + 0.012f, 8, paint);
      run = -1;
    }
    if (end) break;
  }
}

// Zebra crossings where the road meets another: 3 m deep, 4 m short of the other's edge.
void dress_crossings(CityDressing& city, const MapData& map, const Road& r) {
  const eng::Material zebra = city.kit("crossing");
  const float half = r.def().width / 2 - 0.6f;
  bool inside_before = on_other_road(map, r, r.point_at(0), 4.f);
  for (float s = 1; s < r.length(); s += 1) {
    const bool inside = on_other_road(map, r, r.point_at(s), 4.f);
    if (inside != inside_before) {
      // Entering: the crossing lies just before s; leaving: just after.
      const float a = inside ? s - 4 : s + 1;
      if (a > 0 && a + 3 < r.length() && !on_other_road(map, r, r.point_at(a), 1.f) &&
          !on_other_road(map, r, r.point_at(a + 3), 1.f)) {
        // u across the road: the strip's uvs run along it, so the picture's bars are
        // turned by building the strip with u along (v_metres = 1 m a bar pair).
        eng::MeshData m;
        const eng::Vec2 o = r.point_at(a);
        for (float t : {a, a + 3}) {
          const eng::Vec2 p = r.point_at(t) - o, d = r.direction_at(t), across(d.y, -d.x);
          for (float side : {-1.f, 1.f}) {
            const eng::Vec2 q = p + across * (side * half);
            m.vertices.push_back({q.x, kRoadHeight + 0.011f, q.y});
            m.normals.push_back({0, 1, 0});
            m.uvs.push_back({(side * half + half), t == a ? 0.f : 1.f});
          }
        }
        m.indices = {0, 3, 1, 0, 2, 3};  // wound as the roads are
        city.batch.add(m, zebra, glm::translate(eng::Mat4(1), {o.x, 0, o.y}));
      }
    }
    inside_before = inside;
  }
}

// Kerbs and pavements beside each road, dashed centre lines on it; in pieces of about 60 m
// so the renderer draws only the pieces in view.
void dress_roads(CityDressing& city, const MapData& map) {
  const eng::Material kerb{.name = "kerb", .color = {0.78f, 0.78f, 0.76f, 1}};
  const eng::Material pavement{.name = "pavement", .color = {0.62f, 0.62f, 0.62f, 1}, .texture = "concrete"};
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
    dress_centre_line(city, map, r);
    dress_crossings(city, map, r);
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
      city.details.add(*lamp, placement({at.x, 0, at.y}, r.yaw_at(s) + (sideSign > 0 ? -90.f : 90.f)),
                       street_look);
    }
  }
  eng::Random rng(977);
  const char* kinds[] = {"tree", "pine", "birch", "oak", "tree", "bush", "bush"};
  const float half = map.size / 2 - 6;
  int planted = 0;
  for (int attempt = 0; attempt < 2400 && planted < 100; ++attempt) {
    const eng::Vec2 p{rng.range(-half, half), rng.range(-half, half)};
    const int kind = rng.range(0, 7);
    const bool bush = kind >= 5;
    // Bushes may grow closer to the kerb than trees (a pavement is 3.5 m wide).
    if (distance_to_roads(map.roads, p) < (bush ? 6.f : 12.f)) continue;
    if (city.on_lot(p, bush ? 1.f : 3.f) || city.near_play(p, 12)) continue;
    if (const eng::Model* t = city.model(kinds[kind]))
      city.details.add(*t, placement({p.x, 0, p.y}, rng.range(0.f, 360.f), eng::Vec3(rng.range(0.8f, 1.3f))),
                       street_look);
    ++planted;
  }
  if (const eng::Model* hills = city.model("hills")) city.batch.add(*hills, eng::Mat4(1));
  // The skyline by its sectors, each in the cell of its place.
  if (const eng::Model* far = city.model("skyline")) {
    const std::vector<eng::Mat4> world = far->world_matrices();
    for (std::size_t i = 0; i < far->nodes.size(); ++i)
      for (const eng::ModelPart& part : far->nodes[i].parts)
        city.batch.add(*part.mesh, part.material, world[i]);
  }
}

// Benches, bins and signs on the pavements, parked cars at the kerbside beyond them, flags
// beside the mission zones: none has a collider, and none stands on a road, a lot or a spot
// where play happens.
void dress_street(CityDressing& city, const MapData& map) {
  const char* props[] = {"bench", "bin", "street_sign", "bin"};
  const eng::Color paints[] = {{0.75f, 0.1f, 0.1f, 1},   {0.15f, 0.3f, 0.65f, 1}, {0.85f, 0.85f, 0.82f, 1},
                               {0.12f, 0.12f, 0.13f, 1}, {0.55f, 0.6f, 0.62f, 1}, {0.9f, 0.7f, 0.15f, 1}};
  for (const Road& r : map.roads) {
    const float half = r.def().width / 2;
    int k = 0;
    for (float s = 22; s < r.length(); s += 26, ++k) {
      const eng::Vec2 p = r.point_at(s), d = r.direction_at(s);
      const float side = k % 2 ? -1.f : 1.f;
      const eng::Vec2 right(d.y, -d.x);
      const eng::Vec2 at = p + right * side * (half + 2.9f);
      if (on_other_road(map, r, at, 2.f) || city.on_lot(at, 0.3f) || city.near_play(at, 10)) continue;
      // Facing the road: the props' fronts look along +z.
      const float yaw = glm::degrees(std::atan2(-right.x * side, -right.y * side));
      if (const eng::Model* m = city.model(props[k % 4]))
        city.small.add(*m, placement({at.x, 0, at.y}, yaw), street_look);
    }
    k = 0;
    for (float s = 35; s < r.length(); s += 37, ++k) {
      const eng::Vec2 p = r.point_at(s), d = r.direction_at(s);
      const float side = k % 3 ? 1.f : -1.f;
      const eng::Vec2 at = p + eng::Vec2(d.y, -d.x) * side * (half + 5.4f);
      if (on_other_road(map, r, at, 5.f) || city.on_lot(at, 1.f) || city.near_play(at, 14)) continue;
      const eng::Color paint = paints[(k * 7 + static_cast<int>(s)) % 6];
      if (const eng::Model* m = city.model("parked_car"))
        city.details.add(*m, placement({at.x, 0, at.y}, r.yaw_at(s) + (k % 2 ? 180.f : 0.f)),
                         [paint](eng::Material& mat) {
                           if (mat.name == "car_paint") mat.color = paint;
                           street_look(mat);
                         });
    }
  }
  const eng::Color flags[] = {{0.9f, 0.3f, 0.1f, 1}, {0.2f, 0.6f, 0.95f, 1}, {0.7f, 0.3f, 0.9f, 1}};
  for (std::size_t z = 0; z < map.zones.size(); ++z) {
    const eng::Vec2 c{map.zones[z].position.x, map.zones[z].position.z};
    for (int i = 0; i < 3; ++i) {
      const float a = glm::radians(map.zones[z].yaw_deg + 90.f);
      const eng::Vec2 at = c + eng::Vec2(std::sin(a), std::cos(a)) * (16.f + 3.f * static_cast<float>(i));
      if (distance_to_roads(map.roads, at) < 1 || city.on_lot(at, 0.5f) || city.near_play(at, 8)) continue;
      const eng::Color cloth = flags[z];
      if (const eng::Model* m = city.model("flag"))
        city.details.add(*m, placement({at.x, 0, at.y}, map.zones[z].yaw_deg), [cloth](eng::Material& mat) {
          if (mat.name == "flag_cloth") mat.color = cloth;
          street_look(mat);
        });
    }
  }
}

// A repeatable smooth noise in 0..1 over the ground, `scale` metres a feature.
float ground_noise(eng::Vec2 p, float scale, unsigned seed) {
  auto hash = [seed](int x, int z) {
    unsigned h =
        static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(z) * 668265263u + seed * 1442695041u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.f;
  };
  const eng::Vec2 q = p / scale;
  const eng::Vec2 f = q - glm::floor(q);
  const int x = static_cast<int>(std::floor(q.x)), z = static_cast<int>(std::floor(q.y));
  const eng::Vec2 w = f * f * (3.f - 2.f * f);
  const float a = glm::mix(hash(x, z), hash(x + 1, z), w.x),
              b = glm::mix(hash(x, z + 1), hash(x + 1, z + 1), w.x);
  return glm::mix(a, b, w.y);
}

}  // namespace

float ground_height(float map_size, eng::Vec2 p) {
  // Flat to 6 m past the walls (their feet and the ground's collider top at 0), then rising
  // gently to low downs that meet the hills.
  const float beyond = std::max(std::abs(p.x), std::abs(p.y)) - (map_size / 2 + 6);
  if (beyond <= 0) return 0;
  const float rise = glm::smoothstep(0.f, 60.f, beyond);
  return rise * (2.f + 9.f * ground_noise(p, 70, 3) + 4.f * ground_noise(p, 23, 4));
}

eng::Color ground_colour(eng::Color grass, float map_size, eng::Vec2 p) {
  const float patch = ground_noise(p, 70, 1), fine = ground_noise(p, 36, 2);
  // Lighter and darker grass, with worn patches of dirt where the patch noise peaks.
  const float shade = 0.8f + 0.4f * fine + 0.3f * patch;
  eng::Vec3 c = eng::Vec3(grass.r, grass.g, grass.b) * shade;
  const float dirt = glm::smoothstep(0.56f, 0.68f, patch) * (0.4f + 0.6f * fine);
  c = glm::mix(c, eng::Vec3(0.6f, 0.5f, 0.34f), dirt);
  // Past the walls: fields, a little greener.
  if (std::max(std::abs(p.x), std::abs(p.y)) > map_size / 2 + 2)
    c = glm::mix(c, eng::Vec3(0.3f, 0.5f, 0.24f), 0.4f);
  return {c.x, c.y, c.z, 1};
}

namespace {

// One piece of the ground's grid: n x n squares of `cell` metres from corner (x0, z0), the
// grass and dirt in its vertex colours; keep(i, j) picks the squares.
template <typename Keep>
void ground_piece(CityDressing& city, const MapData& map, const eng::Material& mat, eng::Vec2 corner, int n,
                  float cell, Keep keep) {
  eng::MeshData m;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      const eng::Vec2 p = corner + eng::Vec2(static_cast<float>(i), static_cast<float>(j)) * cell;
      const float y = ground_height(map.size, p);
      // The normal from the height's slope.
      const float dx =
          ground_height(map.size, p + eng::Vec2(1, 0)) - ground_height(map.size, p - eng::Vec2(1, 0));
      const float dz =
          ground_height(map.size, p + eng::Vec2(0, 1)) - ground_height(map.size, p - eng::Vec2(0, 1));
      m.vertices.push_back({p.x - corner.x, y, p.y - corner.y});
      m.normals.push_back(glm::normalize(eng::Vec3(-dx / 2, 1, -dz / 2)));
      const eng::Color c = ground_colour(map.ground_color, map.size, p);
      m.colors.push_back({c.r, c.g, c.b});
    }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (!keep(corner + eng::Vec2(static_cast<float>(i), static_cast<float>(j)) * cell)) continue;
      const auto a = static_cast<unsigned>(i * (n + 1) + j), b = a + static_cast<unsigned>(n + 1);
      m.indices.insert(m.indices.end(), {a, b + 1, b, a, a + 1, b + 1});  // wound as the roads are
    }
  if (!m.indices.empty()) city.batch.add(m, mat, glm::translate(eng::Mat4(1), {corner.x, 0, corner.y}));
}

// The ground's look in two parts. Inside the walls a flat grid (squares of 17 m, the ground
// collider's top at 0): flat pieces are drawn after everything standing on them, so the
// depth test spares the grass hidden under buildings. Beyond, squares of 20 m rising gently
// to the hills, a material of their own so no flat piece is merged with them.
void dress_ground(CityDressing& city, const MapData& map) {
  constexpr float kInner = 340, kReach = 480;
  const eng::Material flat{.name = "ground", .texture = "grass"};
  const eng::Material far{.name = "ground_far", .texture = "grass"};
  constexpr int kFlatSquares = 4;
  constexpr float kFlatCell = 17, kFlatPiece = kFlatCell * kFlatSquares;  // 2 x 340 = 10 pieces
  for (float x = -kInner; x < kInner - 1; x += kFlatPiece)
    for (float z = -kInner; z < kInner - 1; z += kFlatPiece)
      ground_piece(city, map, flat, {x, z}, kFlatSquares, kFlatCell, [](eng::Vec2) { return true; });
  constexpr int kFarSquares = 4;
  constexpr float kFarCell = 20, kFarPiece = kFarCell * kFarSquares;
  for (float x = -kReach; x < kReach - 1; x += kFarPiece)
    for (float z = -kReach; z < kReach - 1; z += kFarPiece)
      ground_piece(city, map, far, {x, z}, kFarSquares, kFarCell, [&](eng::Vec2 p) {
        // A square wholly inside the flat part is the flat grid's.
        return !(p.x >= -kInner - 0.5f && p.x + kFarCell <= kInner + 0.5f && p.y >= -kInner - 0.5f &&
                 p.y + kFarCell <= kInner + 0.5f);
      });
}

// Flocks of gulls circling over the city.
void add_flocks(eng::Scene& scene, eng::Object& root, CityDressing& city) {
  const eng::Model* bird = city.model("bird");
  if (!bird) return;
  auto& life = scene.create("City life", &root);
  life.set_tag(std::string(eng::kUnrecordedTag));
  const eng::Vec3 centres[] = {{-80, 46, 40}, {120, 58, -110}, {20, 64, 190}};
  for (int f = 0; f < 3; ++f) {
    eng::StaticBatch birds;
    eng::Random rng(41u + static_cast<unsigned>(f));
    for (int b = 0; b < 9; ++b)
      birds.add(*bird, placement({rng.range(-6.f, 6.f), 0, rng.range(-6.f, 6.f)}, rng.range(-15.f, 15.f),
                                 eng::Vec3(rng.range(1.6f, 2.2f))));
    eng::Object& flock = birds.build(scene, &life, "Flock");
    for (eng::Object* part : flock.transform().children())
      part->get<eng::MeshRenderer>()->cast_shadows = false;
    auto& fly = flock.add<Flock>();
    fly.centre = centres[f];
    fly.radius = 50.f + 25.f * static_cast<float>(f);
    fly.degrees_per_second = f % 2 ? -7.f : 9.f;
    fly.phase = 11.f * static_cast<float>(f);
  }
  life.add<ChimneySmoke>().tops = city.chimneys;
}

// A barrier's run of two-metre modules from a to b.
void dress_barrier(CityDressing& city, eng::Vec2 a, eng::Vec2 b) {
  const eng::Model* m = city.model("barrier");
  if (!m) return;
  const float len = glm::length(b - a);
  const float yaw = glm::degrees(std::atan2(b.x - a.x, b.y - a.y));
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
  for (const Placement& p : map.spawns) city.play_spots.push_back({p.position.x, p.position.z});
  for (const Placement& p : map.zones) city.play_spots.push_back({p.position.x, p.position.z});
  for (const Placement& p : map.gifts) city.play_spots.push_back({p.position.x, p.position.z});
  for (const Placement& p : map.rewards) city.play_spots.push_back({p.position.x, p.position.z});
  for (const auto& type : map.levels)
    for (const LevelDef& l : type) {
      city.play_spots.push_back({l.start.position.x, l.start.position.z});
      for (const Placement& p : l.points) city.play_spots.push_back({p.position.x, p.position.z});
    }
  if (city.on()) ground.get<eng::MeshRenderer>()->set_enabled(false);  // drawn by dress_ground
  for (const BuildingArea& a : map.buildings) place_buildings(scene, root, map, a, out.building_count, city);

  for (const auto& pts : map.barriers)
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      const eng::Vec2 a = pts[i], b = pts[i + 1];
      const eng::Vec2 mid = (a + b) * 0.5f;
      const float len = glm::length(b - a);
      const float yaw = glm::degrees(std::atan2(b.x - a.x, b.y - a.y));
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
    for (const CityDressing::Garden& g : city.gardens) fence_garden(city, map, g.centre, g.size, g.front);
    dress_roads(city, map);
    dress_green(city, map);
    dress_street(city, map);
    dress_ground(city, map);
    eng::Object& whole = city.batch.build(scene, &root, "City");
    // Flat paint and the ground cast no shadow worth its pass.
    for (eng::Object* part : whole.transform().children()) {
      auto* r = part->get<eng::MeshRenderer>();
      const std::string& m = r->materials.front().name;
      if (m == "ground" || m == "ground_far" || m == "lane_paint" || m == "crossing" || m == "kerb" ||
          m == "pavement")
        r->cast_shadows = false;
    }
    eng::Object& details = city.details.build(scene, &root, "City details");
    for (eng::Object* part : details.transform().children())
      part->get<eng::MeshRenderer>()->draw_distance = kDetailDistance;
    eng::Object& small = city.small.build(scene, &root, "City small details");
    for (eng::Object* part : small.transform().children())
      part->get<eng::MeshRenderer>()->draw_distance = kSmallDistance;
    add_flocks(scene, root, city);
  }
  return out;
}

}  // namespace content
