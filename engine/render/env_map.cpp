/*
 * Evaluates the sky's colour on the CPU and bakes it into the six faces of a small cube map.
 * update() drives the work: for each face, env_face_texels sends texel centres through
 * cube_face_direction and looks the resulting directions up with sky_radiance. init() has to
 * create the texture first; without one update() does nothing. made_ and made_for_ remember the
 * last baked look, so an unchanged sky costs one comparison.
 */
#include "engine/render/env_map.h"

#include <algorithm>
#include <cmath>

namespace eng {

Vec3 sky_radiance(const SkyLook& look, Vec3 dir) {
  const float h = dir.y;
  // A studio look is a plain gradient with no ground or sun glow: horizon up to h = -0.133, zenith
  // from h = 0.533.
  if (look.studio) return glm::mix(look.horizon, look.zenith, std::clamp(h * 1.5f + 0.2f, 0.f, 1.f));
  const Vec3 up = glm::mix(look.horizon, look.zenith, std::sqrt(std::clamp(h, 0.f, 1.f)));
  const Vec3 down = glm::mix(look.horizon, look.ground, std::clamp(-h * 4.f, 0.f, 1.f));
  Vec3 c = h >= 0 ? up : down;
  // Clamped at 0 because even powers of a negative dot product would put a second glow opposite
  // the sun.
  const float s = std::max(glm::dot(dir, look.to_light), 0.f);
  const float s8 = std::pow(s, 8.f), s64 = std::pow(s, 64.f);  // the shader's s64 is s to the 64th
  return c + look.sun_color * (0.18f * s8 + 0.25f * s64);
}

Vec3 cube_face_direction(int face, float s, float t) {
  // The inverse of GL's face selection (sc, tc per major axis, OpenGL 3.3 table 3.21).
  const float u = 2 * s - 1, v = 2 * t - 1;
  switch (face) {
    case 0:
      return {1, -v, -u};
    case 1:
      return {-1, -v, u};
    case 2:
      return {u, 1, v};
    case 3:
      return {u, -1, -v};
    case 4:
      return {u, -v, 1};
    default:
      return {-u, -v, -1};
  }
}

std::vector<std::uint8_t> env_face_texels(const SkyLook& look, int face, int size) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
  std::size_t i = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float s = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
      const float t = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
      // Face points lie up to sqrt(3) from the centre, while sky_radiance reads dir.y and the dot
      // product as those of a unit vector.
      const Vec3 c = sky_radiance(look, glm::normalize(cube_face_direction(face, s, t)));
      for (int k = 0; k < 3; ++k)
        out[i++] = static_cast<std::uint8_t>(std::lround(std::sqrt(std::clamp(c[k], 0.f, 1.f)) * 255.f));
      out[i++] = 255;
    }
  return out;
}

bool same_sky(const SkyLook& a, const SkyLook& b) {
  return a.zenith == b.zenith && a.horizon == b.horizon && a.ground == b.ground && a.to_light == b.to_light &&
         a.sun_color == b.sun_color && a.studio == b.studio;
}

void EnvMap::init() {
  glGenTextures(1, &tex_);
  glBindTexture(GL_TEXTURE_CUBE_MAP, tex_);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
    glTexParameteri(GL_TEXTURE_CUBE_MAP, wrap, GL_CLAMP_TO_EDGE);
  // Forces the next update() to fill the new texture even if the look is the one baked before.
  made_ = false;
}

void EnvMap::release() {
  if (tex_) glDeleteTextures(1, &tex_);
  tex_ = 0;
  made_ = false;
}

void EnvMap::update(const SkyLook& look) {
  if (!tex_ || (made_ && same_sky(look, made_for_))) return;
  glBindTexture(GL_TEXTURE_CUBE_MAP, tex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (int face = 0; face < 6; ++face) {
    const auto texels = env_face_texels(look, face, kSize);
    glTexImage2D(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, GL_RGBA8, kSize, kSize, 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  }
  // Only level 0 was uploaded; the smaller levels must be rebuilt from it or reflections would
  // blur from stale or absent data.
  glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
  made_ = true;
  made_for_ = look;
}

}  // namespace eng
