#pragma once
// The still layer on the GPU (RenderConfig::still_layer): the picture of what stood still,
// kept in a framebuffer of its own while the view does, and the frame-by-frame decision
// whether to draw it, copy it, or draw the frame whole. Needs a current GL context.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/render/gl.h"
#include "engine/render/still_layer.h"

namespace eng {

struct DrawList;
struct GpuMesh;

class StillFrame {
 public:
  enum class Use {
    None,   // draw the frame whole
    Build,  // draw the layer first, then copy it and draw the rectangle again
    Use,    // copy the layer and draw the rectangle again
  };
  // Whether the window's framebuffer can take a plain copy of the layer: it must be
  // single-sampled (a multisampled one would need a layer of its own samples). srgb: the
  // window stores sRGB, and so must the layer.
  void configure(bool capable, bool srgb);
  bool capable() const { return capable_; }
  // Whether this frame draws the layer (Build) or copies it (Use), and then the rectangle
  // to draw again; marks each draw of the list still or moving. view_key: the view, light
  // and window; shadows: whether casters' shadows move with them; shadow_margin: metres
  // around a moving shape its shadow's look-up and filter reach.
  Use plan(std::uint64_t view_key, DrawList& list, const Mat4& view_proj, Vec3 to_light, bool shadows,
           float shadow_margin, int width, int height, PixelRect& redraw);
  // The layer now holds the picture of the still part planned last.
  void mark_built();
  GLuint framebuffer() const { return fbo_; }
  // Frees the layer and forgets what was seen (the frame is drawn whole from now on).
  void reset();
  void release();

 private:
  bool ensure_target(int width, int height);
  void release_target();

  bool capable_ = false, srgb_ = false;
  GLuint fbo_ = 0, color_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
  bool ready_ = false;          // holds the picture of key_
  std::uint64_t key_ = 0;       // the still part's view and draws
  std::uint64_t last_key_ = 0;  // the still part of the last frame drawn
  std::uint64_t view_key_ = 0;  // the light and window `seen_` belongs to
  Mat4 view_{0};                // and the view, as first seen
  struct Seen {
    const GpuMesh* mesh;
    std::uint64_t serial;
    Mat4 model;
    Material material;
    float alpha;
  };
  std::unordered_map<const void*, Seen> seen_;  // the last frame's draws, by source
  std::vector<MovingShape> moving_;
};

}  // namespace eng
