#pragma once
// The renderer as it was before shadows, sky and effects (RenderConfig::legacy): one
// Lambert light, the sky's flat colour as fog, flat-shaded meshes. Needs a current GL context.
#include <string>

#include "engine/core/math.h"
#include "engine/render/gl.h"

namespace eng {

class SceneLight;
class TextureCache;
struct DrawList;
struct RenderStats;

class PlainPass {
 public:
  bool init(std::string& error);
  void release();
  // The list's opaque draws, then its see-through ones, into the framebuffer bound.
  void draw(const DrawList& list, const Mat4& view_proj, Vec3 eye, const SceneLight* light,
            TextureCache& textures, RenderStats& stats);

 private:
  GLuint prog_ = 0;
  struct {
    GLint model, view_proj, normal_mat, color, emissive, to_light, light_color, ambient, fog_color, fog, eye,
        textured, tile, tex;
  } u_{};
};

}  // namespace eng
