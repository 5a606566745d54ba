/*
 * Builds unit meshes piece by piece and derives normals from triangles. Each builder appends
 * vertices, matching normals and indices to a MeshData returned by value; a piece's indices start
 * at the vertex count found before it was added. Triangles wind counter-clockwise seen from
 * outside, and flat normals come from that winding, so swapping two corners turns both the face
 * and its lighting inside out. The two normal functions leave their input unchanged:
 * smooth_normals sums faces per vertex index, crease_shaded per position.
 */
#include "engine/render/shapes.h"

#include <cmath>
#include <numbers>
#include <unordered_map>

#include "engine/core/fmath.h"

namespace eng {
namespace {

// One flat quad, corners counter-clockwise seen from outside.
void add_quad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  // The first three corners alone set the normal, so d must lie in their plane and a, b, c must
  // not fall on one line. For the box's +x face, b - a is (0, 1, 0) and c - a is (0, 1, 1), whose
  // cross product is (1, 0, 0).
  const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
  const auto base = static_cast<unsigned>(m.vertices.size());
  for (Vec3 v : {a, b, c, d}) {
    m.vertices.push_back(v);
    m.normals.push_back(n);
  }
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void add_triangle(MeshData& m, Vec3 a, Vec3 b, Vec3 c) {
  const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
  const auto base = static_cast<unsigned>(m.vertices.size());
  for (Vec3 v : {a, b, c}) {
    m.vertices.push_back(v);
    m.normals.push_back(n);
  }
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

}  // namespace

MeshData make_box() {
  MeshData m;
  const float h = 0.5f;
  add_quad(m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h});      // +x
  add_quad(m, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h});  // -x
  add_quad(m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h});      // +y
  add_quad(m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h});  // -y
  add_quad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h});      // +z
  add_quad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h});  // -z
  return m;
}

MeshData make_cylinder(int segments) {
  MeshData m;
  const float r = 0.5f, h = 0.5f;
  const float step = 2 * std::numbers::pi_v<float> / static_cast<float>(segments);
  for (int i = 0; i < segments; ++i) {
    const float a0 = step * static_cast<float>(i), a1 = step * static_cast<float>(i + 1);
    const Vec3 p0{r * dm::cos(a0), 0, r * dm::sin(a0)}, p1{r * dm::cos(a1), 0, r * dm::sin(a1)};
    // Side with smooth normals so the round reads as round under one light.
    const auto base = static_cast<unsigned>(m.vertices.size());
    // Neighbouring segments each push their own copy of the shared edge, with the same radial
    // normal, so the shading runs on across it. A segment adds 4 side and 6 cap vertices: 200 in
    // all for 20 segments.
    const Vec3 n0 = glm::normalize(p0), n1 = glm::normalize(p1);
    m.vertices.insert(m.vertices.end(),
                      {p0 + Vec3(0, -h, 0), p0 + Vec3(0, h, 0), p1 + Vec3(0, h, 0), p1 + Vec3(0, -h, 0)});
    m.normals.insert(m.normals.end(), {n0, n0, n1, n1});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    add_triangle(m, {0, h, 0}, p1 + Vec3(0, h, 0), p0 + Vec3(0, h, 0));
    add_triangle(m, {0, -h, 0}, p0 + Vec3(0, -h, 0), p1 + Vec3(0, -h, 0));
  }
  return m;
}

MeshData make_sphere(int rings, int segments) {
  MeshData m;
  const float pi = std::numbers::pi_v<float>;
  for (int i = 0; i <= rings; ++i) {
    const float theta = pi * static_cast<float>(i) / static_cast<float>(rings);
    for (int j = 0; j <= segments; ++j) {
      const float phi = 2 * pi * static_cast<float>(j) / static_cast<float>(segments);
      const Vec3 n{dm::sin(theta) * dm::cos(phi), dm::cos(theta), dm::sin(theta) * dm::sin(phi)};
      m.vertices.push_back(n * 0.5f);
      m.normals.push_back(n);
    }
  }
  const auto row = static_cast<unsigned>(segments + 1);
  for (unsigned i = 0; i < static_cast<unsigned>(rings); ++i)
    for (unsigned j = 0; j < static_cast<unsigned>(segments); ++j) {
      // b lies one ring below a. With 20 segments a row holds 21 vertices, the last repeating the
      // first so that a + 1 needs no wrap; ring 1 then starts at a = 21, b = 42.
      const unsigned a = i * row + j, b = a + row;
      m.indices.insert(m.indices.end(), {a, a + 1, b, a + 1, b + 1, b});
    }
  return m;
}

MeshData make_ramp() {
  MeshData m;
  const float w = 0.5f, l = 0.5f;
  const Vec3 fl{-w, 0, -l}, fr{w, 0, -l}, bl{-w, 0, l}, br{w, 0, l}, tl{-w, 1, l}, tr{w, 1, l};
  add_quad(m, fl, tl, tr, fr);  // the slope
  add_quad(m, br, tr, tl, bl);  // back wall
  add_quad(m, fl, fr, br, bl);  // underside
  add_triangle(m, fr, tr, br);  // sides
  add_triangle(m, fl, bl, tl);
  return m;
}

MeshData make_shape(MeshShape shape) {
  switch (shape) {
    case MeshShape::Box:
      return make_box();
    case MeshShape::Sphere:
      return make_sphere();
    case MeshShape::Cylinder:
      return make_cylinder();
    case MeshShape::Ramp:
      return make_ramp();
    case MeshShape::Triangles:
      break;
  }
  return {};
}

std::vector<Vec3> smooth_normals(const MeshData& mesh) {
  std::vector<Vec3> n(mesh.vertices.size(), Vec3(0));
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const unsigned a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
    if (a >= n.size() || b >= n.size() || c >= n.size()) continue;
    // The unnormalised cross product weights each face by its area.
    const Vec3 f = glm::cross(mesh.vertices[b] - mesh.vertices[a], mesh.vertices[c] - mesh.vertices[a]);
    n[a] += f;
    n[b] += f;
    n[c] += f;
  }
  // A vertex that no triangle uses, or whose faces cancel out, has no direction to normalise and
  // gets straight up instead.
  for (Vec3& v : n) v = glm::length(v) > 1e-12f ? glm::normalize(v) : Vec3(0, 1, 0);
  return n;
}

MeshData crease_shaded(const MeshData& mesh, float crease_deg) {
  struct Face {
    unsigned v[3];
    Vec3 area_normal, unit;
  };
  std::vector<Face> faces;
  faces.reserve(mesh.indices.size() / 3);
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const unsigned a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
    if (a >= mesh.vertices.size() || b >= mesh.vertices.size() || c >= mesh.vertices.size()) continue;
    const Vec3 f = glm::cross(mesh.vertices[b] - mesh.vertices[a], mesh.vertices[c] - mesh.vertices[a]);
    // The negated test drops a NaN length as well as a zero one; neither could give a unit normal.
    if (!(glm::length(f) > 1e-12f)) continue;
    faces.push_back({{a, b, c}, f, glm::normalize(f)});
  }
  // Corners meet by position, not by index: meshes built strip by strip repeat vertices.
  struct PosHash {
    // Positions must be exactly equal to share a key: corners a rounding error apart are not
    // smoothed together.
    std::size_t operator()(const Vec3& p) const {
      const auto h = [](float f) { return std::hash<float>{}(f); };
      return h(p.x) * 73856093u ^ h(p.y) * 19349663u ^ h(p.z) * 83492791u;
    }
  };
  std::unordered_map<Vec3, std::vector<std::size_t>, PosHash> at;
  for (std::size_t f = 0; f < faces.size(); ++f)
    for (unsigned v : faces[f].v) at[mesh.vertices[v]].push_back(f);
  const float cos_crease = dm::cos(glm::radians(crease_deg));
  MeshData out;
  out.vertices.reserve(faces.size() * 3);
  out.normals.reserve(faces.size() * 3);
  out.indices.reserve(faces.size() * 3);
  for (const Face& face : faces)
    for (unsigned v : face.v) {
      // Each neighbour is tested against this face's own normal, so corners at one position can
      // end with different normals and the output shares no vertices. With a 40 degree crease the
      // limit is about 0.766: a face turned by 10 degrees (0.985) is averaged in, a wall at 90
      // degrees (0) is not.
      Vec3 sum(0);
      for (std::size_t other : at[mesh.vertices[v]])
        if (glm::dot(faces[other].unit, face.unit) >= cos_crease) sum += faces[other].area_normal;
      out.indices.push_back(static_cast<unsigned>(out.vertices.size()));
      out.vertices.push_back(mesh.vertices[v]);
      // Near a crease of 0, rounding can put even the face's own dot product under the limit, and
      // wide creases can let faces cancel; the flat normal then stands in.
      out.normals.push_back(glm::length(sum) > 1e-12f ? glm::normalize(sum) : face.unit);
    }
  return out;
}

}  // namespace eng
