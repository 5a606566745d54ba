/*
 * Tests bounding spheres against the view and caches one GL texture per model picture. The cache
 * is keyed by the picture's address but holds only a weak pointer, so it never keeps a picture
 * alive; purge deletes the textures whose pictures are gone.
 */
#include "engine/render/model_draw.h"

#include <glm/glm.hpp>

#include "engine/render/gl_util.h"

namespace eng {

bool sphere_outside_view(const Mat4& view_proj, Vec3 center, float radius) {
  const Mat4 t = glm::transpose(view_proj);
  // Left, right, bottom, top, near and far, each positive on the inner side.
  const Vec4 planes[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
  for (const Vec4& p : planes) {
    const float len = glm::length(Vec3(p));
    // Dividing by the normal's length gives world distance: at radius 2, a centre 3 behind a plane
    // is outside, one 1 behind is not.
    if (len > 0 && (glm::dot(Vec3(p), center) + p.w) / len < -radius) return true;
  }
  return false;
}

GLuint ModelTextures::texture(const std::shared_ptr<const TextureImage>& image) {
  // GL reads width * height * 4 bytes, so a 2 x 2 picture must hold exactly 16.
  if (!image || image->width <= 0 || image->height <= 0 ||
      image->rgba.size() != static_cast<std::size_t>(image->width) * image->height * 4)
    return 0;
  auto it = cached_.find(image.get());
  // A freed picture's address can be reused by a new one: the weak pointer tells them apart.
  if (it != cached_.end() && it->second.source.lock() != image) {
    glDeleteTextures(1, &it->second.id);
    cached_.erase(it);
    it = cached_.end();
  }
  if (it != cached_.end()) return it->second.id;
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image->rgba.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  set_mipmap_filtering(anisotropy_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  cached_.emplace(image.get(), Cached{image, t});
  return t;
}

void ModelTextures::purge() {
  for (auto it = cached_.begin(); it != cached_.end();)
    if (it->second.source.expired()) {
      glDeleteTextures(1, &it->second.id);
      it = cached_.erase(it);
    } else {
      ++it;
    }
}

void ModelTextures::release() {
  for (auto& [k, c] : cached_) glDeleteTextures(1, &c.id);
  cached_.clear();
}

}  // namespace eng
