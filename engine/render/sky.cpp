/*
 * Makes a cloud texture on the CPU once and draws the sky with it as a single triangle. init must
 * succeed before draw, with a GL context current, and release deletes what init made and zeroes
 * the handles, so a second call does nothing. draw looks up and sends its uniforms on each call,
 * and puts the depth mask and depth function back for whatever is drawn next.
 */
#include "engine/render/sky.h"

#include <cmath>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "engine/render/gl_util.h"

namespace eng {

namespace {

// Tiling value noise in octaves: soft cloud shapes that repeat every `size` texels.
std::vector<unsigned char> cloud_texture(int size) {
  auto hash = [](int x, int y) {
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.f;
  };
  std::vector<unsigned char> out(static_cast<std::size_t>(size * size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float v = 0, amp = 0.5f, total = 0;
      for (int octave = 0, cells = 4; octave < 5; ++octave, cells *= 2, amp *= 0.5f) {
        const float fx = static_cast<float>(x) * static_cast<float>(cells) / static_cast<float>(size);
        const float fy = static_cast<float>(y) * static_cast<float>(cells) / static_cast<float>(size);
        const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
        const float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
        const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
        // Wrapping the lattice makes the edges meet: in the first octave of a 256 texture, x = 255
        // gives fx = 3.98, so its right neighbour is cell 4, which wraps to cell 0. The octave
        // offset gives each octave its own part of the hash.
        auto at = [&](int cx, int cy) { return hash(cx % cells + octave * 1000, cy % cells); };
        const float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
        v += amp * (a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy);
        total += amp;
      }
      // The five weights, 0.5 down to 0.03125, add up to 0.96875; dividing by that sum lets the
      // noise use the full byte range.
      out[static_cast<std::size_t>(y * size + x)] = static_cast<unsigned char>(255.f * v / total);
    }
  return out;
}

}  // namespace

// glUniform writes to the program in use while p only serves to find the locations, so p must
// already be current. GL ignores a location of -1, so a shader may lack some of these.
void set_sky_uniforms(GLuint p, const SkyLook& look) {
  glUniform3fv(glGetUniformLocation(p, "u_sky_zenith"), 1, glm::value_ptr(look.zenith));
  glUniform3fv(glGetUniformLocation(p, "u_sky_horizon"), 1, glm::value_ptr(look.horizon));
  glUniform3fv(glGetUniformLocation(p, "u_sky_ground"), 1, glm::value_ptr(look.ground));
  glUniform3fv(glGetUniformLocation(p, "u_to_light"), 1, glm::value_ptr(look.to_light));
  glUniform3fv(glGetUniformLocation(p, "u_sun_color"), 1, glm::value_ptr(look.sun_color));
  glUniform1i(glGetUniformLocation(p, "u_studio"), look.studio ? 1 : 0);
}

bool Sky::init(std::string& error, bool encode_srgb) {
  prog_ = link_files("sky.vert", "sky.frag", error, srgb_define(encode_srgb));
  if (!prog_) return false;
  glGenVertexArrays(1, &vao_);
  const int size = 256;
  const auto pixels = cloud_texture(size);
  glGenTextures(1, &clouds_);
  glBindTexture(GL_TEXTURE_2D, clouds_);
  // Rows are packed bytes without padding, which the default alignment of 4 would misread at
  // widths that are not a multiple of 4. The setting outlasts this call.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
  // The mipmapped minifying filter needs the whole chain; without it the texture would be
  // incomplete.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return true;
}

void Sky::release() {
  if (clouds_) glDeleteTextures(1, &clouds_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (prog_) glDeleteProgram(prog_);
  clouds_ = vao_ = prog_ = 0;
}

void Sky::draw(const Mat4& inverse_view_proj, Vec3 eye, const SkyLook& look, float time) {
  glUseProgram(prog_);
  glUniformMatrix4fv(glGetUniformLocation(prog_, "u_inv_view_proj"), 1, GL_FALSE,
                     glm::value_ptr(inverse_view_proj));
  glUniform3fv(glGetUniformLocation(prog_, "u_eye"), 1, glm::value_ptr(eye));
  glUniform1f(glGetUniformLocation(prog_, "u_time"), time);
  glUniform1i(glGetUniformLocation(prog_, "u_clouds"), 0);
  set_sky_uniforms(prog_, look);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, clouds_);
  // Drawn after the opaque world at the far plane: only the pixels nothing covers are shaded.
  glEnable(GL_DEPTH_TEST);
  // Sky at the far plane has the same depth as a buffer cleared to 1, so GL_LESS would reject it.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // With the mask left off, later draws would write no depth and a depth clear would have no
  // effect.
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
}

}  // namespace eng
