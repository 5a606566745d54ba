#include "engine/render/model_draw.h"

namespace eng {

GLuint ModelTextures::texture(const std::shared_ptr<const TextureImage>& image) {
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
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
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
