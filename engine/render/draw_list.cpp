#include "engine/render/draw_list.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene.h"
#include "engine/gfx/blob_shadow.h"
#include "engine/render/anim_look.h"
#include "engine/render/gpu_mesh.h"
#include "engine/render/renderer.h"

namespace eng {
namespace {

Vec3 rgb(Color c) { return {c.r, c.g, c.b}; }

// Wide flat slabs (the ground, road ribbons) cast no shadow but onto themselves.
bool flat_slab(Vec3 half) { return half.y < 0.6f && std::max(half.x, half.z) > 20.f; }

// Opaque draws front to back, so the depth test rejects what nearer draws hid, and the
// slabs last, highest first (lane paint, then the road, then the ground under it): their
// bounds hold the eye, so by distance they would come first and be shaded under every
// building and car. Equal keys keep their scene order.
void sort_front_to_back(std::vector<MeshDraw>& draws) {
  std::stable_sort(draws.begin(), draws.end(), [](const MeshDraw& a, const MeshDraw& b) {
    if (a.slab != b.slab) return b.slab;
    return a.slab ? a.top > b.top : a.near < b.near;
  });
}

}  // namespace

const Camera* scene_camera(const Scene& scene) {
  for (const Camera* c : scene.find_all<Camera>())
    if (c->following) return c;
  return scene.find_first<Camera>();
}

CameraView camera_view(const Camera* cam) {
  CameraView v;
  if (!cam) return v;
  const Transform& t = cam->object().transform();
  v.eye = t.position();
  v.forward = t.forward();
  v.up = t.up();
  if (cam->view_override && glm::length(cam->view_target - cam->view_eye) > 1e-4f) {
    v.eye = cam->view_eye;
    v.forward = glm::normalize(cam->view_target - cam->view_eye);
    v.up = Vec3(0, 1, 0);
  }
  v.eye += cam->view_offset;
  v.fov = cam->fov_deg;
  v.near_clip = cam->near_clip;
  v.far_clip = cam->far_clip;
  return v;
}

Mat4 view_projection(const CameraView& v, int width, int height, float far_clip) {
  // Our forward is +Z; the view looks along it.
  const Mat4 view = glm::lookAt(v.eye, v.eye + v.forward, v.up);
  const Mat4 proj = glm::perspective(
      glm::radians(v.fov), static_cast<float>(width) / static_cast<float>(height), v.near_clip, far_clip);
  return proj * glm::scale(Mat4(1), Vec3(-1, 1, 1)) * view;
}

void DrawList::collect(Scene& scene, MeshCache& meshes, Vec3 eye, const Mat4& view_proj,
                       const Options& options, RenderStats& stats) {
  opaque.clear();
  clear.clear();
  const Frustum view(view_proj);
  auto add = [&](const void* source, const GpuMesh* mesh, const Mat4& model, const Material& mat, float alpha,
                 bool casts = false) {
    const Bounds bounds = world_bounds(model, mesh->lo, mesh->hi);
    const float near = near_distance(bounds, eye);
    if (view.outside({bounds.center, bounds.radius + options.margin})) {
      ++stats.culled;
      return;
    }
    const Vec3 at(model[3]);
    const float d = glm::dot(at - eye, at - eye);
    const Vec3 half = world_half(model, *mesh);
    const bool slab = flat_slab(half);
    const float top = bounds.center.y + half.y;
    (alpha < 0.999f ? clear : opaque)
        .push_back({mesh, model, mat, alpha, d, casts, near, bounds, slab, top, false, source});
  };
  for (const MeshRenderer* r : scene.find_all<MeshRenderer>()) {
    const GpuMesh* mesh = meshes.mesh_for(*r);
    if (!mesh || r->materials.empty()) continue;
    Mat4 model = r->object().transform().world_matrix();
    const bool detail = r->draw_distance > 0;
    if (detail && options.distance_detail &&
        near_distance(world_bounds(model, mesh->lo, mesh->hi), eye) >
            r->draw_distance * options.detail_scale) {
      ++stats.beyond_detail;
      continue;
    }
    const AnimLook look = anim_look_of(r->object());
    if (look.spin_deg != 0) model = glm::rotate(model, glm::radians(look.spin_deg), Vec3(0, 1, 0));
    if (look.scale != 1) model = glm::scale(model, Vec3(look.scale));
    if (r->shape != MeshShape::Triangles) {
      Vec3 s = r->size;
      if (r->shape == MeshShape::Cylinder) s = {r->size.x, r->size.y, r->size.x};
      if (r->shape == MeshShape::Sphere) s = Vec3(r->size.x);
      model = glm::scale(model, s);
    }
    Material mat = r->materials.front();
    if (look.glow > 0) {
      const Vec3 glow = (mat.emissive == kBlack ? rgb(mat.color) * 0.5f : rgb(mat.emissive)) * look.glow;
      mat.emissive = {mat.emissive.r + glow.x, mat.emissive.g + glow.y, mat.emissive.b + glow.z, 1};
    }
    add(r, mesh, model, mat, mat.color.a * look.alpha,
        r->cast_shadows && (!detail || options.detail_shadows));
  }
  // With the sun's shadow map on, it shades under the cars; without one, a soft dark patch
  // under each grounded vehicle keeps it from seeming to float.
  for (const BlobShadow* b : scene.find_all<BlobShadow>()) {
    if (!options.blob_shadows || !b->shown) continue;
    const Material shade{.name = "shadow", .color = {0, 0, 0, b->opacity}};
    Mat4 m = glm::translate(Mat4(1), b->centre);
    m = glm::rotate(m, b->yaw, Vec3(0, 1, 0));
    add(b, &meshes.shape(MeshShape::Box), glm::scale(m, b->size), shade, shade.color.a);
  }
  std::sort(clear.begin(), clear.end(),
            [](const MeshDraw& a, const MeshDraw& b) { return a.depth > b.depth; });
  sort_front_to_back(opaque);
}

}  // namespace eng
