/*
 * Converts mesh data into interleaved GPU buffers, measures its bounds and keeps the results for
 * reuse. upload_mesh() first settles the normals, then writes one 11-float layout whatever the
 * source provides, so the same vertex setup fits each mesh. MeshCache uploads built-in shapes in
 * init() and triangle meshes when mesh_for() first meets them. GpuMesh has no destructor, so GL
 * objects are freed only through release() or purge(), with the context still current.
 */
#include "engine/render/gpu_mesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/render/shapes.h"

namespace eng {
namespace {

// Gives each triangle three vertices of its own, so no normal is shared across an edge: a quad of
// 4 vertices and 6 indices becomes 6 vertices.
MeshData flat_shaded(const MeshData& in) {
  MeshData out;
  for (std::size_t i = 0; i + 2 < in.indices.size(); i += 3) {
    const unsigned a = in.indices[i], b = in.indices[i + 1], c = in.indices[i + 2];
    // Triangles that point past the vertex list are dropped, as are one or two indices left over
    // at the end.
    if (a >= in.vertices.size() || b >= in.vertices.size() || c >= in.vertices.size()) continue;
    const Vec3 pa = in.vertices[a], pb = in.vertices[b], pc = in.vertices[c];
    Vec3 n = glm::cross(pb - pa, pc - pa);
    // A triangle without area has no direction, and normalising a zero vector would give NaN; it
    // gets an upward normal instead.
    n = glm::length(n) > 1e-12f ? glm::normalize(n) : Vec3(0, 1, 0);
    for (Vec3 p : {pa, pb, pc}) {
      out.indices.push_back(static_cast<unsigned>(out.vertices.size()));
      out.vertices.push_back(p);
      out.normals.push_back(n);
    }
  }
  return out;
}

// Crease angle of smooth meshes without normals: road curves (a few degrees a segment)
// shade smooth, box corners (90 degrees) stay sharp.
constexpr float kCreaseDeg = 40;

}  // namespace

// Resetting to defaults zeroes the GL names, so a second call does nothing, and returns radius to
// -1.
void GpuMesh::release() {
  if (ibo) glDeleteBuffers(1, &ibo);
  if (vbo) glDeleteBuffers(1, &vbo);
  if (vao) glDeleteVertexArrays(1, &vao);
  *this = {};
}

GpuMesh upload_mesh(const MeshData& given, bool smooth) {
  static std::uint64_t uploads = 0;
  // Normals count only if there is exactly one per vertex; otherwise they are ignored and new ones
  // computed.
  const bool has_normals = given.normals.size() == given.vertices.size() && !given.normals.empty();
  const MeshData flat =
      has_normals ? MeshData{} : (smooth ? crease_shaded(given, kCreaseDeg) : flat_shaded(given));
  const MeshData& m = has_normals ? given : flat;
  // Texture coordinates and tints are matched by vertex index, which no longer holds once
  // re-shading has split vertices. Without them the uv is (0, 0) and the tint white.
  const bool has_uvs = has_normals && given.uvs.size() == given.vertices.size();
  const bool has_colors = has_normals && given.colors.size() == given.vertices.size();
  constexpr int kFloats = 11;  // position, normal, uv, tint
  std::vector<float> data;
  data.reserve(m.vertices.size() * kFloats);
  for (std::size_t i = 0; i < m.vertices.size(); ++i) {
    data.insert(data.end(), {m.vertices[i].x, m.vertices[i].y, m.vertices[i].z});
    data.insert(data.end(), {m.normals[i].x, m.normals[i].y, m.normals[i].z});
    const Vec2 uv = has_uvs ? m.uvs[i] : Vec2(0);
    data.insert(data.end(), {uv.x, uv.y});
    const Vec3 tint = has_colors ? m.colors[i] : Vec3(1);
    data.insert(data.end(), {tint.x, tint.y, tint.z});
  }
  GpuMesh g;
  // Incremented before use, so the first upload gets 1 and 0 marks a GpuMesh that was never
  // uploaded.
  g.serial = ++uploads;
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
               GL_STATIC_DRAW);
  constexpr GLsizei stride = kFloats * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
  glGenBuffers(1, &g.ibo);
  // The vertex array object records this binding, so it must be made while g.vao is bound;
  // draw_gpu_mesh() then needs to bind the vao alone.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(unsigned)),
               m.indices.data(), GL_STATIC_DRAW);
  g.count = static_cast<GLsizei>(m.indices.size());
  // Starting from a real vertex matters: starting from zero would stretch the box to the origin
  // for a mesh lying away from it.
  if (!m.vertices.empty()) g.lo = g.hi = m.vertices.front();
  for (const Vec3& v : m.vertices) g.lo = glm::min(g.lo, v), g.hi = glm::max(g.hi, v);
  glBindVertexArray(0);
  if (!m.vertices.empty()) {
    Vec3 lo = m.vertices[0], hi = m.vertices[0];
    for (const Vec3& v : m.vertices) lo = glm::min(lo, v), hi = glm::max(hi, v);
    g.center = (lo + hi) * 0.5f;
    g.half = (hi - lo) * 0.5f;
    // Half the box's diagonal, which encloses the box's corners. A cube from -1 to 1 gets half (1,
    // 1, 1), radius 1.732 and, measured in x and z only, ring 1.414. An empty mesh keeps -1 for
    // both.
    g.radius = glm::length(hi - lo) * 0.5f;
    float ring2 = 0;
    for (const Vec3& v : m.vertices)
      ring2 =
          std::max(ring2, (v.x - g.center.x) * (v.x - g.center.x) + (v.z - g.center.z) * (v.z - g.center.z));
    g.ring = std::sqrt(ring2);
  }
  return g;
}

void draw_gpu_mesh(const GpuMesh& mesh, RenderStats& stats) {
  glBindVertexArray(mesh.vao);
  glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
  ++stats.mesh_draws;
  stats.triangles += mesh.count / 3;
}

Vec3 world_half(const Mat4& model, const GpuMesh& mesh) {
  // Absolute values add up each local axis's reach along the world axes. A half size of (1, 1, 1)
  // turned 45 degrees about y becomes (1.414, 1, 1.414). Translation plays no part.
  return glm::abs(Vec3(model[0])) * mesh.half.x + glm::abs(Vec3(model[1])) * mesh.half.y +
         glm::abs(Vec3(model[2])) * mesh.half.z;
}

void MeshCache::init(bool smooth) {
  smooth_ = smooth;
  // The shapes' own normals are given, so smoothing does not apply to them.
  for (MeshShape s : {MeshShape::Box, MeshShape::Sphere, MeshShape::Cylinder, MeshShape::Ramp})
    shapes_[static_cast<int>(s)] = upload_mesh(make_shape(s), false);
}

void MeshCache::release() {
  for (GpuMesh& g : shapes_) g.release();
  for (auto& [k, c] : meshes_) c.gpu.release();
  meshes_.clear();
}

// The pointer stays valid while other meshes are added, because unordered_map does not move its
// elements, but not past release() or a purge() that drops the entry.
const GpuMesh* MeshCache::mesh_for(const MeshRenderer& r) {
  if (r.shape != MeshShape::Triangles) return &shapes_[static_cast<int>(r.shape)];
  if (!r.mesh || r.mesh->indices.empty()) return nullptr;
  auto it = meshes_.find(r.mesh.get());
  // A freed mesh's address can be reused by a new one: the weak pointer tells them apart.
  if (it != meshes_.end() && it->second.source.lock() != r.mesh) {
    it->second.gpu.release();
    meshes_.erase(it);
    it = meshes_.end();
  }
  // The entry holds a weak pointer, so the cache does not keep the mesh alive and purge() can tell
  // when its last owner has gone.
  if (it == meshes_.end())
    it = meshes_.emplace(r.mesh.get(), Cached{r.mesh, upload_mesh(*r.mesh, smooth_)}).first;
  return &it->second.gpu;
}

void MeshCache::purge() {
  for (auto it = meshes_.begin(); it != meshes_.end();)
    if (it->second.source.expired()) {
      // The buffers must go before the entry, as erasing it would lose their names without freeing
      // them.
      it->second.gpu.release();
      it = meshes_.erase(it);
    } else {
      ++it;
    }
}

}  // namespace eng
