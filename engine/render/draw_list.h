#pragma once
// What the 3D passes draw this frame: the scene's meshes (and, without a shadow map, the
// vehicles' blob shadows) placed, culled against the view, split into opaque draws (front
// to back) and see-through ones (back to front); and the view they are seen from.
#include <vector>

#include "engine/core/math.h"
#include "engine/fx/quality.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/render/draw_order.h"

namespace eng {

class Scene;
class MeshCache;
struct GpuMesh;
struct RenderStats;

struct MeshDraw {
  const GpuMesh* mesh;
  Mat4 model;
  Material material;
  float alpha;
  float depth;  // squared distance from the eye, for sorting see-through draws
  bool casts_shadow = false;
  float near = 0;  // distance from the eye to the nearest point of its bounds
  Bounds bounds;   // in the world
  // A wide flat slab (the ground, a road ribbon, a pavement): everything else stands on
  // it, so it is drawn after the rest and shades only the pixels they left uncovered.
  bool slab = false;
  float top = 0;                 // the slab's highest point
  bool shadowed = false;         // it reaches into the sun's shadow map
  const void* source = nullptr;  // the component it comes from, the same from frame to frame
  bool still = false;            // drawn the same as last frame (see StillFrame)
};

// Where the scene is seen from.
struct CameraView {
  Vec3 eye{0, 25, -35};
  Vec3 forward = glm::normalize(Vec3(0, -25, 35));
  Vec3 up{0, 1, 0};
  float fov = 60, near_clip = 0.3f, far_clip = 600;
};

// The camera's object, or the view it asks for instead (the look-back), moved by its shake;
// a default view without a camera.
CameraView camera_view(const Camera* cam);

// The view-projection of a view into a width x height window up to far_clip. The engine's
// world is left-handed (forward +Z, right +X, as the game's scenes were authored); GL's
// look-at is right-handed, so the view is mirrored in x and the front faces turn clockwise
// on screen.
Mat4 view_projection(const CameraView& view, int width, int height, float far_clip);

struct DrawList {
  std::vector<MeshDraw> opaque, clear;

  struct Options {
    // Small decoration beyond its draw distance (scaled by detail_scale) is left out, and
    // casts no shadow unless detail_shadows.
    bool distance_detail = true;
    float detail_scale = 1;
    bool detail_shadows = true;
    bool blob_shadows = true;  // a soft patch under each vehicle (when there is no shadow map)
    // Metres beyond the view a mesh is still kept (it may cast a shadow into it).
    float margin = 0;
  };
  // The scene's draws seen from eye through view_proj; counts the culled ones in stats.
  void collect(Scene& scene, MeshCache& meshes, Vec3 eye, const Mat4& view_proj, const Options& options,
               RenderStats& stats);
};

}  // namespace eng
