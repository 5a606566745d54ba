#pragma once
// The 2D layer's draw: the frame's UI batch over the whole window, after the 3D passes.
// Needs a current GL context.
#include <string>

#include "engine/render/gl.h"

namespace eng {

class TextureCache;
struct UiBatch;
struct RenderStats;

class UiPass {
 public:
  bool init(std::string& error);
  void release();
  // Into the window's framebuffer of width x height pixels. Sets every state it depends on
  // (framebuffer, viewport, no scissor, no depth test, blending) whatever the passes before
  // it left behind.
  void draw(const UiBatch& batch, int width, int height, TextureCache& textures, RenderStats& stats);

 private:
  GLuint prog_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
  GLint u_screen_ = -1, u_tex_ = -1;
};

}  // namespace eng
