#include "engine/render/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "engine/core/game.h"
#include "engine/fx/effects.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/paths/data_root.h"
#include "engine/physics/physics.h"
#include "engine/render/draw_list.h"
#include "engine/render/fx_draw.h"
#include "engine/render/gl_util.h"
#include "engine/render/gpu_mesh.h"
#include "engine/render/held_world.h"
#include "engine/render/line_pass.h"
#include "engine/render/lit_pass.h"
#include "engine/render/plain_pass.h"
#include "engine/render/shadow.h"
#include "engine/render/sky.h"
#include "engine/render/still_frame.h"
#include "engine/render/texture_cache.h"
#include "engine/render/ui_pass.h"

namespace eng {
namespace {

double ms_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

// The frame's passes in order: the 2D layer's batch first (it may hide the whole window),
// then the sun's shadow map, the 3D world (or the still layer's copy and the rectangle
// around what moves), and the 2D layer over it. Each pass sets the GL state it needs.
struct Renderer::Impl {
  RenderConfig config;
  QualityBudget budget = quality_budget(Quality::Medium);
  MeshCache meshes;
  TextureCache textures;
  DrawList list;
  PlainPass plain;
  LitPass lit;
  LinePass lines;
  UiPass ui;
  Sky sky;
  ShadowMap shadow;
  bool shadows = false;
  std::optional<Frustum> shadow_box;  // what the shadow map covers this frame
  FxDrawer fx;
  StillFrame still;
  HeldWorld held;
  bool srgb_framebuffer = false;
  const FontAtlas* font = nullptr;
  UiBatch batch;
  RenderStats stats;
  int draws_since_purge = 0;

  bool init(std::string& error);
  bool init_lit(std::string& error);
  void release();
  // Buffers of meshes whose scene is gone; a second of frames between sweeps.
  void purge();
  void build_ui_batch(Game& game, int width, int height, const UiState& ui_state);
  void draw_plain(Game& game, int width, int height);
  void draw_lit(Game& game, Scene& scene, int width, int height);
  // The world's view as draw_lit sees it.
  Mat4 world_view_proj(const CameraView& cv, int width, int height) const;
  // The held picture's view of this frame; nullopt when it may not be held (a celebration
  // flies in real time).
  std::optional<HeldView> held_view(Game& game, Scene& scene, int width, int height) const;
  // still_only: only what the still layer holds casts.
  void shadow_pass(Vec3 eye, Vec3 forward, Vec3 to_light, bool still_only = false);
  // Marks the draws that reach into this frame's shadow map.
  void mark_shadowed();
  // The world after the shadow pass into the window (or the still layer, still_only):
  // opaque draws, the sky, the effects and the see-through draws; still_only leaves out
  // what moved.
  struct WorldView {
    Mat4 view_proj;
    Vec3 eye, forward, up;
    const SceneLight* light;
    SkyLook look;
    Vec2 fog;
    float now;
    // The open sky's clouds drift a thousandth of their pattern in this step of game time
    // (under a pixel where the camera looks): moved in steps, a picture that stands still
    // otherwise can be kept in the still layer between them.
    static constexpr float kCloudStep = 0.25f;
    float sky_time() const { return std::floor(now / kCloudStep) * kCloudStep; }
  };
  void draw_world(Scene& scene, const WorldView& v, const FxField* field, int width, int height,
                  bool still_only);
  // The still layer's copy into the window, then the rectangle around what moved drawn again.
  void draw_from_still(Scene& scene, const WorldView& v, const PixelRect& redraw, int width, int height);
};

bool Renderer::Impl::init(std::string& error) {
  if (!plain.init(error) || !lines.init(error) || !ui.init(error)) return false;
  meshes.init(!config.legacy);
  std::vector<std::filesystem::path> sprite_dirs;
  for (const auto& folder : current_data_path().folders) sprite_dirs.push_back(folder / "sprites");
  textures.init(std::move(sprite_dirs), config.legacy ? 1.f : budget.anisotropy);
  font = textures.refresh_font();
  return true;
}

bool Renderer::Impl::init_lit(std::string& error) {
  // Whether the window's framebuffer stores sRGB (then GL encodes and blends in linear
  // light); otherwise the shaders encode themselves, with the same curve.
  GLint encoding = GL_LINEAR;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, default_color_attachment(),
                                        GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
  while (glGetError() != GL_NO_ERROR) {
  }
  srgb_framebuffer = encoding == GL_SRGB;
  shadows = budget.shadow_size > 0;
  if (!lit.init(config.quality, shadows, !srgb_framebuffer, error)) return false;
  if (!sky.init(error, !srgb_framebuffer) || !fx.init(error, !srgb_framebuffer)) return false;
  if (shadows && !shadow.init(budget.shadow_size, error)) return false;
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  still.configure(samples == 0, srgb_framebuffer);
  held.configure(samples == 0, srgb_framebuffer);
  return true;
}

void Renderer::Impl::release() {
  meshes.release();
  textures.release();
  plain.release();
  lit.release();
  lines.release();
  ui.release();
  sky.release();
  shadow.release();
  fx.release();
  still.release();
  held.release();
}

void Renderer::Impl::purge() {
  if (++draws_since_purge < 60) return;
  draws_since_purge = 0;
  textures.purge();
  meshes.purge();
}

void Renderer::Impl::build_ui_batch(Game& game, int width, int height, const UiState& ui_state) {
  font = textures.refresh_font();
  const auto prep = std::chrono::steady_clock::now();
  batch.clear();
  build_ui(game, UiViewport{static_cast<float>(width), static_cast<float>(height)}, ui_state, font,
           game.clock().real_time(), batch);
  stats.prepare_ms += ms_since(prep);
}

void Renderer::Impl::draw_plain(Game& game, int width, int height) {
  const SceneLight* light = game.has_scene() ? game.scene().find_first<SceneLight>() : nullptr;
  const Color sky_color = light ? light->sky : SceneLight{}.sky;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glClearColor(sky_color.r, sky_color.g, sky_color.b, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!game.has_scene()) return;
  Scene& scene = game.scene();
  const CameraView cv = camera_view(scene_camera(scene));
  const Mat4 view_proj = view_projection(cv, width, height, cv.far_clip);
  const auto prep = std::chrono::steady_clock::now();
  list.collect(scene, meshes, cv.eye, view_proj, {.distance_detail = false, .blob_shadows = true}, stats);
  stats.prepare_ms += ms_since(prep);
  plain.draw(list, view_proj, cv.eye, light, textures, stats);
  lines.draw(scene, view_proj);
}

Mat4 Renderer::Impl::world_view_proj(const CameraView& cv, int width, int height) const {
  return view_projection(cv, width, height, std::min(cv.far_clip, budget.draw_distance));
}

std::optional<HeldView> Renderer::Impl::held_view(Game& game, Scene& scene, int width, int height) const {
  if (const FxField* field = scene.find_first<FxField>(); field && field->particles.celebrating() > 0)
    return std::nullopt;
  return HeldView{.width = width,
                  .height = height,
                  .scene = game.scenes_loaded(),
                  .view_proj = world_view_proj(camera_view(scene_camera(scene)), width, height)};
}

void Renderer::Impl::shadow_pass(Vec3 eye, Vec3 forward, Vec3 to_light, bool still_only) {
  const float radius = shadow_radius(config.quality);
  Vec3 ahead(forward.x, 0, forward.z);
  ahead = glm::length(ahead) > 1e-4f ? glm::normalize(ahead) : Vec3(0, 0, 1);
  const Vec3 center = Vec3(eye.x, 0, eye.z) + ahead * (radius * 0.6f);
  shadow.begin(shadow_matrix(center, radius, to_light, shadow.size()));
  shadow_box.emplace(shadow.matrix());
  for (const MeshDraw& d : list.opaque) {
    if (!d.casts_shadow || (still_only && !d.still)) continue;
    const Vec3 c(d.model * glm::vec4(d.mesh->center, 1));
    const float scale = std::max(
        {glm::length(Vec3(d.model[0])), glm::length(Vec3(d.model[1])), glm::length(Vec3(d.model[2]))});
    const Vec3 gap = c - center;
    // Casters beyond the cascade (sideways; height does not matter under a high sun).
    if (std::sqrt(gap.x * gap.x + gap.z * gap.z) > radius * 1.45f + d.mesh->radius * scale) continue;
    if (d.slab) continue;
    shadow.cast(d.model, d.mesh->vao, d.mesh->count);
    ++stats.shadow_casters;
    stats.shadow_triangles += d.mesh->count / 3;
  }
}

void Renderer::Impl::mark_shadowed() {
  for (std::vector<MeshDraw>* draws : {&list.opaque, &list.clear})
    for (MeshDraw& d : *draws)
      // The shader looks the shadow up 0.3 m off the surface: bounds that far outside the
      // shadow map's box are lit throughout.
      d.shadowed = shadow_box && !shadow_box->outside({d.bounds.center, d.bounds.radius + 0.5f});
}

void Renderer::Impl::draw_lit(Game& game, Scene& scene, int width, int height) {
  const auto prep = std::chrono::steady_clock::now();
  static const SceneLight fallback;
  const SceneLight* lp = scene.find_first<SceneLight>();
  const SceneLight& l = lp ? *lp : fallback;
  const CameraView cv = camera_view(scene_camera(scene));
  const float far_clip = std::min(cv.far_clip, budget.draw_distance);
  const Mat4 view_proj = world_view_proj(cv, width, height);
  const Vec3 to_light = -glm::normalize(glm::length(l.direction) > 0 ? l.direction : Vec3(0, -1, 0));
  SkyLook look;
  look.horizon = linear(l.fog_color);
  // Overhead the open sky deepens towards blue; a studio keeps its backdrop colour.
  look.zenith = linear(l.sky) * (l.studio ? Vec3(1) : Vec3(0.45f, 0.51f, 0.6f));
  look.ground = look.horizon * 0.7f;
  look.to_light = to_light;
  look.sun_color = linear(l.color) * 1.15f;
  look.studio = l.studio;
  const Vec2 fog(std::min(l.fog_start, far_clip * 0.5f), std::min(l.fog_end, far_clip * 0.97f));
  // Kept a little beyond the view when the sun casts shadows: a building just off screen
  // still shades the road in view.
  list.collect(scene, meshes, cv.eye, view_proj,
               {.distance_detail = true,
                .detail_scale = budget.detail_scale,
                .detail_shadows = budget.detail_shadows,
                .blob_shadows = !shadows,
                .margin = shadows ? 30.f : 0.f},
               stats);
  const FxField* field = scene.find_first<FxField>();
  const auto fx_prep = std::chrono::steady_clock::now();
  if (field) {
    fx.prepare(*field, cv.eye);
    stats.particles = field->particles.alive_count();
  }
  stats.fx_prepare_ms = ms_since(fx_prep);
  stats.prepare_ms += ms_since(prep);

  const auto finish = [this] {
    if (config.time_passes) glFinish();
  };
  const WorldView wv{view_proj, cv.eye, cv.forward, cv.up, &l, look, fog, game.clock().time()};
  // The still layer while nothing but the draws themselves can change the picture: effects
  // in the air or on the ground and debug lines change it by themselves (each step of the
  // clouds is a new view).
  const auto* world = scene.find_system<PhysicsWorld>();
  const bool no_effects = !field || (field->particles.alive_count() == 0 && field->marks.count() == 0);
  const bool keep_still =
      config.still_layer && still.capable() && no_effects && !(world && !world->debug_lines().empty());
  PixelRect redraw;
  StillFrame::Use use = StillFrame::Use::None;
  if (keep_still) {
    Hash64 view;
    // The view itself (view_proj, and the eye within it) is compared by the layer, to
    // within the ulps a camera following a parked car wobbles by.
    view.add(width), view.add(height), view.add(fog);
    view.add(look.zenith), view.add(look.horizon), view.add(look.ground), view.add(look.to_light);
    view.add(look.sun_color), view.add(look.studio), view.add(l.fill_direction), view.add(l.fill_color);
    view.add(l.ambient);
    // Under the open sky the clouds step; where leaves and flags sway (above low quality)
    // the wind moves the picture every frame.
    if (!look.studio) view.add(config.quality == Quality::Low ? wv.sky_time() : wv.now);
    // The shadow map's look-up point lies 0.3 m off the surface, and its filter reaches
    // about two texels around it.
    const float texel =
        2 * shadow_radius(config.quality) / static_cast<float>(std::max(budget.shadow_size, 1));
    use =
        still.plan(view.value(), list, view_proj, to_light, shadows, 0.3f + 3 * texel, width, height, redraw);
  } else {
    still.reset();
  }

  auto t = std::chrono::steady_clock::now();
  shadow_box.reset();
  if (use == StillFrame::Use::Build) {
    // The layer holds what stands still, shaded under the shadows of what stands still; the
    // shadows of what moves fall inside the rectangle drawn again each frame.
    if (shadows) shadow_pass(cv.eye, cv.forward, to_light, true);
    mark_shadowed();
    draw_world(scene, wv, nullptr, width, height, true);
    still.mark_built();
    shadow_box.reset();
    stats.shadow_casters = stats.shadow_triangles = 0;
  }
  if (shadows) shadow_pass(cv.eye, cv.forward, to_light);
  mark_shadowed();
  finish();
  stats.shadow_ms = ms_since(t);
  t = std::chrono::steady_clock::now();
  if (use == StillFrame::Use::None) {
    draw_world(scene, wv, field, width, height, false);
  } else {
    stats.still_layer_built = use == StillFrame::Use::Build;
    draw_from_still(scene, wv, redraw, width, height);
  }
  finish();
  stats.world_ms = ms_since(t);
}

void Renderer::Impl::draw_from_still(Scene& scene, const WorldView& v, const PixelRect& redraw, int width,
                                     int height) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, still.framebuffer());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Between sRGB buffers the copy decodes and encodes again, which gives back the same bytes.
  if (srgb_framebuffer) set_srgb_writes(true);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (srgb_framebuffer) set_srgb_writes(false);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  stats.from_still_layer = true;
  stats.redrawn_share = static_cast<float>(redraw.area()) / static_cast<float>(width * height);
  if (redraw.area() == 0) return;
  glEnable(GL_SCISSOR_TEST);
  glScissor(redraw.x, redraw.y, redraw.w, redraw.h);
  draw_world(scene, v, nullptr, width, height, false);
  glDisable(GL_SCISSOR_TEST);
}

void Renderer::Impl::draw_world(Scene& scene, const WorldView& v, const FxField* field, int width, int height,
                                bool still_only) {
  const SceneLight& l = *v.light;
  glBindFramebuffer(GL_FRAMEBUFFER, still_only ? still.framebuffer() : 0);
  glViewport(0, 0, width, height);
  if (srgb_framebuffer) set_srgb_writes(true);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // With shadows the world is drawn under the casters' depth offset, as it always has been
  // (the still layer's depth buffer matches the window's for the same reason); stated here
  // rather than left over from the shadow pass.
  if (shadows) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(ShadowMap::kOffsetFactor, ShadowMap::kOffsetUnits);
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  glFrontFace(GL_CW);
  lit.set_wind_time(v.now);
  lit.begin(v.view_proj, v.eye, l, v.look, v.fog, shadows ? &shadow : nullptr);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  for (const MeshDraw& d : list.opaque)
    if (!still_only || d.still) lit.draw(d, textures, stats);
  sky.draw(glm::inverse(v.view_proj), v.eye, v.look, v.sky_time());
  FxView fv;
  fv.view_proj = v.view_proj;
  fv.eye = v.eye;
  // Billboards face the camera: its right and up in the world (the view is mirrored in x,
  // which a billboard does not care about).
  fv.cam_right = glm::normalize(glm::cross(v.up, v.forward));
  fv.cam_up = glm::normalize(glm::cross(v.forward, fv.cam_right));
  fv.light = v.look.sun_color;
  fv.ambient = linear(l.ambient) * 1.1f;
  fv.fog = v.fog;
  fv.sky = v.look;
  fv.now = v.now;
  if (field) fx.draw_marks(*field, fv);
  if (!list.clear.empty()) {
    lit.forget_program();  // the sky and the marks used programs of their own
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const MeshDraw& d : list.clear)
      if (!still_only || d.still) lit.draw(d, textures, stats);
    glDepthMask(GL_TRUE);
  }
  glFrontFace(GL_CCW);
  if (field) fx.draw_particles(fv);
  lines.draw(scene, v.view_proj);
  if (srgb_framebuffer) set_srgb_writes(false);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() { impl_->release(); }

std::unique_ptr<Renderer> Renderer::create(std::string& error, const RenderConfig& config) {
  std::unique_ptr<Renderer> r(new Renderer());
  r->impl_->config = config;
  r->impl_->budget = quality_budget(config.quality);
  if (!r->impl_->init(error)) return nullptr;
  if (!config.legacy && !r->impl_->init_lit(error)) return nullptr;
  return r;
}

void Renderer::draw(Game& game, int width, int height, const UiState& ui, bool hold_world) {
  const auto start = std::chrono::steady_clock::now();
  Impl& m = *impl_;
  m.stats = {};
  m.purge();
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (m.config.legacy) {
    m.draw_plain(game, width, height);
    m.build_ui_batch(game, width, height, ui);
    m.ui.draw(m.batch, width, height, m.textures, m.stats);
  } else {
    m.build_ui_batch(game, width, height, ui);
    // A 2D layer that paints every pixel (the splash's backdrop) leaves no 3D to see.
    const bool hidden = covers_window(m.batch, static_cast<float>(width), static_cast<float>(height),
                                      [&m](const std::string& t) { return m.textures.sprite_opaque(t); });
    if (game.has_scene() && !hidden) {
      m.lit.link_reflecting(true);  // the world is seen: every shader it may need is linked
      const std::optional<HeldView> view =
          hold_world && m.held.capable() ? m.held_view(game, game.scene(), width, height) : std::nullopt;
      if (view && m.held.holds(*view)) {
        m.held.copy_to_window();
        m.stats.from_held_world = true;
      } else {
        m.draw_lit(game, game.scene(), width, height);
        if (view)
          m.held.keep(*view);
        else
          m.held.forget();
      }
    } else {
      m.held.forget();
      // Behind the splash, the reflecting shaders are linked one a frame.
      m.lit.link_reflecting(false);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glViewport(0, 0, width, height);
      glClearColor(0, 0, 0, 1);
      glDepthMask(GL_TRUE);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    const auto ui_start = std::chrono::steady_clock::now();
    m.ui.draw(m.batch, width, height, m.textures, m.stats);
    if (m.config.time_passes) glFinish();
    m.stats.ui_ms = ms_since(ui_start);
  }
  glBindVertexArray(0);
  m.stats.cached_meshes = m.meshes.size();
  m.stats.cpu_ms = ms_since(start);
}

Pixels Renderer::read_pixels(int width, int height) const {
  Pixels p{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
  // GL's rows start at the bottom; pictures start at the top.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height / 2; ++y)
    std::swap_ranges(p.rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                     p.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                     p.rgba.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
  for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;  // the frame is opaque
  return p;
}

const RenderStats& Renderer::stats() const { return impl_->stats; }

}  // namespace eng
