#pragma once
// The lit world's meshes: a program per variant of what a draw needs (its picture, whether
// it may lie in the sun's shadow, the studio's second light, fog), each linked up front for
// the quality level, and the frame's view, light and fog handed to a variant when it is
// first used in the frame. Needs a current GL context.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/fx/quality.h"
#include "engine/render/env_map.h"
#include "engine/render/gl.h"
#include "engine/render/sky.h"

namespace eng {

class SceneLight;
class ShadowMap;
class TextureCache;
struct MeshDraw;
struct RenderStats;

// Picked colours to linear light with the shaders' gamma of 2.
inline Vec3 linear(Color c) { return {c.r * c.r, c.g * c.g, c.b * c.b}; }

// Which lit program a draw needs: its picture (0 none, 1 a procedural texture mapped from
// the world, 2 a model's picture by its uvs), whether it may lie in the sun's shadow,
// whether the studio's second light is on, whether some of it may lie in the fog and
// whether it reflects the sky's environment map (shiny model materials at medium and high).
struct LitKey {
  int textured = 0;
  bool shadowed = false;
  bool fill = false;
  bool fogged = true;
  bool env = false;
  int index() const {
    return textured + 3 * (shadowed ? 1 : 0) + 6 * (fill ? 1 : 0) + 12 * (fogged ? 1 : 0) +
           24 * (env ? 1 : 0);
  }
};
inline constexpr int kLitVariants = 48;

// Whether quality q draws reflections at all: low stays as cheap as the plain lit model.
bool quality_reflects(Quality q);
// Whether a material of that roughness and metalness shows the sky's reflection: polished
// paint, glass, chrome and lamps; matte and rough surfaces gain too little from it to pay
// for the look-up.
bool material_reflects(float roughness, float metallic);

// The #define lines of a variant's shaders (lit.vert, lit.frag) at quality q; encode_srgb:
// the shader writes sRGB itself (see srgb_define).
std::string lit_defines(LitKey key, Quality q, bool encode_srgb);

class LitPass {
 public:
  // Links every variant the quality can use (shadowed ones only with shadows), so a driver
  // that cannot run one says so before the first frame. The reflecting ones wait for
  // link_reflecting, so a start at medium shows its splash as soon as one at low.
  bool init(Quality quality, bool shadows, bool encode_srgb, std::string& error);
  // Links the reflecting variants still waiting: all of them (before the first frame that
  // shows the world), or one (a frame behind the splash). One that fails to link turns
  // reflections off and says why on standard error; the draws go on without them.
  void link_reflecting(bool all);
  void release();
  // Takes the frame's view, light, sky and fog for the variants; shadow: the sun's map of
  // this frame, bound to unit 1 (nullptr without shadows).
  void begin(const Mat4& view_proj, Vec3 eye, const SceneLight& light, const SkyLook& sky, Vec2 fog,
             const ShadowMap* shadow);
  // Draws one mesh with the variant its material and place need.
  void draw(const MeshDraw& d, TextureCache& textures, RenderStats& stats);
  // Seconds of the wind's clock for this frame's swaying leaves and flags (before begin).
  void set_wind_time(float seconds) { wind_time_ = seconds; }
  // Another program was used since the last draw: the next draw binds its own again.
  void forget_program() { current_ = nullptr; }

 private:
  struct Uniforms {
    GLint model, view_proj, normal_mat, shadow_mat, color, emissive, light_color, fill_dir, fill_color,
        hemi_sky, hemi_ground, fog, eye, tile, tex, roughness, metallic, shadow, shadow_texel, env, sway,
        wind_time;
  };
  struct Program {
    GLuint prog = 0;
    Uniforms u{};
    int frame = -1;  // the frame whose per-frame uniforms it holds
  };
  bool link_variant(LitKey key, std::string& error);
  void use(LitKey key);

  Quality quality_ = Quality::Medium;
  bool encode_srgb_ = false;
  Program programs_[kLitVariants];
  EnvMap env_;                       // made at medium and high only
  std::vector<LitKey> env_pending_;  // reflecting variants still to link, the next last
  Program* current_ = nullptr;
  int frame_ = 0;
  float wind_time_ = 0;
  // What begin was given, for the variants first used later in the frame.
  struct {
    Mat4 view_proj{1};
    Vec3 eye{0};
    const SceneLight* light = nullptr;  // the scene's, for this frame only
    SkyLook look;
    Vec2 fog{0};
    const ShadowMap* shadow = nullptr;
  } frame_state_;
};

}  // namespace eng
