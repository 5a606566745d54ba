/*
 * Flattens the physics world's debug segments into one float array, uploads it whole and draws it
 * as GL_LINES with alpha blending. init has to succeed before draw, and the vertex layout it
 * stores in the vertex array must match the order in which draw packs its floats: three of
 * position, then four of colour.
 */
#include "engine/render/line_pass.h"

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/render/gl_util.h"

namespace eng {

bool LinePass::init(std::string& error) {
  prog_ = link_files("line.vert", "line.frag", error);
  if (!prog_) return false;
  u_view_proj_ = glGetUniformLocation(prog_, "u_view_proj");
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float),
                        reinterpret_cast<void*>(3 * sizeof(float)));
  glBindVertexArray(0);
  return true;
}

void LinePass::release() {
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (prog_) glDeleteProgram(prog_);
  prog_ = vao_ = vbo_ = 0;
}

void LinePass::draw(Scene& scene, const Mat4& view_proj) {
  const auto* world = scene.find_system<PhysicsWorld>();
  if (!world || world->debug_lines().empty()) return;
  // Clearing keeps the vector's capacity, so later frames with no more lines need no new
  // allocation.
  data_.clear();
  for (const DebugLine& l : world->debug_lines())
    for (Vec3 p : {l.from, l.to})
      data_.insert(data_.end(), {p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a});
  glUseProgram(prog_);
  glUniformMatrix4fv(u_view_proj_, 1, GL_FALSE, glm::value_ptr(view_proj));
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data_.size() * sizeof(float)), data_.data(),
               GL_STREAM_DRAW);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // A segment gives two vertices of seven floats: 3 lines make 42 floats, and 42 / 7 = 6 vertices.
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(data_.size() / 7));
}

}  // namespace eng
