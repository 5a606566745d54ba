#pragma once
// Meshes on the GPU: one vertex layout for every mesh (position, normal, uv, tint), the
// built-in shapes, and the cache of the scene's triangle meshes, freed when no scene holds
// the mesh any more. Needs a current GL context.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/core/math.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/render/gl.h"

namespace eng {

struct RenderStats;

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  Vec3 center{0, 0, 0};           // bounding box centre and half size, bounding sphere radius, in the
  Vec3 half{0, 0, 0};             // mesh's own space, for leaving out unseen meshes and shadow casters
  float radius = -1;              // < 0: never left out
  Vec3 lo{0, 0, 0}, hi{0, 0, 0};  // local bounds, for culling and the draw order
  float ring = -1;                // how far any vertex lies from the upright line through center
  // Which upload this is, new for each: a mesh freed and another uploaded in its place may
  // sit at the same address (and the GL may hand out the same buffer names again).
  std::uint64_t serial = 0;
  void release();
};

// Meshes given without normals are drawn flat-shaded (smooth false: buildings and ramps share
// corner vertices between faces that must not be smoothed together) or smooth up to a crease
// angle (road curves shade smooth, box corners stay sharp).
GpuMesh upload_mesh(const MeshData& mesh, bool smooth);

// Draws all of the mesh's triangles with the program and textures bound; counts them.
void draw_gpu_mesh(const GpuMesh& mesh, RenderStats& stats);

// The half extents in the world of a mesh's local bounding box under model.
Vec3 world_half(const Mat4& model, const GpuMesh& mesh);

class MeshCache {
 public:
  // Uploads the built-in shapes; smooth as upload_mesh takes it, for every mesh.
  void init(bool smooth);
  void release();
  // The GPU mesh a renderer draws (uploaded on first use); nullptr for one with no triangles.
  const GpuMesh* mesh_for(const MeshRenderer& r);
  const GpuMesh& shape(MeshShape s) const { return shapes_[static_cast<int>(s)]; }
  // Frees the meshes whose scene is gone.
  void purge();
  int size() const { return static_cast<int>(meshes_.size()); }

 private:
  struct Cached {
    std::weak_ptr<const MeshData> source;
    GpuMesh gpu;
  };
  bool smooth_ = false;
  GpuMesh shapes_[4];
  std::unordered_map<const MeshData*, Cached> meshes_;
};

}  // namespace eng
