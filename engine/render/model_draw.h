#pragma once
// GPU side of models: the textures their materials carry, uploaded once a picture and
// released when no scene holds the picture any more. Needs a current GL context.

#include <memory>
#include <unordered_map>

#include "engine/gfx/mesh_renderer.h"
#include "engine/render/gl.h"

namespace eng {

// Whether a sphere (world centre, radius) lies wholly outside the view of view_proj: such
// a mesh needs no draw. Planes from the matrix's rows (Gribb and Hartmann).
bool sphere_outside_view(const Mat4& view_proj, Vec3 center, float radius);

class ModelTextures {
 public:
  ModelTextures() = default;
  ModelTextures(const ModelTextures&) = delete;
  ModelTextures& operator=(const ModelTextures&) = delete;
  ~ModelTextures() { release(); }

  // Anisotropic filtering of the textures made from now on (see set_mipmap_filtering).
  void set_anisotropy(float anisotropy) { anisotropy_ = anisotropy; }
  // The GL texture of image (repeating, mipmapped); 0 for none.
  GLuint texture(const std::shared_ptr<const TextureImage>& image);
  // Frees the textures of pictures nobody holds.
  void purge();
  void release();
  int size() const { return static_cast<int>(cached_.size()); }

 private:
  struct Cached {
    std::weak_ptr<const TextureImage> source;
    GLuint id = 0;
  };
  std::unordered_map<const TextureImage*, Cached> cached_;
  float anisotropy_ = 1;
};

}  // namespace eng
