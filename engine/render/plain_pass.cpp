/*
 * Draws a frame's collected meshes with one shader program, under one light and fog. init links
 * the program and looks up its uniform locations once; draw depends on both. The frame-wide
 * uniforms are set first, then the opaque and clear lists go through one shared lambda that sets
 * those of each mesh.
 */
#include "engine/render/plain_pass.h"

#include <glm/gtc/type_ptr.hpp>

#include "engine/gfx/mesh_renderer.h"
#include "engine/render/draw_list.h"
#include "engine/render/gl_util.h"
#include "engine/render/gpu_mesh.h"
#include "engine/render/pixels.h"
#include "engine/render/texture_cache.h"

namespace eng {

bool PlainPass::init(std::string& error) {
  prog_ = link_files("mesh.vert", "mesh.frag", error);
  if (!prog_) return false;
  auto u = [this](const char* n) { return glGetUniformLocation(prog_, n); };
  // Filled by position: the names must keep the order of the fields in u_, as all are GLint and a
  // swap would still compile.
  u_ = {u("u_model"),    u("u_view_proj"),   u("u_normal_mat"), u("u_color"),     u("u_emissive"),
        u("u_to_light"), u("u_light_color"), u("u_ambient"),    u("u_fog_color"), u("u_fog"),
        u("u_eye"),      u("u_textured"),    u("u_tile"),       u("u_tex")};
  return true;
}

void PlainPass::release() {
  if (prog_) glDeleteProgram(prog_);
  prog_ = 0;
}

void PlainPass::draw(const DrawList& list, const Mat4& view_proj, Vec3 eye, const SceneLight* light,
                     TextureCache& textures, RenderStats& stats) {
  static const SceneLight fallback;
  const SceneLight& l = light ? *light : fallback;
  glUseProgram(prog_);
  glUniformMatrix4fv(u_.view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
  // A zero direction cannot be normalized, so it counts as straight down: (0, -1, 0) gives a
  // to_light of (0, 1, 0).
  const Vec3 to_light = -glm::normalize(glm::length(l.direction) > 0 ? l.direction : Vec3(0, -1, 0));
  glUniform3fv(u_.to_light, 1, glm::value_ptr(to_light));
  glUniform3f(u_.light_color, l.color.r, l.color.g, l.color.b);
  glUniform3f(u_.ambient, l.ambient.r, l.ambient.g, l.ambient.b);
  glUniform3f(u_.fog_color, l.fog_color.r, l.fog_color.g, l.fog_color.b);
  glUniform2f(u_.fog, l.fog_start, l.fog_end);
  glUniform3fv(u_.eye, 1, glm::value_ptr(eye));
  glUniform1i(u_.tex, 0);
  glActiveTexture(GL_TEXTURE0);
  auto one = [&](const MeshDraw& d) {
    glUniformMatrix4fv(u_.model, 1, GL_FALSE, glm::value_ptr(d.model));
    // The inverse transpose keeps normals perpendicular under uneven scale: a model stretched by 2
    // in x scales normals by 0.5 there.
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(d.model)));
    glUniformMatrix3fv(u_.normal_mat, 1, GL_FALSE, glm::value_ptr(nm));
    glUniform4f(u_.color, d.material.color.r, d.material.color.g, d.material.color.b, d.alpha);
    glUniform3f(u_.emissive, d.material.emissive.r, d.material.emissive.g, d.material.emissive.b);
    const int mode = textures.bind_material(d.material);
    glUniform1i(u_.textured, mode);
    if (mode == 1) glUniform1f(u_.tile, texture_tile_metres(d.material.texture));
    draw_gpu_mesh(*d.mesh, stats);
  };
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glFrontFace(GL_CW);
  for (const MeshDraw& d : list.opaque) one(d);
  if (!list.clear.empty()) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Clear draws are still tested against the opaque depth but write none, so they cannot hide
    // one another.
    glDepthMask(GL_FALSE);
    for (const MeshDraw& d : list.clear) one(d);
    glDepthMask(GL_TRUE);
  }
  glFrontFace(GL_CCW);
}

}  // namespace eng
