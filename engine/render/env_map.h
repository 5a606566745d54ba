#pragma once
// The environment that shiny surfaces reflect (paint, glass, chrome): the game's own sky
// drawn into a small cube map, its mip levels the blur of rougher surfaces. Made again
// whenever the sky's look changes. The texel maths is pure and needs no GL.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/gl.h"
#include "engine/render/sky.h"

namespace eng {

// The sky's linear colour seen along unit direction dir, as shaders/sky_color.glsl's
// sky_color gives it (without the clouds).
Vec3 sky_radiance(const SkyLook& look, Vec3 dir);

// The direction through a cube map face's point (s, t in 0..1, as GL addresses the face's
// texels) for face 0..5 in GL's order (+X, -X, +Y, -Y, +Z, -Z); not normalised.
Vec3 cube_face_direction(int face, float s, float t);

// One face's texels, size x size RGBA bytes, rows in upload order: the sky's colour at each
// texel's centre, clamped to 1 and stored as its square root (the shaders' gamma of 2, so
// a byte holds the dark sky as finely as the bright).
std::vector<std::uint8_t> env_face_texels(const SkyLook& look, int face, int size);

// Whether two looks draw the same sky (the cube is made again only when they differ).
bool same_sky(const SkyLook& a, const SkyLook& b);

// The cube map itself. Needs a current GL context.
class EnvMap {
 public:
  // Texels a face side: the sky is smooth, 16 hold it. Its mip levels 0..4 are what
  // lit.frag's env_specular reads by roughness (0 polished .. 4 rough).
  static constexpr int kSize = 16;
  void init();
  void release();
  // Makes the cube again when the look changed since the last call.
  void update(const SkyLook& look);
  GLuint texture() const { return tex_; }

 private:
  GLuint tex_ = 0;
  bool made_ = false;
  SkyLook made_for_;
};

}  // namespace eng
