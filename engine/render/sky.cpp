/*
 * Paints the sky behind the finished world and supplies the colour function that other shaders can
 * splice in. init() joins the fragment shader from three strings and uploads a generated cloud
 * texture; draw() then turns each uncovered pixel back into a view direction and colours it.
 * set_sky_uniforms() feeds the shared function from a SkyLook, for this program or for another
 * that contains kSkyGlsl. init() comes before draw(), and release() must be called by the owner
 * while the context is current.
 */
#include "engine/render/sky.h"

#include <cmath>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "engine/render/gl_util.h"

namespace eng {

// Has no #version line because it is pasted into other shaders after theirs. dir must be unit
// length, since its y is used as the sine of the elevation: the square root puts the halfway
// colour at y = 0.25, and below the horizon the ground colour is reached at y = -0.25. The two
// extra squarings raise s64 from the 16th power to the 64th, a tight glow inside the wide one of
// s8.
const char* const kSkyGlsl = R"(
uniform vec3 u_sky_zenith;
uniform vec3 u_sky_horizon;
uniform vec3 u_sky_ground;
uniform vec3 u_to_light;
uniform vec3 u_sun_color;
uniform int u_studio;
vec3 sky_color(vec3 dir) {
  float h = dir.y;
  if (u_studio != 0) return mix(u_sky_horizon, u_sky_zenith, clamp(h * 1.5 + 0.2, 0.0, 1.0));
  vec3 up = mix(u_sky_horizon, u_sky_zenith, sqrt(clamp(h, 0.0, 1.0)));
  vec3 down = mix(u_sky_horizon, u_sky_ground, clamp(-h * 4.0, 0.0, 1.0));
  vec3 c = h >= 0.0 ? up : down;
  // The haze around the sun lights the sky on its side.
  float s = max(dot(dir, u_to_light), 0.0);
  float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4, s64 = s8 * s8;
  s64 *= s64;
  s64 *= s64;
  c += u_sun_color * (0.18 * s8 + 0.25 * s64);
  return c;
}
)";

namespace {

// Corners come from gl_VertexID, so no vertex buffer is needed. With z and w both 1 the depth is
// 1, exactly the far plane.
const char* kSkyVs = R"(#version 330 core
out vec2 v_ndc;
void main() {
  // One triangle covering the screen: (-1,-1), (3,-1), (-1,3).
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  v_ndc = p;
  gl_Position = vec4(p, 1.0, 1.0);
})";

const char* kSkyFsHead = R"(#version 330 core
in vec2 v_ndc;
uniform mat4 u_inv_view_proj;
uniform vec3 u_eye;
uniform sampler2D u_clouds;
uniform float u_time;
uniform int u_encode;
out vec4 o_color;
)";

// Unprojecting the pixel at the far plane and subtracting the eye gives the view ray. The sun's
// disc is added before the clouds so that they can cover it. The 0.12 added to dir.y keeps the
// cloud coordinates finite at the horizon, where the cover also fades to nothing. The scroll moves
// the texture by one full repeat along u in 250 units of u_time. The square root is for targets
// that do not encode the colour themselves.
const char* kSkyFsMain = R"(
vec3 tone(vec3 c) {
  // The same curve as the lit world's, so the horizon and the fog agree.
  c *= 1.05;
  return clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
}
void main() {
  vec4 far = u_inv_view_proj * vec4(v_ndc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - u_eye);
  vec3 c = sky_color(dir);
  if (u_studio == 0) {
    float s = dot(dir, u_to_light);
    c += u_sun_color * 6.0 * smoothstep(0.9994, 0.9997, s);  // the disc, about 1.3 degrees across
    if (dir.y > 0.0) {
      // Clouds on a plane above: their texture scrolls slowly with the wind.
      vec2 uv = dir.xz / (dir.y + 0.12) * 0.35 + vec2(u_time * 0.004, u_time * 0.0015);
      float d = texture(u_clouds, uv).r;
      float cover = smoothstep(0.45, 0.8, d) * smoothstep(0.0, 0.18, dir.y);
      float s2 = max(s, 0.0) * max(s, 0.0);
      vec3 lit = mix(vec3(0.82, 0.85, 0.9), vec3(1.0), s2 * s2) * (0.75 + 0.25 * d);
      c = mix(c, lit * (u_sky_horizon * 0.4 + u_sun_color * 0.55), cover * 0.85);
    }
  }
  c = tone(c);
  if (u_encode != 0) c = sqrt(c);
  o_color = vec4(c, 1.0);
})";

// Tiling value noise in octaves: soft cloud shapes that repeat every `size` texels.
std::vector<unsigned char> cloud_texture(int size) {
  // Gives a repeatable value from 0 to 1 for a lattice point; the unsigned arithmetic is meant to
  // wrap.
  auto hash = [](int x, int y) {
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.f;
  };
  std::vector<unsigned char> out(static_cast<std::size_t>(size * size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float v = 0, amp = 0.5f, total = 0;
      // The lattice doubles from 4 to 64 cells while the weight halves from 0.5, so the coarse
      // shapes dominate.
      for (int octave = 0, cells = 4; octave < 5; ++octave, cells *= 2, amp *= 0.5f) {
        const float fx = static_cast<float>(x) * static_cast<float>(cells) / static_cast<float>(size);
        const float fy = static_cast<float>(y) * static_cast<float>(cells) / static_cast<float>(size);
        const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
        const float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
        // This easing has zero slope at both ends of a cell, which keeps the lattice lines from
        // showing.
        const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
        // The modulo makes the texture tile: at x = 255 of 256 the first octave lies in cell 3,
        // and its right neighbour 4 wraps to 0. The octave offset draws other hash values for each
        // layer.
        auto at = [&](int cx, int cy) { return hash(cx % cells + octave * 1000, cy % cells); };
        const float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
        // Bilinear blend of the four corners, multiplied out; with sx and sy both 1 it reduces to
        // d.
        v += amp * (a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy);
        total += amp;
      }
      // Dividing by the summed weights, 0.96875, brings the value back to 0 to 1 so that it fits a
      // byte.
      out[static_cast<std::size_t>(y * size + x)] = static_cast<unsigned char>(255.f * v / total);
    }
  return out;
}

}  // namespace

// A program that does not use one of these uniforms reports location -1, which GL ignores, so
// partial users need no special case.
void set_sky_uniforms(GLuint p, const SkyLook& look) {
  glUniform3fv(glGetUniformLocation(p, "u_sky_zenith"), 1, glm::value_ptr(look.zenith));
  glUniform3fv(glGetUniformLocation(p, "u_sky_horizon"), 1, glm::value_ptr(look.horizon));
  glUniform3fv(glGetUniformLocation(p, "u_sky_ground"), 1, glm::value_ptr(look.ground));
  glUniform3fv(glGetUniformLocation(p, "u_to_light"), 1, glm::value_ptr(look.to_light));
  glUniform3fv(glGetUniformLocation(p, "u_sun_color"), 1, glm::value_ptr(look.sun_color));
  glUniform1i(glGetUniformLocation(p, "u_studio"), look.studio ? 1 : 0);
}

bool Sky::init(std::string& error) {
  // The order matters: #version has to come first, and sky_color() must be declared before main()
  // calls it.
  const std::string fs = std::string(kSkyFsHead) + kSkyGlsl + kSkyFsMain;
  prog_ = link(kSkyVs, fs.c_str(), error);
  if (!prog_) return false;
  // The core profile refuses to draw without a bound VAO, even one with no attributes.
  glGenVertexArrays(1, &vao_);
  const int size = 256;
  const auto pixels = cloud_texture(size);
  glGenTextures(1, &clouds_);
  glBindTexture(GL_TEXTURE_2D, clouds_);
  // Rows are tightly packed single bytes. This setting is context-wide and stays at 1 for later
  // uploads.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
  // Towards the horizon the cloud coordinates crowd together, and the mipmaps keep that from
  // shimmering.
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

void Sky::draw(const Mat4& inverse_view_proj, Vec3 eye, const SkyLook& look, float time, bool encode_srgb) {
  glUseProgram(prog_);
  glUniformMatrix4fv(glGetUniformLocation(prog_, "u_inv_view_proj"), 1, GL_FALSE,
                     glm::value_ptr(inverse_view_proj));
  glUniform3fv(glGetUniformLocation(prog_, "u_eye"), 1, glm::value_ptr(eye));
  glUniform1f(glGetUniformLocation(prog_, "u_time"), time);
  glUniform1i(glGetUniformLocation(prog_, "u_encode"), encode_srgb ? 1 : 0);
  glUniform1i(glGetUniformLocation(prog_, "u_clouds"), 0);
  set_sky_uniforms(prog_, look);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, clouds_);
  // Drawn after the opaque world at the far plane: only the pixels nothing covers are shaded.
  glEnable(GL_DEPTH_TEST);
  // The triangle's depth equals the cleared value of 1, so the usual GL_LESS would reject every
  // pixel.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // Depth writes must come back on, because a later glClear of the depth buffer obeys this mask
  // too.
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
}

}  // namespace eng
