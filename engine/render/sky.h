#pragma once
// The sky dome: a gradient from the horizon to the zenith, the sun's disc and glow, and
// clouds from a generated tiling texture, drawn behind everything as one full-screen
// triangle at the far plane. The same colour function fogs the world, so distant things melt into the sky
// behind them. A studio sky (the garage) is a plain dark backdrop without sun or clouds.

#include <string>

#include "engine/core/math.h"
#include "engine/render/gl.h"

namespace eng {

struct SkyLook {
  Vec3 zenith, horizon, ground;  // linear colours
  Vec3 to_light;                 // unit, towards the sun
  Vec3 sun_color;                // linear
  bool studio = false;
};

// Sets the uniforms of sky_color (shaders/sky_color.glsl: u_sky_zenith, u_sky_horizon,
// u_sky_ground, u_to_light, u_sun_color, u_studio) on the program in use.
void set_sky_uniforms(GLuint program, const SkyLook& look);

class Sky {
 public:
  // encode_srgb: the shader writes sRGB itself (see srgb_define).
  bool init(std::string& error, bool encode_srgb);
  void release();
  // Draws the dome for the inverse of the view-projection where the depth buffer is still
  // clear (call after the opaque world); writes no depth.
  void draw(const Mat4& inverse_view_proj, Vec3 eye, const SkyLook& look, float time);

 private:
  GLuint prog_ = 0, vao_ = 0, clouds_ = 0;
};

}  // namespace eng
