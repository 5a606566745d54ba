#include "engine/render/shadow.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/gl_util.h"

namespace eng {
Mat4 shadow_matrix(Vec3 center, float radius, Vec3 to_light, int size) {
  const Vec3 l = glm::normalize(to_light);
  // lookAt needs an up vector that is not parallel to the view; within about 8 degrees of
  // vertical, Z takes over from Y.
  const Vec3 up = std::abs(l.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  // The view is fixed by the light's direction alone; only the window moves with the
  // camera, and it moves in whole texels.
  const Mat4 view = glm::lookAt(Vec3(0), -l, up);
  Vec3 c = Vec3(view * glm::vec4(center, 1));
  // With radius 64 and size 1024 a texel is 0.125 wide, so a centre at x = 10.3 snaps to 10.25.
  const float texel = 2 * radius / static_cast<float>(std::max(size, 1));
  c.x = std::floor(c.x / texel) * texel;
  c.y = std::floor(c.y / texel) * texel;
  // Casters up to 200 m towards the sun from the centre still throw into the window.
  const Mat4 proj =
      glm::ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius, -c.z - 200.f, -c.z + radius * 2);
  return proj * view;
}

bool ShadowMap::init(int size, std::string& error) {
  size_ = size;
  prog_ = link_files("depth.vert", "depth.frag", error);
  if (!prog_) return false;
  u_mvp_ = glGetUniformLocation(prog_, "u_mvp");
  glGenTextures(1, &depth_);
  glBindTexture(GL_TEXTURE_2D, depth_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Outside the map nothing is in shadow: the lit shader says so itself and fades the
  // shadow out towards the map's edge, so the edge texels repeated past it (ES has no
  // border colour) are never what a pixel shows.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_, 0);
  const GLenum none = GL_NONE;  // depth only (glDrawBuffers, as ES has no glDrawBuffer)
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) error = "the shadow map's framebuffer is not complete";
  return ok;
}

void ShadowMap::release() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (depth_) glDeleteTextures(1, &depth_);
  if (prog_) glDeleteProgram(prog_);
  // Zeroed names make a second release() delete nothing.
  fbo_ = depth_ = prog_ = 0;
}

void ShadowMap::begin(const Mat4& matrix) {
  matrix_ = matrix;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, size_, size_);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(kOffsetFactor, kOffsetUnits);
  glUseProgram(prog_);
}

// Relies on begin() for the program and matrix_; the VAO must carry an element buffer of 32-bit
// indices, read from its start.
void ShadowMap::cast(const Mat4& model, GLuint vao, GLsizei count) {
  const Mat4 mvp = matrix_ * model;
  glUniformMatrix4fv(u_mvp_, 1, GL_FALSE, glm::value_ptr(mvp));
  glBindVertexArray(vao);
  glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
}

void ShadowMap::end(int width, int height) {
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
}

}  // namespace eng
