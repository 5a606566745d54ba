/*
 * Draws lit meshes by choosing, for each draw, a shader program from a table indexed by LitKey.
 * init links the plain variants and queues the reflecting ones, which link_reflecting takes from
 * the queue later. Each frame begin stores the shared state and binds the shadow and environment
 * maps; draw then works out the key, and use binds the program and fills its per-frame uniforms at
 * most once a frame. The light and shadow map passed to begin are kept as pointers, so they must
 * outlive the frame's draws.
 */
#include "engine/render/lit_pass.h"

#include <algorithm>
#include <cstdio>
#include <glm/gtc/type_ptr.hpp>

#include "engine/gfx/mesh_renderer.h"
#include "engine/render/draw_list.h"
#include "engine/render/gl_util.h"
#include "engine/render/gpu_mesh.h"
#include "engine/render/pixels.h"
#include "engine/render/shadow.h"
#include "engine/render/texture_cache.h"

namespace eng {
namespace {

// How rough and metallic a material is. Rough ground and matte paint by default; the
// model files' materials bring their own values.
struct Surface {
  float roughness, metallic;
};
Surface surface_of(const Material& m) {
  const std::string& t = m.texture;
  // These textures override the material's own values. Roughness 0.9 with no metal fails both
  // tests of material_reflects, so such draws never pick a reflecting variant.
  if (t == "asphalt" || t == "grass" || t == "dirt" || t == "concrete" || t == "sand") return {0.9f, 0};
  return {m.roughness, m.metallic};
}

// Leaves and flags sway at medium and high; at low the wind's lines compile away.
std::string wind_define(Quality q) {
  return std::string("#define SWAY ") + (q == Quality::Low ? "0" : "1") + "\n";
}

}  // namespace

bool quality_reflects(Quality q) { return q != Quality::Low; }

bool material_reflects(float roughness, float metallic) { return roughness <= 0.5f || metallic >= 0.5f; }

std::string lit_defines(LitKey key, Quality q, bool encode_srgb) {
  const int taps = key.shadowed ? (q == Quality::High ? 4 : 1) : 0;
  // A key may ask for reflections that the quality or a world-mapped texture rules out; ENV is
  // then 0. At high, a shadowed key gets 4 taps, at medium and low 1.
  const bool env = key.env && quality_reflects(q) && key.textured != 1;
  return "#define TEXTURED " + std::to_string(key.textured) + "\n#define SHADOW_TAPS " +
         std::to_string(taps) + "\n#define FILL " + (key.fill ? "1" : "0") + "\n#define FOG " +
         (key.fogged ? "1" : "0") + "\n#define ENV " + (env ? "1" : "0") + "\n" + wind_define(q) +
         srgb_define(encode_srgb);
}

bool LitPass::link_variant(LitKey key, std::string& error) {
  Program& p = programs_[key.index()];
  p.prog = link_files("lit.vert", "lit.frag", error, lit_defines(key, quality_, encode_srgb_));
  if (!p.prog) return false;
  auto u = [&p](const char* n) { return glGetUniformLocation(p.prog, n); };
  // The names must stay in the order of Uniforms' members, since the locations are assigned by
  // position. A uniform the variant does not use gets -1, which glUniform calls ignore.
  p.u = {u("u_model"),       u("u_view_proj"),   u("u_normal_mat"), u("u_shadow_mat"),   u("u_color"),
         u("u_emissive"),    u("u_light_color"), u("u_fill_dir"),   u("u_fill_color"),   u("u_hemi_sky"),
         u("u_hemi_ground"), u("u_fog"),         u("u_eye"),        u("u_tile"),         u("u_tex"),
         u("u_roughness"),   u("u_metallic"),    u("u_shadow"),     u("u_shadow_texel"), u("u_env"),
         u("u_sway"),        u("u_wind_time")};
  return true;
}

bool LitPass::init(Quality quality, bool shadows, bool encode_srgb, std::string& error) {
  quality_ = quality;
  encode_srgb_ = encode_srgb;
  const bool reflects = quality_reflects(quality);
  for (int textured = 0; textured < 3; ++textured)
    for (bool shadowed : {false, true})
      for (bool fill : {false, true})
        for (bool fogged : {false, true})
          for (bool env : {false, true}) {
            // With shadows at medium or high this leaves 24 plain variants linked here and 16
            // reflecting ones queued; without shadows, 12 and 8.
            if ((!shadows && shadowed) || (env && (!reflects || textured == 1))) continue;
            const LitKey key{textured, shadowed, fill, fogged, env};
            if (env) {
              env_pending_.push_back(key);
            } else if (!link_variant(key, error)) {
              return false;
            }
          }
  std::reverse(env_pending_.begin(), env_pending_.end());  // linked in the order above
  if (reflects) {
    env_.init();
    // Desktop GL filters across a cube's faces only when asked; ES 3 always does (and its
    // headers have no name for the switch).
#ifndef __EMSCRIPTEN__
    if (!context_is_es()) glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
#endif
  }
  return true;
}

void LitPass::release() {
  for (Program& p : programs_) {
    if (p.prog) glDeleteProgram(p.prog);
    // Resetting the slot also puts its frame back to -1, so a program linked into it later has its
    // per-frame uniforms filled on first use.
    p = {};
  }
  env_.release();
  env_pending_.clear();
  current_ = nullptr;
}

void LitPass::link_reflecting(bool all) {
  while (!env_pending_.empty()) {
    const LitKey key = env_pending_.back();
    // Taken off the queue before linking, so a variant is tried once whether it links or not.
    env_pending_.pop_back();
    std::string error;
    if (!link_variant(key, error)) {
      std::fprintf(stderr, "renderer: reflections off, a reflecting shader does not link: %s\n",
                   error.c_str());
      env_pending_.clear();
      env_.release();
      return;
    }
    if (!all) return;
  }
}

void LitPass::begin(const Mat4& view_proj, Vec3 eye, const SceneLight& l, const SkyLook& look, Vec2 fog,
                    const ShadowMap* shadow) {
  frame_state_ = {view_proj, eye, &l, look, fog, shadow};
  // A new frame number marks every program's per-frame uniforms as stale without touching the
  // programs; use refills those that are really drawn with.
  ++frame_;
  current_ = nullptr;
  if (shadow) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow->texture());
  }
  if (env_.texture()) {
    glActiveTexture(GL_TEXTURE2);
    env_.update(look);  // binds the cube to the active unit
    glBindTexture(GL_TEXTURE_CUBE_MAP, env_.texture());
  }
  // Material pictures are sampled from unit 0, so it is made active again after the maps on units
  // 1 and 2.
  glActiveTexture(GL_TEXTURE0);
}

void LitPass::use(LitKey key) {
  Program& p = programs_[key.index()];
  if (&p == current_) return;
  current_ = &p;
  glUseProgram(p.prog);
  // Uniform values live in the program object, so switching back to a program already used this
  // frame needs only the bind above.
  if (p.frame == frame_) return;
  p.frame = frame_;
  const Uniforms& u = p.u;
  const SceneLight& l = *frame_state_.light;
  const SkyLook& look = frame_state_.look;
  glUniformMatrix4fv(u.view_proj, 1, GL_FALSE, glm::value_ptr(frame_state_.view_proj));
  set_sky_uniforms(p.prog, look);
  glUniform3fv(u.light_color, 1, glm::value_ptr(look.sun_color));
  // Normalizing a zero vector would give NaN; a light without a direction shines straight down
  // instead.
  const Vec3 fill_dir = glm::length(l.fill_direction) > 0 ? glm::normalize(l.fill_direction) : Vec3(0, -1, 0);
  glUniform3fv(u.fill_dir, 1, glm::value_ptr(fill_dir));
  const Vec3 fill = linear(l.fill_color);
  glUniform3fv(u.fill_color, 1, glm::value_ptr(fill));
  // Hemisphere ambient: the scene's ambient from above, a darker bounce from the ground.
  const Vec3 amb = linear(l.ambient);
  // An ambient channel of 0.5 is 0.25 in linear light, so a grey ambient gives 0.6 from the sky
  // and 0.275, 0.25, 0.225 from the ground.
  const Vec3 hemi_sky = amb * 2.4f, hemi_ground = amb * Vec3(1.1f, 1.f, 0.9f);
  glUniform3fv(u.hemi_sky, 1, glm::value_ptr(hemi_sky));
  glUniform3fv(u.hemi_ground, 1, glm::value_ptr(hemi_ground));
  glUniform2f(u.fog, frame_state_.fog.x, frame_state_.fog.y);
  glUniform3fv(u.eye, 1, glm::value_ptr(frame_state_.eye));
  // These units must match the ones begin binds the shadow map and the cube to.
  glUniform1i(u.tex, 0);
  glUniform1i(u.shadow, 1);
  glUniform1i(u.env, 2);
  if (u.wind_time >= 0) glUniform1f(u.wind_time, wind_time_);
  if (const ShadowMap* shadow = frame_state_.shadow) {
    glUniformMatrix4fv(u.shadow_mat, 1, GL_FALSE, glm::value_ptr(shadow->matrix()));
    glUniform1f(u.shadow_texel, 1.f / static_cast<float>(shadow->size()));
  }
}

void LitPass::draw(const MeshDraw& d, TextureCache& textures, RenderStats& stats) {
  // Comes first because its result, the kind of picture, is part of the key.
  const int textured = textures.bind_material(d.material);
  // A draw wholly nearer than the fog's start takes no fog at any pixel: the program without
  // it gives the same picture (a hundredth kept for the rounding of interpolated positions).
  const float farthest = glm::distance(frame_state_.eye, d.bounds.center) + d.bounds.radius;
  // A sphere 30 away with radius 2 reaches 32, tested as 32.33: fog starting at 40 is skipped, fog
  // starting at 32.2 is kept.
  const bool fogged = farthest * 1.01f + 0.01f >= frame_state_.fog.x;
  const Surface surf = surface_of(d.material);
  LitKey key{textured, d.shadowed, !(frame_state_.light->fill_color == kBlack), fogged, false};
  if (env_.texture() && textured != 1 && material_reflects(surf.roughness, surf.metallic)) {
    key.env = true;
    if (!programs_[key.index()].prog) key.env = false;  // not linked yet: drawn without
  }
  // Must come before the uniforms below: glUniform writes to the program in use, and current_
  // points to the entry holding its locations.
  use(key);
  const Uniforms& u = current_->u;
  glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(d.model));
  // The inverse transpose keeps normals perpendicular to surfaces under uneven scaling: a stretch
  // by 2 along x halves a normal's x. The model matrix must be invertible.
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(d.model)));
  glUniformMatrix3fv(u.normal_mat, 1, GL_FALSE, glm::value_ptr(nm));
  const Vec3 base = linear(d.material.color);
  // Alpha is coverage, not light, so it is passed on without the squaring.
  glUniform4f(u.color, base.x, base.y, base.z, d.alpha);
  const Vec3 em = linear(d.material.emissive);
  glUniform3fv(u.emissive, 1, glm::value_ptr(em));
  glUniform1f(u.roughness, surf.roughness);
  glUniform1f(u.metallic, surf.metallic);
  if (u.sway >= 0) glUniform1f(u.sway, d.material.sway);
  if (textured == 1) glUniform1f(u.tile, texture_tile_metres(d.material.texture));
  draw_gpu_mesh(*d.mesh, stats);
}

}  // namespace eng
