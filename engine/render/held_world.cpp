/*
 * Keeps a copy of the window's colour so that a later frame with the same view can be restored by
 * a blit. configure() says whether this may be tried and how colour is stored; keep() copies the
 * window into an offscreen buffer, and copy_to_window() puts it back. same_held_view() compares
 * size, scene and camera, the last within a small tolerance.
 */
#include "engine/render/held_world.h"

#include "engine/render/gl_util.h"
#include "engine/render/still_layer.h"

namespace eng {

bool same_held_view(const HeldView& held, const HeldView& now) {
  return held.width == now.width && held.height == now.height && held.scene == now.scene &&
         nearly_same(held.view_proj, now.view_proj, 1e-4f);
}

void HeldWorld::configure(bool capable, bool srgb) {
  capable_ = capable;
  srgb_ = srgb;
}

void HeldWorld::release() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (color_) glDeleteRenderbuffers(1, &color_);
  fbo_ = color_ = 0;
  width_ = height_ = 0;
  ready_ = false;
}

bool HeldWorld::ensure_target(int width, int height) {
  // The buffer is reused while the size holds; a resize frees it and makes another.
  if (fbo_ && width_ == width && height_ == height) return true;
  release();
  glGenRenderbuffers(1, &color_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  // Stored as the window stores colour, so the copies give back what was drawn.
  glRenderbufferStorage(GL_RENDERBUFFER, srgb_ ? GL_SRGB8_ALPHA8 : GL_RGBA8, width, height);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Empties the error queue, so that errors from a refused format are not blamed on later calls.
  while (glGetError() != GL_NO_ERROR) {
  }
  if (!ok) {
    release();
    capable_ = false;  // the world is drawn every frame from now on
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

void HeldWorld::keep(const HeldView& view) {
  // Cleared first, so that a failure on the next line cannot leave an older copy marked as usable.
  ready_ = false;
  if (!capable_ || !ensure_target(view.width, view.height)) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
  // Between sRGB buffers the copy decodes and encodes again, which gives back the same bytes.
  if (srgb_) set_srgb_writes(true);
  glBlitFramebuffer(0, 0, view.width, view.height, 0, 0, view.width, view.height, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  if (srgb_) set_srgb_writes(false);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ready_ = true;
  view_ = view;
}

// Needs a successful keep() before it: until then fbo_ is 0, which names the window itself. Only
// colour is restored, so the window's depth buffer does not describe the copied world.
void HeldWorld::copy_to_window() const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  if (srgb_) set_srgb_writes(true);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (srgb_) set_srgb_writes(false);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace eng
