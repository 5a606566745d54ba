#pragma once
// Draws a scene's FxField: skid marks as one buffer of ground quads (uploaded again only
// when marks were laid) and particles as camera-facing quads, one instanced draw per kind.

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/gl.h"
#include "engine/render/sky.h"

namespace eng {

class FxField;

struct FxView {
  Mat4 view_proj;
  Vec3 eye, cam_right, cam_up;
  Vec3 light;    // linear sun colour reaching a lit particle
  Vec3 ambient;  // linear
  Vec2 fog;      // start, end (metres)
  SkyLook sky;
  float now = 0;  // game time, for the marks' fading
};

class FxDrawer {
 public:
  // encode_srgb: the shaders write sRGB themselves (see srgb_define).
  bool init(std::string& error, bool encode_srgb);
  void release();
  // Fills the instance lists from the field (our own preparation) ...
  void prepare(const FxField& field, Vec3 eye);
  // ... and draws them; depth is tested, never written.
  void draw_marks(const FxField& field, const FxView& view);
  void draw_particles(const FxView& view);
  int particle_draws() const { return draws_; }

 private:
  GLuint mark_prog_ = 0, part_prog_ = 0;
  GLuint mark_vao_ = 0, mark_vbo_ = 0;
  GLuint quad_vbo_ = 0, part_vao_ = 0, inst_vbo_ = 0;
  unsigned mark_version_ = ~0u;
  const void* mark_field_ = nullptr;
  GLsizei mark_vertices_ = 0;
  std::vector<float> mark_data_;
  std::vector<float> instances_[5];  // per kind: x y z size, r g b a, angle
  int draws_ = 0;
  float lifetime_ = 40, fade_ = 10;
};

}  // namespace eng
