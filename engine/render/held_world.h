#pragma once
// The world's picture held while the game's time stands or crawls (a pause, an ad break):
// the 3D picture is drawn once, kept in a layer of its own, and copied under every 2D layer
// drawn after it, so a paused screen costs its panel and not the world behind it (a screen
// full of tyre smoke takes a software renderer a fifth of a second to draw). The decision
// is made without GL; keeping and copying need a current GL context.
#include <cstdint>

#include "engine/core/math.h"
#include "engine/render/gl.h"

namespace eng {

// What a held picture was drawn for.
struct HeldView {
  int width = 0, height = 0;
  std::uint64_t scene = 0;  // the game's count of scene loads: a new scene is a new world
  Mat4 view_proj{1};
};

// Whether a picture drawn for `held` still shows `now`: the same window and scene, and a
// view no element of whose matrix moved by more than a ten-thousandth of its size (a world
// crawling at a ten-thousandth of its speed moves its camera by less than a pixel in a
// minute; a camera that turns or shakes is drawn anew).
bool same_held_view(const HeldView& held, const HeldView& now);

class HeldWorld {
 public:
  // capable: the window's framebuffer is single-sampled (a plain copy can go back into it);
  // srgb: it stores sRGB, and so must the layer.
  void configure(bool capable, bool srgb);
  bool capable() const { return capable_; }
  // The layer holds a picture drawn for `view`.
  bool holds(const HeldView& view) const { return ready_ && same_held_view(view_, view); }
  // Copies the window's picture as drawn so far into the layer, for `view`.
  void keep(const HeldView& view);
  // Copies the layer into the whole window.
  void copy_to_window() const;
  // The layer is no picture of the world any more (the world's time runs again).
  void forget() { ready_ = false; }
  void release();

 private:
  bool ensure_target(int width, int height);

  bool capable_ = false, srgb_ = false, ready_ = false;
  GLuint fbo_ = 0, color_ = 0;
  int width_ = 0, height_ = 0;
  HeldView view_;
};

}  // namespace eng
