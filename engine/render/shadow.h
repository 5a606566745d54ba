#pragma once
// The sun's shadow map: one cascade, an orthographic depth picture of the area around the
// view, read back through hardware depth comparison with a 3x3 filter (soft edges). The
// cascade's centre snaps to whole texels of the map so shadow edges hold still while the
// camera moves instead of crawling.

#include <string>

#include "engine/core/math.h"
#include "engine/fx/quality.h"
#include "engine/render/gl.h"

namespace eng {

// The light's view-projection covering a sphere of `radius` around `center`, looking along
// -to_light, with the centre snapped to the texel grid of a `size` map. Pure, for tests.
Mat4 shadow_matrix(Vec3 center, float radius, Vec3 to_light, int size);

// Radius in metres of the sun's shadow cascade around the view: wide enough for the car,
// the road ahead and the nearest buildings.
inline float shadow_radius(Quality q) { return q == Quality::High ? 60.f : 45.f; }

class ShadowMap {
 public:
  // Slope-scaled depth offset of the casters, which keeps lit faces from shadowing
  // themselves (acne).
  static constexpr float kOffsetFactor = 2.0f, kOffsetUnits = 4.0f;
  bool init(int size, std::string& error);
  void release();
  int size() const { return size_; }
  // Binds the map's framebuffer for a depth pass with `matrix`; the depth program in use.
  void begin(const Mat4& matrix);
  // Draws one caster (its model matrix) with the VAO bound and count indices.
  void cast(const Mat4& model, GLuint vao, GLsizei count);
  // Back to the default framebuffer.
  void end(int width, int height);
  GLuint texture() const { return depth_; }
  const Mat4& matrix() const { return matrix_; }

 private:
  int size_ = 0;
  GLuint fbo_ = 0, depth_ = 0, prog_ = 0;
  GLint u_mvp_ = -1;
  Mat4 matrix_{1};
};

}  // namespace eng
