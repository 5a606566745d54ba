/*
 * Draws skid marks and particles with two shader programs. init() builds the programs and vertex
 * layouts, prepare() turns the effects field into vertex data, and the two draw methods show what
 * the last prepare() left, so it has to run before them. Marks stay in their buffer until the
 * field's marks change, while particles are collected anew on each prepare() and uploaded during
 * drawing, one kind after another through one shared buffer. Both draws test depth without writing
 * it.
 */
#include "engine/render/fx_draw.h"

#include <glm/gtc/type_ptr.hpp>

#include "engine/fx/effects.h"
#include "engine/render/gl_util.h"

namespace eng {
namespace {

// Fading is computed from the time a mark was laid, so ageing needs no new upload. With a lifetime
// of 20, a fade time of 5 and a mark laid at 10, at time 27 there are 3 seconds left and the
// strength is scaled by 3 / 5 = 0.6. The 0.001 guards against dividing by a zero fade time.
const char* kMarkVs = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_mark;  // strength, laid at
uniform mat4 u_view_proj;
uniform vec3 u_eye;
uniform vec3 u_life;  // now, lifetime, fade time
out float v_alpha;
out float v_dist;
void main() {
  float left = u_life.y - (u_life.x - a_mark.y);
  v_alpha = a_mark.x * clamp(left / max(u_life.z, 0.001), 0.0, 1.0);
  v_dist = length(a_pos - u_eye);
  gl_Position = u_view_proj * vec4(a_pos, 1.0);
})";

const char* kMarkFs = R"(#version 330 core
in float v_alpha;
in float v_dist;
uniform vec2 u_fog;
out vec4 o_color;
void main() {
  float f = clamp((v_dist - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0);
  // Dark rubber; fades into the fog with the road under it.
  o_color = vec4(0.015, 0.015, 0.017, 0.6 * v_alpha * (1.0 - f));
})";

// Each corner is turned by the particle's angle, then laid along the camera's right and up
// vectors, so the quad always faces the view. Corners run from -1 to 1 and are halved, which makes
// the size the full edge length.
const char* kPartVs = R"(#version 330 core
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 a_pos_size;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_angle;
uniform mat4 u_view_proj;
uniform vec3 u_right;
uniform vec3 u_up;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_world;
void main() {
  float c = cos(a_angle), s = sin(a_angle);
  vec2 k = vec2(c * a_corner.x - s * a_corner.y, s * a_corner.x + c * a_corner.y);
  vec3 w = a_pos_size.xyz + (u_right * k.x + u_up * k.y) * a_pos_size.w * 0.5;
  v_uv = a_corner;
  v_color = a_color;
  v_world = w;
  gl_Position = u_view_proj * vec4(w, 1.0);
})";

// Kept apart from main() because the sky code goes between the two: #version must come first, and
// sky_color() must be declared before main() calls it.
const char* kPartFsHead = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
in vec3 v_world;
uniform int u_shape;   // 0 soft puff, 1 paper square, 2 glowing point
uniform int u_lit;     // smoke and dust take the sun's light; sparks make their own
uniform vec3 u_light;
uniform vec3 u_ambient;
uniform vec3 u_eye;
uniform vec2 u_fog;
uniform int u_encode;
out vec4 o_color;
)";

// Colours are squared to approximate linear light before lighting, and the root is taken at the
// end only when u_encode is set. Unlit kinds are multiplied by 5 instead, so they come out bright
// after the curve that squeezes the result into 0 to 1. Fog shifts the colour towards the sky in
// that direction and leaves the opacity alone.
const char* kPartFsMain = R"(
void main() {
  float r = length(v_uv);
  float a;
  if (u_shape == 0) a = smoothstep(1.0, 0.2, r);
  else if (u_shape == 1) a = 1.0;
  else a = pow(max(1.0 - r, 0.0), 1.5);
  if (a <= 0.003) discard;
  vec3 base = v_color.rgb * v_color.rgb;
  vec3 c = u_lit != 0 ? base * (u_ambient + u_light * 0.8) : base * 5.0;
  vec3 to = v_world - u_eye;
  float f = clamp((length(to) - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0);
  if (f > 0.0) c = mix(c, sky_color(normalize(to)), f);
  c = clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
  if (u_encode != 0) c = sqrt(c);
  o_color = vec4(c, v_color.a * a);
})";

struct KindLook {
  int shape;
  bool lit, additive;
};
// Indexed by the particle kind's number, like instances_, so the rows must keep the order of the
// enum.
constexpr KindLook kLooks[kParticleKinds] = {
    {0, true, false},  // smoke
    {0, true, false},  // dust
    {2, false, true},  // spark
    {1, true, false},  // confetti
    {2, false, true},  // sparkle
};

}  // namespace

bool FxDrawer::init(std::string& error) {
  mark_prog_ = link(kMarkVs, kMarkFs, error);
  if (!mark_prog_) return false;
  const std::string fs = std::string(kPartFsHead) + kSkyGlsl + kPartFsMain;
  part_prog_ = link(kPartVs, fs.c_str(), error);
  if (!part_prog_) return false;

  glGenVertexArrays(1, &mark_vao_);
  glBindVertexArray(mark_vao_);
  glGenBuffers(1, &mark_vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, mark_vbo_);
  // Five floats a vertex: position, then strength and time laid, which start at byte 12 of 20. The
  // attribute calls record the buffer bound at that moment, so the bind has to come first.
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                        reinterpret_cast<void*>(3 * sizeof(float)));

  glGenVertexArrays(1, &part_vao_);
  glBindVertexArray(part_vao_);
  // Two triangles over -1 to 1, shared by all particles.
  const float quad[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
  glGenBuffers(1, &quad_vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, quad_vbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glGenBuffers(1, &inst_vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, inst_vbo_);
  // Nine floats a particle: position and size, colour, angle, at bytes 0, 16 and 32. A divisor of
  // 1 advances them once per instance, not per corner. prepare() must write the same order.
  const GLsizei stride = 9 * sizeof(float);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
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

// Needs the GL context of init() to be current, since the names belong to it.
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
  // Clearing keeps the capacity, so steady effects soon stop allocating.
  for (auto& list : instances_) list.clear();
  for (const Particle& p : field.particles.slots()) {
    if (!p.alive()) continue;
    auto& list = instances_[static_cast<int>(p.kind)];
    const float fade = p.fade();
    // Puffs thin out as they spread; sparks and paper go out at the end of their lives.
    const float alpha = p.kind == ParticleKind::Confetti ? std::min(1.f, fade * 4) : p.color.a * fade;
    // Confetti adds its x position to the angle so that pieces of the same age do not turn in
    // step.
    const float angle = p.kind == ParticleKind::Confetti ? p.age * 7.f + p.position.x : p.age * 0.6f;
    list.insert(list.end(), {p.position.x, p.position.y, p.position.z, p.size, p.color.r, p.color.g,
                             p.color.b, alpha, angle});
  }
  // Marks: re-uploaded only when the ring changed (their fading runs in the shader).
  const SkidMarks& marks = field.marks;
  // The field's address is compared as well, because another field may carry the same version
  // number.
  if (marks.version() == mark_version_ && mark_field_ == &field) return;
  mark_version_ = marks.version();
  mark_field_ = &field;
  lifetime_ = marks.lifetime;
  fade_ = marks.fade_time;
  mark_data_.clear();
  // A quad becomes two triangles sharing the from_left to to_right diagonal: 6 vertices of 5
  // floats, so 10 quads give 60 vertices.
  for (int i = 0; i < marks.count(); ++i) {
    const SkidQuad& q = marks.quads()[static_cast<std::size_t>(i)];
    for (const Vec3& v : {q.from_left, q.from_right, q.to_right, q.from_left, q.to_right, q.to_left})
      mark_data_.insert(mark_data_.end(), {v.x, v.y, v.z, q.strength, q.laid_at});
  }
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
  // Marks are hidden by whatever stands in front, but being translucent they must not block what
  // is drawn later.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pulls the marks slightly towards the viewer in depth, so they do not flicker against the road
  // surface they lie on.
  glPolygonOffset(-1.f, -2.f);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(mark_vao_);
  glDrawArrays(GL_TRIANGLES, 0, mark_vertices_);
  glDisable(GL_POLYGON_OFFSET_FILL);
  // Depth writes must come back on, as clearing the depth buffer obeys this mask too. Blending
  // stays on and face culling off after the return.
  glDepthMask(GL_TRUE);
}

void FxDrawer::draw_particles(const FxView& v) {
  // Reset before the early return, so a frame without particles counts 0 draws.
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
  glUniform1i(glGetUniformLocation(part_prog_, "u_encode"), v.encode_srgb ? 1 : 0);
  set_sky_uniforms(part_prog_, v.sky);
  const GLint u_shape = glGetUniformLocation(part_prog_, "u_shape"),
              u_lit = glGetUniformLocation(part_prog_, "u_lit");
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBindVertexArray(part_vao_);
  // The vertex array does not remember this binding, and the uploads in the loop go to whichever
  // buffer is bound here.
  glBindBuffer(GL_ARRAY_BUFFER, inst_vbo_);
  for (int k = 0; k < kParticleKinds; ++k) {
    const auto& list = instances_[k];
    if (list.empty()) continue;
    const KindLook look = kLooks[k];
    // Additive kinds only brighten what is behind them; the others cover it by their alpha.
    glBlendFunc(GL_SRC_ALPHA, look.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glUniform1i(u_shape, look.shape);
    glUniform1i(u_lit, look.lit ? 1 : 0);
    // Replaces the whole store for each kind, so the driver can keep the previous data for a draw
    // still under way. The attribute layout refers to the buffer's name and stays valid.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(float)), list.data(),
                 GL_STREAM_DRAW);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(list.size() / 9));
    ++draws_;
  }
  glDepthMask(GL_TRUE);
}

}  // namespace eng
