#include "engine/render/still_frame.h"

#include <algorithm>

#include "engine/core/hash.h"
#include "engine/render/draw_list.h"
#include "engine/render/gl_util.h"
#include "engine/render/gpu_mesh.h"

namespace eng {

void StillFrame::configure(bool capable, bool srgb) {
  capable_ = capable;
  srgb_ = srgb;
}

void StillFrame::release_target() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (color_) glDeleteRenderbuffers(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  fbo_ = color_ = depth_ = 0;
  width_ = height_ = 0;
  ready_ = false;
}

void StillFrame::release() { release_target(); }

void StillFrame::reset() {
  if (!fbo_ && seen_.empty()) return;
  release_target();
  seen_.clear();
  view_key_ = last_key_ = 0;
  view_ = Mat4(0);
}

void StillFrame::mark_built() {
  ready_ = true;
  key_ = last_key_;
}

bool StillFrame::ensure_target(int width, int height) {
  if (fbo_ && width_ == width && height_ == height) return true;
  release_target();
  glGenRenderbuffers(1, &color_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  // Stored as the window stores colour, so the copy gives back what was drawn.
  glRenderbufferStorage(GL_RENDERBUFFER, srgb_ ? GL_SRGB8_ALPHA8 : GL_RGBA8, width, height);
  // The window's depth precision, so the polygon offset left on by the shadow pass moves
  // depths the same in both.
  GLint bits = 24;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                        &bits);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, depth_format_of_bits(bits), width, height);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  while (glGetError() != GL_NO_ERROR) {
  }
  if (!ok) {
    release_target();
    capable_ = false;  // drawn whole from now on
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

StillFrame::Use StillFrame::plan(std::uint64_t view_key, DrawList& list, const Mat4& view_proj, Vec3 to_light,
                                 bool shadows, float shadow_margin, int width, int height,
                                 PixelRect& redraw) {
  if (view_key != view_key_ || !nearly_same(view_, view_proj)) {
    // A new view: nothing seen from the old one is known to stand still. A view within an
    // ulp or two of the last new one is the same view, which it stays anchored to.
    view_key_ = view_key;
    view_ = view_proj;
    ready_ = false;
    last_key_ = 0;
    seen_.clear();
  }
  Hash64 key;
  key.add(view_key);
  moving_.clear();
  float ground = 1e30f;
  for (std::vector<MeshDraw>* draws : {&list.opaque, &list.clear})
    for (MeshDraw& d : *draws) {
      const Vec3 c(d.model * glm::vec4(d.mesh->center, 1)), half = world_half(d.model, *d.mesh);
      ground = std::min(ground, c.y - half.y);
      const auto it = seen_.find(d.source);
      d.still = it != seen_.end() && it->second.mesh == d.mesh && it->second.serial == d.mesh->serial &&
                nearly_same(it->second.model, d.model) && it->second.alpha == d.alpha &&
                it->second.material == d.material;
      if (!d.still) {
        moving_.push_back({d.model, d.mesh->lo, d.mesh->hi, d.mesh->ring, shadows && d.casts_shadow});
        continue;
      }
      // What settles within an ulp or two stays anchored where it was first seen still, so
      // a slow creep cannot add up unseen.
      const Mat4& model = it->second.model;
      const Material& m = d.material;
      key.add(d.source), key.add(d.mesh), key.add(d.mesh->serial), key.add(model), key.add(d.alpha),
          key.add(d.casts_shadow);
      key.add(m.color), key.add(m.emissive), key.add(std::string_view(m.texture)), key.add(m.metallic);
      key.add(m.roughness), key.add(m.base_texture.get());
    }
  std::unordered_map<const void*, Seen> seen;
  seen.reserve(seen_.size());
  for (const std::vector<MeshDraw>* draws : {&list.opaque, &list.clear})
    for (const MeshDraw& d : *draws) {
      const auto it = seen_.find(d.source);
      seen.emplace(d.source,
                   Seen{d.mesh, d.mesh->serial, d.still ? it->second.model : d.model, d.material, d.alpha});
    }
  seen_.swap(seen);
  const std::uint64_t now = key.value();
  const bool repeated = now == last_key_;
  last_key_ = now;
  const bool ready = ready_ && key_ == now;
  // A still part seen once may be a passing moment: the layer is drawn when it holds for a
  // second frame.
  if (!ready && !repeated) return Use::None;
  const std::optional<PixelRect> reach =
      moving_reach(moving_, view_proj, to_light, ground - shadow_margin, shadow_margin, width, height);
  // Drawing most of the window again saves too little to pay for the copy.
  if (!reach || reach->area() * 4 > 3L * width * height) return Use::None;
  redraw = *reach;
  if (ready) return Use::Use;
  if (!ensure_target(width, height)) return Use::None;
  return Use::Build;
}

}  // namespace eng
