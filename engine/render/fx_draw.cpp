/*
 * Turns an FxField into vertex data and draws it in two passes, skid marks and particles.
 * prepare() must run after init() and before the draw calls: it rebuilds the particle lists on
 * each call but uploads marks only when their version or the field differs. draw_marks() then uses
 * the buffer already on the GPU, while draw_particles() streams one list per kind through a shared
 * instance buffer. Both passes leave blending on, and callers that need it off must reset it.
 */
#include "engine/render/fx_draw.h"

#include <glm/gtc/type_ptr.hpp>

#include "engine/fx/effects.h"
#include "engine/render/gl_util.h"

namespace eng {
namespace {

struct KindLook {
  int shape;
  bool lit, additive;
};
// Indexed by ParticleKind's numeric value, so the rows must stay in that enum's order; shape goes
// to the shader as u_shape.
constexpr KindLook kLooks[kParticleKinds] = {
    {0, true, false},  // smoke
    {0, true, false},  // dust
    {2, false, true},  // spark
    {1, true, false},  // confetti
    {2, false, true},  // sparkle
};

}  // namespace

bool FxDrawer::init(std::string& error, bool encode_srgb) {
  // A failure here or at the second program returns before any buffer exists; release() still
  // frees a first program that did link.
  mark_prog_ = link_files("skid_mark.vert", "skid_mark.frag", error, srgb_define(encode_srgb));
  if (!mark_prog_) return false;
  part_prog_ = link_files("particle.vert", "particle.frag", error, srgb_define(encode_srgb));
  if (!part_prog_) return false;

  glGenVertexArrays(1, &mark_vao_);
  glBindVertexArray(mark_vao_);
  glGenBuffers(1, &mark_vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, mark_vbo_);
  glEnableVertexAttribArray(0);
  // A mark vertex is five floats: three of position, then strength and laying time. The stride
  // must match what prepare() appends.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                        reinterpret_cast<void*>(3 * sizeof(float)));

  glGenVertexArrays(1, &part_vao_);
  glBindVertexArray(part_vao_);
  // Two triangles covering -1..1 in both axes, the corners shared by each particle instance.
  const float quad[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
  glGenBuffers(1, &quad_vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, quad_vbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glGenBuffers(1, &inst_vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, inst_vbo_);
  const GLsizei stride = 9 * sizeof(float);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
  // Divisor 1 advances the attribute once per instance; attribute 0 keeps divisor 0 and steps
  // through the six corners.
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
  glVertexAttribDivisor(2, 1);
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
  glVertexAttribDivisor(3, 1);
  glBindVertexArray(0);
  return true;
}

void FxDrawer::release() {
  GLuint bufs[] = {mark_vbo_, quad_vbo_, inst_vbo_};
  glDeleteBuffers(3, bufs);
  GLuint vaos[] = {mark_vao_, part_vao_};
  glDeleteVertexArrays(2, vaos);
  for (GLuint p : {mark_prog_, part_prog_})
    if (p) glDeleteProgram(p);
  mark_prog_ = part_prog_ = 0;
}

void FxDrawer::prepare(const FxField& field, Vec3 /*eye*/) {
  // Clearing keeps the vectors' capacity, so a steady number of particles needs no new
  // allocations.
  for (auto& list : instances_) list.clear();
  for (const Particle& p : field.particles.slots()) {
    if (!p.alive()) continue;
    auto& list = instances_[static_cast<int>(p.kind)];
    const float fade = p.fade();
    // Puffs thin out as they spread; sparks and paper go out at the end of their lives.
    const float alpha = p.kind == ParticleKind::Confetti ? std::min(1.f, fade * 4) : p.color.a * fade;
    // Adding position.x gives pieces of paper born together different angles, so they do not turn
    // in step.
    const float angle = p.kind == ParticleKind::Confetti ? p.age * 7.f + p.position.x : p.age * 0.6f;
    list.insert(list.end(), {p.position.x, p.position.y, p.position.z, p.size, p.color.r, p.color.g,
                             p.color.b, alpha, angle});
  }
  // Marks: re-uploaded only when the ring changed (their fading runs in the shader).
  const SkidMarks& marks = field.marks;
  // The field's address is compared too, since two fields can have equal version numbers. This
  // return must stay below the particle loop, which has to run on each call.
  if (marks.version() == mark_version_ && mark_field_ == &field) return;
  mark_version_ = marks.version();
  mark_field_ = &field;
  lifetime_ = marks.lifetime;
  fade_ = marks.fade_time;
  mark_data_.clear();
  for (int i = 0; i < marks.count(); ++i) {
    const SkidQuad& q = marks.quads()[static_cast<std::size_t>(i)];
    // Two triangles sharing the diagonal from from_left to to_right. The six vertices repeat the
    // quad's strength and laying time because the shader works out the fading from them.
    for (const Vec3& v : {q.from_left, q.from_right, q.to_right, q.from_left, q.to_right, q.to_left})
      mark_data_.insert(mark_data_.end(), {v.x, v.y, v.z, q.strength, q.laid_at});
  }
  // Five floats make a vertex: one quad gives 30 floats and so 6 vertices. With no marks this is 0
  // and draw_marks() returns at once.
  mark_vertices_ = static_cast<GLsizei>(mark_data_.size() / 5);
  glBindBuffer(GL_ARRAY_BUFFER, mark_vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mark_data_.size() * sizeof(float)), mark_data_.data(),
               GL_DYNAMIC_DRAW);
}

void FxDrawer::draw_marks(const FxField&, const FxView& v) {
  if (mark_vertices_ == 0) return;
  glUseProgram(mark_prog_);
  glUniformMatrix4fv(glGetUniformLocation(mark_prog_, "u_view_proj"), 1, GL_FALSE,
                     glm::value_ptr(v.view_proj));
  glUniform3fv(glGetUniformLocation(mark_prog_, "u_eye"), 1, glm::value_ptr(v.eye));
  glUniform3f(glGetUniformLocation(mark_prog_, "u_life"), v.now, lifetime_, fade_);
  glUniform2f(glGetUniformLocation(mark_prog_, "u_fog"), v.fog.x, v.fog.y);
  glEnable(GL_DEPTH_TEST);
  // Marks are see-through, so writing their depth could hide things drawn later behind them or
  // overlapping marks.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // A negative offset pulls the marks slightly towards the viewer in depth, so they do not flicker
  // against the ground they lie on.
  glPolygonOffset(-1.f, -2.f);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(mark_vao_);
  glDrawArrays(GL_TRIANGLES, 0, mark_vertices_);
  glDisable(GL_POLYGON_OFFSET_FILL);
  // The mask also governs glClear, so leaving it off would stop the next depth clear from working.
  // Face culling, in contrast, stays disabled on return.
  glDepthMask(GL_TRUE);
}

void FxDrawer::draw_particles(const FxView& v) {
  // Reset before the early return, so that particle_draws() reports 0 when there is nothing to
  // draw.
  draws_ = 0;
  bool any = false;
  for (const auto& list : instances_) any = any || !list.empty();
  if (!any) return;
  glUseProgram(part_prog_);
  glUniformMatrix4fv(glGetUniformLocation(part_prog_, "u_view_proj"), 1, GL_FALSE,
                     glm::value_ptr(v.view_proj));
  glUniform3fv(glGetUniformLocation(part_prog_, "u_right"), 1, glm::value_ptr(v.cam_right));
  glUniform3fv(glGetUniformLocation(part_prog_, "u_up"), 1, glm::value_ptr(v.cam_up));
  glUniform3fv(glGetUniformLocation(part_prog_, "u_light"), 1, glm::value_ptr(v.light));
  glUniform3fv(glGetUniformLocation(part_prog_, "u_ambient"), 1, glm::value_ptr(v.ambient));
  glUniform3fv(glGetUniformLocation(part_prog_, "u_eye"), 1, glm::value_ptr(v.eye));
  glUniform2f(glGetUniformLocation(part_prog_, "u_fog"), v.fog.x, v.fog.y);
  set_sky_uniforms(part_prog_, v.sky);
  const GLint u_shape = glGetUniformLocation(part_prog_, "u_shape"),
              u_lit = glGetUniformLocation(part_prog_, "u_lit");
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBindVertexArray(part_vao_);
  // The vertex array object does not record the GL_ARRAY_BUFFER binding, so the uploads in the
  // loop need it bound explicitly.
  glBindBuffer(GL_ARRAY_BUFFER, inst_vbo_);
  for (int k = 0; k < kParticleKinds; ++k) {
    const auto& list = instances_[k];
    if (list.empty()) continue;
    const KindLook look = kLooks[k];
    // Additive kinds brighten what is behind them and look the same in whatever order they are
    // drawn; the others cover it by their alpha.
    glBlendFunc(GL_SRC_ALPHA, look.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glUniform1i(u_shape, look.shape);
    glUniform1i(u_lit, look.lit ? 1 : 0);
    // Replacing the whole store lets the driver hand out fresh memory while the previous kind's
    // draw may still be reading the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(float)), list.data(),
                 GL_STREAM_DRAW);
    // Nine floats make an instance, so a list of 27 floats draws 3 quads. The divisor has to
    // follow the layout set in init() and filled in prepare().
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(list.size() / 9));
    ++draws_;
  }
  glDepthMask(GL_TRUE);
}

}  // namespace eng
