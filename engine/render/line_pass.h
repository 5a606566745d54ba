#pragma once
// The physics world's debug lines, blended over the 3D picture. Needs a current GL context.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/gl.h"

namespace eng {

class Scene;

class LinePass {
 public:
  bool init(std::string& error);
  void release();
  // The scene's physics debug lines, if it has any, into the framebuffer bound.
  void draw(Scene& scene, const Mat4& view_proj);

 private:
  GLuint prog_ = 0, vao_ = 0, vbo_ = 0;
  GLint u_view_proj_ = -1;
  std::vector<float> data_;
};

}  // namespace eng
