#include "content/scenes/city_blocks.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"

namespace content {
namespace {

constexpr float kStorey = 3.1f;    // metres a storey, about
constexpr float kBay = 3.f;        // metres a window bay, about; the atlas holds four a row
constexpr float kParapet = 0.7f;   // the wall above a flat roof
constexpr float kRowInset = 0.6f;  // texels kept off a row's edges, against the next row's bleed

struct Quad {
  eng::Vec3 p[4];  // bottom left, bottom right, top right, top left
  eng::Vec2 uv[4];
  eng::Vec3 normal;
};

// Whether triangle (a, b, c) faces along n as the renderer counts front faces (the roads'
// winding: (b - a) x (c - a) points out of the surface). The lit shader turns a back face's
// normal over, so a wall wound the wrong way would be lit from inside.
bool faces(eng::Vec3 a, eng::Vec3 b, eng::Vec3 c, eng::Vec3 n) {
  return glm::dot(glm::cross(b - a, c - a), n) > 0;
}

void add_quad(eng::MeshData& m, const Quad& q) {
  const auto base = static_cast<unsigned>(m.vertices.size());
  for (int i = 0; i < 4; ++i) {
    m.vertices.push_back(q.p[i]);
    m.normals.push_back(q.normal);
    m.uvs.push_back(q.uv[i]);
  }
  if (faces(q.p[0], q.p[1], q.p[2], q.normal))
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  else
    m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

void add_triangle(eng::MeshData& m, eng::Vec3 a, eng::Vec3 b, eng::Vec3 c, eng::Vec3 n, eng::Vec2 uv) {
  const auto base = static_cast<unsigned>(m.vertices.size());
  for (eng::Vec3 p : {a, b, c}) {
    m.vertices.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
  }
  if (faces(a, b, c, n))
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
  else
    m.indices.insert(m.indices.end(), {base, base + 2, base + 1});
}

// The v range of an atlas row: top and bottom of its storey.
eng::Vec2 row_v(int row) {
  const float texel = 1.f / (32.f * kFacadeRows);
  return {static_cast<float>(row) / kFacadeRows + kRowInset * texel,
          static_cast<float>(row + 1) / kFacadeRows - kRowInset * texel};
}

// The outward normal and the along-the-wall direction of side k (0 +z, 1 +x, 2 -z, 3 -x).
eng::Vec3 side_normal(int k) {
  const eng::Vec3 n[4] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
  return n[k & 3];
}

// A box section of the block: half extents (hx, hz) about centre (cx, cz).
struct Section {
  float cx = 0, cz = 0, hx = 1, hz = 1;
};

// One storey-high strip round the section, from y0 to y1, in atlas row `row` (the front
// side, when front >= 0, in front_row instead).
void storey_ring(eng::MeshData& m, const Section& s, float y0, float y1, int row, int front = -1,
                 int front_row = 0) {
  for (int k = 0; k < 4; ++k) {
    const eng::Vec3 n = side_normal(k);
    const eng::Vec3 t{-n.z, 0, n.x};  // along the wall, left to right seen from outside
    const float depth = k % 2 ? s.hx : s.hz, half_len = k % 2 ? s.hz : s.hx;
    const eng::Vec3 c{s.cx + n.x * depth, 0, s.cz + n.z * depth};
    const float bays = std::max(1.f, std::round(2 * half_len / kBay));
    const eng::Vec2 v = row_v(k == front ? front_row : row);
    const float u = bays / 4;
    Quad q;
    q.normal = n;
    q.p[0] = c - t * half_len + eng::Vec3(0, y0, 0);
    q.p[1] = c + t * half_len + eng::Vec3(0, y0, 0);
    q.p[2] = c + t * half_len + eng::Vec3(0, y1, 0);
    q.p[3] = c - t * half_len + eng::Vec3(0, y1, 0);
    q.uv[0] = {0, v.y}, q.uv[1] = {u, v.y}, q.uv[2] = {u, v.x}, q.uv[3] = {0, v.x};
    add_quad(m, q);
  }
}

void flat_roof(eng::MeshData& m, const Section& s, float y) {
  Quad q;
  q.normal = {0, 1, 0};
  q.p[0] = {s.cx - s.hx, y, s.cz - s.hz}, q.p[1] = {s.cx + s.hx, y, s.cz - s.hz};
  q.p[2] = {s.cx + s.hx, y, s.cz + s.hz}, q.p[3] = {s.cx - s.hx, y, s.cz + s.hz};
  for (auto& uv : q.uv) uv = {0, 0};
  add_quad(m, q);
}

int storey_row(FacadeStyle style) {
  switch (style) {
    case FacadeStyle::Brick:
      return kRowBrick;
    case FacadeStyle::Concrete:
      return kRowConcrete;
    case FacadeStyle::Glass:
      return kRowGlass;
    case FacadeStyle::Plaster:
      return kRowPlaster;
  }
  return kRowBrick;
}

int street_row(const BlockLook& look) {
  if (look.shops) return kRowShop;
  if (look.style == FacadeStyle::Concrete || look.style == FacadeStyle::Glass) return kRowOffice;
  return look.style == FacadeStyle::Plaster ? kRowPlaster : kRowBrickGround;
}

// Storeys from y0 to y1 round the section, the street floor first when `street`.
void storeys(eng::MeshData& m, const Section& s, float y0, float y1, const BlockLook& look, bool street) {
  const int n = std::max(1, static_cast<int>(std::round((y1 - y0) / kStorey)));
  const float h = (y1 - y0) / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const float a = y0 + h * static_cast<float>(i), b = a + h;
    if (i == 0 && street)
      storey_ring(m, s, a, b, look.shops ? storey_row(look.style) : street_row(look), look.front,
                  street_row(look));
    else
      storey_ring(m, s, a, b, storey_row(look.style));
  }
}

// A flat top: a parapet round the edge, the roof slab below its top.
void flat_top(BlockMeshes& out, const Section& s, float top) {
  storey_ring(out.walls, s, top - kParapet, top, kRowParapet);
  flat_roof(out.roofs, s, top - kParapet * 0.6f);
}

// Fittings on a flat roof at height y, kept off its edge.
void roof_fittings(BlockMeshes& out, const Section& s, float y, eng::Random& rng) {
  const int count = rng.range(1, 4);
  for (int i = 0; i < count; ++i) {
    const float mx = std::max(s.hx - 1.6f, 0.f), mz = std::max(s.hz - 1.6f, 0.f);
    const eng::Vec3 at{s.cx + rng.range(-mx, mx), y, s.cz + rng.range(-mz, mz)};
    const int pick = rng.range(0, 6);
    const bool roomy = s.hx > 4 && s.hz > 4;
    out.props.push_back({pick < 3 ? "roof_unit" : (pick < 5 && roomy ? "roof_tank" : "antenna"), at});
  }
}

// A pitched roof over walls of height eaves, its ridge along the longer side at top.
void pitched_roof(BlockMeshes& out, const Section& s, float eaves, float top, const BlockLook& look) {
  const bool along_x = s.hx >= s.hz;
  const float span = along_x ? s.hz : s.hx, len = along_x ? s.hx : s.hz;
  const float rise = top - eaves;
  auto at = [&](float along, float across, float y) {
    return along_x ? eng::Vec3{s.cx + along, y, s.cz + across} : eng::Vec3{s.cx + across, y, s.cz + along};
  };
  for (float side : {-1.f, 1.f}) {
    const eng::Vec3 n =
        glm::normalize(along_x ? eng::Vec3{0, span, side * rise} : eng::Vec3{side * rise, span, 0});
    Quad q;
    q.normal = n;
    q.p[0] = at(-len, side * span, eaves), q.p[1] = at(len, side * span, eaves);
    q.p[2] = at(len, 0, top), q.p[3] = at(-len, 0, top);
    for (auto& uv : q.uv) uv = {0, 0};
    add_quad(out.roofs, q);
  }
  // The gables: plain wall from the plaster row's blank top.
  const eng::Vec2 plain{0.02f, row_v(look.style == FacadeStyle::Brick ? kRowParapet : kRowPlaster).x};
  for (float end : {-1.f, 1.f}) {
    const eng::Vec3 n = along_x ? eng::Vec3{end, 0, 0} : eng::Vec3{0, 0, end};
    add_triangle(out.walls, at(end * len, -span, eaves), at(end * len, span, eaves), at(end * len, 0, top), n,
                 plain);
  }
}

}  // namespace

BlockMeshes build_block(const BlockLook& look) {
  BlockMeshes out;
  eng::Random rng(look.seed * 2654435761u + 17u);
  const Section lot{0, 0, look.size.x / 2, look.size.z / 2};
  const float h = look.size.y;
  if (look.house) {
    const float eaves = std::max(2.6f, h * 0.62f);
    storeys(out.walls, lot, 0, eaves, look, true);
    pitched_roof(out, lot, eaves, h, look);
    const bool along_x = lot.hx >= lot.hz;
    const float off = (along_x ? lot.hx : lot.hz) * 0.5f;
    // Its foot a little below the slope at that point, so no gap shows under it.
    const float across = (along_x ? lot.hz : lot.hx) * 0.35f;
    const float foot = eaves + (h - eaves) * 0.65f - 0.2f;
    out.props.push_back({"chimney", along_x ? eng::Vec3{off, foot, across} : eng::Vec3{across, foot, off}});
  } else {
    // Towers stand on a podium of three storeys, set back two metres where the lot allows.
    const bool tower = h > 19 && std::min(lot.hx, lot.hz) > 6.5f;
    if (tower) {
      const float podium = 3 * kStorey;
      storeys(out.walls, lot, 0, podium, look, true);
      flat_roof(out.roofs, lot, podium);
      const Section upper{0, 0, lot.hx - 2, lot.hz - 2};
      storeys(out.walls, upper, podium, h - kParapet, look, false);
      flat_top(out, upper, h);
      roof_fittings(out, upper, h - kParapet * 0.6f, rng);
    } else {
      storeys(out.walls, lot, 0, h - kParapet, look, true);
      flat_top(out, lot, h);
      roof_fittings(out, lot, h - kParapet * 0.6f, rng);
    }
  }
  if (look.shops) {
    // One awning along the front, 2.9 to 3.3 m up, reaching a metre over the pavement.
    const eng::Vec3 n = side_normal(look.front);
    const eng::Vec3 t{-n.z, 0, n.x};
    const float depth = look.front % 2 ? lot.hx : lot.hz,
                half_len = (look.front % 2 ? lot.hz : lot.hx) - 0.5f;
    const eng::Vec3 wall = n * depth;
    const float stripes = std::round(half_len);  // two metres of stripes a repeat
    Quad slope;
    slope.normal = glm::normalize(n * 0.4f + eng::Vec3(0, 1, 0));
    slope.p[0] = wall + n * 1.f - t * half_len + eng::Vec3(0, 2.9f, 0);
    slope.p[1] = wall + n * 1.f + t * half_len + eng::Vec3(0, 2.9f, 0);
    slope.p[2] = wall + t * half_len + eng::Vec3(0, 3.3f, 0);
    slope.p[3] = wall - t * half_len + eng::Vec3(0, 3.3f, 0);
    slope.uv[0] = {0, 1}, slope.uv[1] = {stripes, 1}, slope.uv[2] = {stripes, 0}, slope.uv[3] = {0, 0};
    add_quad(out.awnings, slope);
    Quad valance = slope;
    valance.normal = n;
    valance.p[2] = slope.p[1], valance.p[3] = slope.p[0];
    valance.p[0] = slope.p[0] - eng::Vec3(0, 0.25f, 0), valance.p[1] = slope.p[1] - eng::Vec3(0, 0.25f, 0);
    add_quad(out.awnings, valance);
  }
  return out;
}

}  // namespace content
