#include "engine/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <optional>
#include <unordered_map>

#include "engine/core/game.h"
#include "engine/fx/effects.h"
#include "engine/gfx/blob_shadow.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/paths/data_root.h"
#include "engine/physics/physics.h"
#include "engine/render/anim_look.h"
#include "engine/render/draw_order.h"
#include "engine/render/fx_draw.h"
#include "engine/render/gl_util.h"
#include "engine/render/model_draw.h"
#include "engine/render/shadow.h"
#include "engine/render/shapes.h"
#include "engine/render/sky.h"
#include "engine/render/still_layer.h"
#include "engine/ui/font.h"

namespace eng {
namespace {

const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec3 a_tint;
uniform mat4 u_model;
uniform mat4 u_view_proj;
uniform mat3 u_normal_mat;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec3 v_tint;
void main() {
  vec4 w = u_model * vec4(a_pos, 1.0);
  v_world = w.xyz;
  v_normal = u_normal_mat * a_normal;
  v_uv = a_uv;
  v_tint = a_tint;
  gl_Position = u_view_proj * w;
})";

// Procedural textures (u_textured 1) are mapped from the world position along the surface's
// main axis, so roads, ground and ramps tile at a fixed size in metres without texture
// coordinates; a model's own picture (u_textured 2) follows its uvs.
const char* kMeshFs = R"(#version 330 core
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec3 v_tint;
uniform vec4 u_color;
uniform vec3 u_emissive;
uniform vec3 u_to_light;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform vec3 u_fog_color;
uniform vec2 u_fog;
uniform vec3 u_eye;
uniform int u_textured;
uniform float u_tile;
uniform sampler2D u_tex;
out vec4 o_color;
void main() {
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
  vec4 base = u_color * vec4(v_tint, 1.0);
  if (u_textured == 2) {
    base *= texture(u_tex, v_uv);
  } else if (u_textured != 0) {
    vec3 an = abs(n);
    vec2 uv = (an.y >= an.x && an.y >= an.z) ? v_world.xz : (an.x >= an.z ? v_world.zy : v_world.xy);
    base.rgb *= texture(u_tex, uv / u_tile).rgb;
  }
  float diffuse = max(dot(n, u_to_light), 0.0);
  vec3 c = base.rgb * (u_ambient + u_light_color * diffuse) + u_emissive;
  float f = clamp((length(v_world - u_eye) - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0);
  o_color = vec4(mix(c, u_fog_color, f), base.a);
})";

// The lit world: linear light from the sun (GGX specular, PCF-filtered shadow map), a
// second studio light, hemisphere ambient and emissive; fogged towards the sky colour of
// the view direction; tone mapped (a filmic curve) and written as sRGB.
const char* kLitVs = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec3 a_tint;
uniform mat4 u_model;
uniform mat4 u_view_proj;
uniform mat3 u_normal_mat;
uniform mat4 u_shadow_mat;
out vec3 v_world;
out vec3 v_normal;
out vec4 v_shadow;
out vec2 v_uv;
out vec3 v_tint;
void main() {
  v_uv = a_uv;
  v_tint = a_tint * a_tint;  // picked colours to linear, as u_color is
  vec4 w = u_model * vec4(a_pos, 1.0);
  v_world = w.xyz;
  v_normal = u_normal_mat * a_normal;
  // Looked up off the surface along its normal, by about three shadow texels (0.09 m at
  // medium): less left the models' curved panels mottled with self-shadowing.
  v_shadow = u_shadow_mat * vec4(w.xyz + normalize(v_normal) * 0.3, 1.0);
  gl_Position = u_view_proj * w;
})";

// Each lit draw runs a program built for what it needs (TEXTURED, SHADOW_TAPS and FILL are
// defined per variant): the software rasteriser evaluates both sides of a branch for every
// pixel, so a switch held in a uniform costs as much as the feature it turns off.
const char* kLitFsHead = R"(
in vec3 v_world;
in vec3 v_normal;
in vec4 v_shadow;
in vec2 v_uv;
in vec3 v_tint;
uniform vec4 u_color;
uniform vec3 u_emissive;
uniform vec3 u_light_color;
uniform vec3 u_fill_dir;
uniform vec3 u_fill_color;
uniform vec3 u_hemi_sky;
uniform vec3 u_hemi_ground;
uniform vec2 u_fog;
uniform vec3 u_eye;
uniform float u_tile;
uniform sampler2D u_tex;
uniform float u_roughness;
uniform float u_metallic;
uniform sampler2DShadow u_shadow;
uniform float u_shadow_texel;
uniform int u_encode;
out vec4 o_color;
)";

const char* kLitFsMain = R"(
const float PI = 3.14159265;
float shadow_at() {
#if SHADOW_TAPS == 0
  return 1.0;
#else
  vec3 p = v_shadow.xyz / v_shadow.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  // Each tap is a 2x2 hardware comparison, bilinearly weighted: soft edges from few taps.
#if SHADOW_TAPS == 1
  float sum = texture(u_shadow, p);
#else
  float sum = 0.0;
  for (int i = 0; i < 4; ++i) {
    vec2 o = vec2((i & 1) == 0 ? -0.7 : 0.7, (i & 2) == 0 ? -0.7 : 0.7) * u_shadow_texel;
    sum += texture(u_shadow, vec3(p.xy + o, p.z));
  }
  sum *= 0.25;
#endif
  // Fades out towards the edge of the map instead of ending on a line.
  vec2 e = abs(p.xy - 0.5) * 2.0;
  return mix(sum, 1.0, smoothstep(0.8, 1.0, max(e.x, e.y)));
#endif
}
vec3 brdf(vec3 n, vec3 v, vec3 l, vec3 base, float rough, float metal) {
  float nl = max(dot(n, l), 0.0);
  if (nl <= 0.0) return vec3(0.0);
  vec3 h = normalize(l + v);
  float nv = max(dot(n, v), 0.001), nh = max(dot(n, h), 0.0), vh = max(dot(v, h), 0.0);
  float a = rough * rough, a2 = a * a;
  float d = nh * nh * (a2 - 1.0) + 1.0;
  float D = a2 / (PI * d * d);
  float k = (rough + 1.0) * (rough + 1.0) / 8.0;
  float G = nl / (nl * (1.0 - k) + k) * nv / (nv * (1.0 - k) + k);
  vec3 F0 = mix(vec3(0.04), base, metal);
  float m = 1.0 - vh, m2 = m * m;
  vec3 F = F0 + (1.0 - F0) * (m2 * m2 * m);
  vec3 specular = D * G * F / (4.0 * nl * nv + 0.001);
  vec3 kd = (1.0 - F) * (1.0 - metal);
  // Light colours are given as what a white matte surface shows, hence diffuse without 1/PI.
  return (kd * base + specular * PI) * nl;
}
void main() {
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
  vec4 base = u_color * vec4(v_tint, 1.0);  // linear already
#if TEXTURED == 2
  // A model's own picture, by its uvs; picked colours, so squared to linear as u_color is.
  vec4 t = texture(u_tex, v_uv);
  base *= vec4(t.rgb * t.rgb, t.a);
#elif TEXTURED == 1
  vec3 an = abs(n);
  vec2 uv = (an.y >= an.x && an.y >= an.z) ? v_world.xz : (an.x >= an.z ? v_world.zy : v_world.xy);
  vec3 t = texture(u_tex, uv / u_tile).rgb;
  base.rgb *= t * t;
#endif
  vec3 to_eye = u_eye - v_world;
  float dist = length(to_eye);
  vec3 v = to_eye / max(dist, 0.001);
  vec3 c = brdf(n, v, u_to_light, base.rgb, u_roughness, u_metallic) * u_light_color * shadow_at();
#if FILL
  c += brdf(n, v, -u_fill_dir, base.rgb, u_roughness, u_metallic) * u_fill_color;
#endif
  c += base.rgb * (1.0 - u_metallic * 0.6) * mix(u_hemi_ground, u_hemi_sky, n.y * 0.5 + 0.5);
  c += u_emissive;
  float f = clamp((dist - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0);
#if FOG
  if (f > 0.0) c = mix(c, sky_color(-v), f * f * (3.0 - 2.0 * f));
#endif
  c *= 1.05;
  c = clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
  if (u_encode != 0) c = sqrt(c);
  o_color = vec4(c, base.a);
})";

const char* kLineVs = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_color;
uniform mat4 u_view_proj;
out vec4 v_color;
void main() { v_color = a_color; gl_Position = u_view_proj * vec4(a_pos, 1.0); })";

const char* kLineFs = R"(#version 330 core
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; })";

const char* kUiVs = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec3 a_shine;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_shine;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_shine = a_shine;
  gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
})";

// The shine is a slanted white band crossing the widget, cut to the sprite's shape.
const char* kUiFs = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
in vec3 v_shine;
uniform sampler2D u_tex;
out vec4 o_color;
void main() {
  vec4 t = texture(u_tex, v_uv);
  if (v_shine.x > -1.0) {
    float d = abs(v_shine.y + 0.35 * v_shine.z - v_shine.x);
    float k = 1.0 - smoothstep(0.0, 0.12, d);
    o_color = vec4(1.0, 1.0, 1.0, 0.6 * k * t.a * v_color.a);
  } else {
    o_color = v_color * t;
  }
})";

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  Vec3 center{0, 0, 0};           // bounding box centre and half size, bounding sphere radius, in the
  Vec3 half{0, 0, 0};             // mesh's own space, for leaving out unseen meshes and shadow casters
  float radius = -1;              // < 0: never left out
  Vec3 lo{0, 0, 0}, hi{0, 0, 0};  // local bounds, for culling and the draw order
  float ring = -1;                // how far any vertex lies from the upright line through center
  // Which upload this is, new for each: a mesh freed and another uploaded in its place may
  // sit at the same address (and the GL may hand out the same buffer names again).
  std::uint64_t serial = 0;
  void release() {
    if (ibo) glDeleteBuffers(1, &ibo);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (vao) glDeleteVertexArrays(1, &vao);
    *this = {};
  }
};

// Meshes given without normals are drawn flat-shaded: buildings and ramps share corner
// vertices between faces that must not be smoothed together.
MeshData flat_shaded(const MeshData& in) {
  MeshData out;
  for (std::size_t i = 0; i + 2 < in.indices.size(); i += 3) {
    const unsigned a = in.indices[i], b = in.indices[i + 1], c = in.indices[i + 2];
    if (a >= in.vertices.size() || b >= in.vertices.size() || c >= in.vertices.size()) continue;
    const Vec3 pa = in.vertices[a], pb = in.vertices[b], pc = in.vertices[c];
    Vec3 n = glm::cross(pb - pa, pc - pa);
    n = glm::length(n) > 1e-12f ? glm::normalize(n) : Vec3(0, 1, 0);
    for (Vec3 p : {pa, pb, pc}) {
      out.indices.push_back(static_cast<unsigned>(out.vertices.size()));
      out.vertices.push_back(p);
      out.normals.push_back(n);
    }
  }
  return out;
}

// Crease angle of meshes without normals in the lit renderer: road curves (a few degrees a
// segment) shade smooth, box corners (90 degrees) stay sharp.
constexpr float kCreaseDeg = 40;

GpuMesh upload(const MeshData& given, bool smooth) {
  static std::uint64_t uploads = 0;
  const bool has_normals = given.normals.size() == given.vertices.size() && !given.normals.empty();
  const MeshData flat =
      has_normals ? MeshData{} : (smooth ? crease_shaded(given, kCreaseDeg) : flat_shaded(given));
  const MeshData& m = has_normals ? given : flat;
  const bool has_uvs = has_normals && given.uvs.size() == given.vertices.size();
  const bool has_colors = has_normals && given.colors.size() == given.vertices.size();
  constexpr int kFloats = 11;  // position, normal, uv, tint
  std::vector<float> data;
  data.reserve(m.vertices.size() * kFloats);
  for (std::size_t i = 0; i < m.vertices.size(); ++i) {
    data.insert(data.end(), {m.vertices[i].x, m.vertices[i].y, m.vertices[i].z});
    data.insert(data.end(), {m.normals[i].x, m.normals[i].y, m.normals[i].z});
    const Vec2 uv = has_uvs ? m.uvs[i] : Vec2(0);
    data.insert(data.end(), {uv.x, uv.y});
    const Vec3 tint = has_colors ? m.colors[i] : Vec3(1);
    data.insert(data.end(), {tint.x, tint.y, tint.z});
  }
  GpuMesh g;
  g.serial = ++uploads;
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
               GL_STATIC_DRAW);
  constexpr GLsizei stride = kFloats * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
  glGenBuffers(1, &g.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(unsigned)),
               m.indices.data(), GL_STATIC_DRAW);
  g.count = static_cast<GLsizei>(m.indices.size());
  if (!m.vertices.empty()) g.lo = g.hi = m.vertices.front();
  for (const Vec3& v : m.vertices) g.lo = glm::min(g.lo, v), g.hi = glm::max(g.hi, v);
  glBindVertexArray(0);
  if (!m.vertices.empty()) {
    Vec3 lo = m.vertices[0], hi = m.vertices[0];
    for (const Vec3& v : m.vertices) lo = glm::min(lo, v), hi = glm::max(hi, v);
    g.center = (lo + hi) * 0.5f;
    g.half = (hi - lo) * 0.5f;
    g.radius = glm::length(hi - lo) * 0.5f;
    float ring2 = 0;
    for (const Vec3& v : m.vertices)
      ring2 =
          std::max(ring2, (v.x - g.center.x) * (v.x - g.center.x) + (v.z - g.center.z) * (v.z - g.center.z));
    g.ring = std::sqrt(ring2);
  }
  return g;
}

GLuint make_gl_texture(const Pixels& p, bool repeat) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.width, p.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return t;
}

Vec3 rgb(Color c) { return {c.r, c.g, c.b}; }

struct MeshDraw {
  const GpuMesh* mesh;
  Mat4 model;
  Material material;
  float alpha;
  float depth;  // squared distance from the eye, for sorting see-through draws
  bool casts_shadow = false;
  float near = 0;  // distance from the eye to the nearest point of its bounds
  Bounds bounds;   // in the world
  // A wide flat slab (the ground, a road ribbon, a pavement): everything else stands on
  // it, so it is drawn after the rest and shades only the pixels they left uncovered.
  bool slab = false;
  float top = 0;                 // the slab's highest point
  bool shadowed = false;         // it reaches into the sun's shadow map
  const void* source = nullptr;  // the component it comes from, the same from frame to frame
  bool still = false;            // drawn the same as last frame (see StillLayer)
};

// The half extents in the world of a mesh's local bounding box under model.
Vec3 world_half(const Mat4& model, const GpuMesh& mesh) {
  return glm::abs(Vec3(model[0])) * mesh.half.x + glm::abs(Vec3(model[1])) * mesh.half.y +
         glm::abs(Vec3(model[2])) * mesh.half.z;
}

// Wide flat slabs (the ground, road ribbons) cast no shadow but onto themselves.
bool flat_slab(Vec3 half) { return half.y < 0.6f && std::max(half.x, half.z) > 20.f; }

// Picked colours to linear light with the shaders' gamma of 2.
Vec3 linear(Color c) { return {c.r * c.r, c.g * c.g, c.b * c.b}; }

// How rough and metallic a material is. Rough ground and matte paint by default; the
// model files' materials bring their own values.
struct Surface {
  float roughness, metallic;
};
Surface surface_of(const Material& m) {
  const std::string& t = m.texture;
  if (t == "asphalt" || t == "grass" || t == "dirt" || t == "concrete" || t == "sand") return {0.9f, 0};
  return {m.roughness, m.metallic};
}

// Opaque draws front to back, so the depth test rejects what nearer draws hid, and the
// slabs last, highest first (lane paint, then the road, then the ground under it): their
// bounds hold the eye, so by distance they would come first and be shaded under every
// building and car. Equal keys keep their scene order.
void sort_front_to_back(std::vector<MeshDraw>& draws) {
  std::stable_sort(draws.begin(), draws.end(), [](const MeshDraw& a, const MeshDraw& b) {
    if (a.slab != b.slab) return b.slab;
    return a.slab ? a.top > b.top : a.near < b.near;
  });
}

// Which lit program a draw needs: its picture (0 none, 1 a procedural texture mapped from
// the world, 2 a model's picture by its uvs), whether it may lie in the sun's shadow and
// whether the studio's second light is on.
struct LitKey {
  int textured = 0;
  bool shadowed = false;
  bool fill = false;
  bool fogged = true;  // some of it may lie past where the fog starts
  int index() const { return textured + 3 * (shadowed ? 1 : 0) + 6 * (fill ? 1 : 0) + 12 * (fogged ? 1 : 0); }
};
constexpr int kLitVariants = 24;

struct LitUniforms {
  GLint model, view_proj, normal_mat, shadow_mat, color, emissive, light_color, fill_dir, fill_color,
      hemi_sky, hemi_ground, fog, eye, tile, tex, roughness, metallic, shadow, shadow_texel, encode;
};

// Radius in metres of the sun's shadow cascade around the view: wide enough for the car,
// the road ahead and the nearest buildings.
float shadow_radius(Quality q) { return q == Quality::High ? 60.f : 45.f; }

struct LitProgram {
  GLuint prog = 0;
  LitUniforms lu{};
  int frame = -1;  // the frame whose per-frame uniforms it holds
};

}  // namespace

const Camera* scene_camera(const Scene& scene) {
  for (const Camera* c : scene.find_all<Camera>())
    if (c->following) return c;
  return scene.find_first<Camera>();
}

namespace {

struct CameraView {
  Vec3 eye{0, 25, -35};
  Vec3 forward = glm::normalize(Vec3(0, -25, 35));
  Vec3 up{0, 1, 0};
  float fov = 60, near_clip = 0.3f, far_clip = 600;
};

// Where the scene is seen from: the camera's object, or the view it asks for instead (the
// look-back), moved by its shake.
CameraView camera_view(const Camera* cam) {
  CameraView v;
  if (!cam) return v;
  const Transform& t = cam->object().transform();
  v.eye = t.position();
  v.forward = t.forward();
  v.up = t.up();
  if (cam->view_override && glm::length(cam->view_target - cam->view_eye) > 1e-4f) {
    v.eye = cam->view_eye;
    v.forward = glm::normalize(cam->view_target - cam->view_eye);
    v.up = Vec3(0, 1, 0);
  }
  v.eye += cam->view_offset;
  v.fov = cam->fov_deg;
  v.near_clip = cam->near_clip;
  v.far_clip = cam->far_clip;
  return v;
}

}  // namespace

struct Renderer::Impl {
  RenderConfig config;
  QualityBudget budget = quality_budget(Quality::Medium);
  GLuint mesh_prog = 0, line_prog = 0, ui_prog = 0;
  LitProgram lit[kLitVariants];
  LitProgram* lit_current = nullptr;
  int lit_frame = 0;
  // What lit_begin was given, for the variants first used later in the frame.
  struct {
    Mat4 view_proj{1};
    Vec3 eye{0};
    const SceneLight* light = nullptr;  // the scene's, for this frame only
    SkyLook look;
    Vec2 fog{0};
  } lit_state;
  std::optional<Frustum> shadow_box;  // what the shadow map covers this frame
  Sky sky;
  ShadowMap shadow;
  bool shadows = false;
  FxDrawer fx;
  bool srgb_framebuffer = false;
  // The picture of what stands still while the view does (RenderConfig::still_layer).
  struct StillLayer {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
    bool ready = false;          // holds the picture of key
    std::uint64_t key = 0;       // the still part's view and draws
    std::uint64_t last_key = 0;  // the still part of the last frame drawn
    std::uint64_t view_key = 0;  // the view, light and window `seen` belongs to
    struct Seen {
      const GpuMesh* mesh;
      std::uint64_t serial;
      Mat4 model;
      Material material;
      float alpha;
    };
    std::unordered_map<const void*, Seen> seen;  // the last frame's draws, by source
    std::vector<MovingShape> moving;
  } still;
  // The window's framebuffer takes a plain copy of the layer when it is single-sampled (a
  // multisampled one would need a layer of its own samples).
  bool still_capable = false;
  enum class StillUse { None, Build, Use };
  struct {
    GLint model, view_proj, normal_mat, color, emissive, to_light, light_color, ambient, fog_color, fog, eye,
        textured, tile, tex;
  } mu{};
  GLint line_view_proj = -1, ui_screen = -1, ui_tex = -1;
  GpuMesh shapes[4];
  struct Cached {
    std::weak_ptr<const MeshData> source;
    GpuMesh gpu;
  };
  std::unordered_map<const MeshData*, Cached> meshes;
  std::unordered_map<std::string, GLuint> textures;  // material textures; 0: none of that name
  ModelTextures model_textures;                      // pictures that came with models
  std::unordered_map<std::string, GLuint> sprites;
  std::unordered_map<std::string, bool> opaque_sprites;  // no see-through texel
  std::vector<std::filesystem::path> sprite_dirs;
  GLuint font_tex = 0;
  const FontAtlas* font = nullptr;
  GLuint line_vao = 0, line_vbo = 0;
  GLuint ui_vao = 0, ui_vbo = 0, ui_ibo = 0;
  UiBatch batch;
  std::vector<MeshDraw> opaque, clear;
  std::vector<float> line_data;
  RenderStats stats;

  bool init(std::string& error);
  void refresh_font();
  void purge_meshes();
  int draws_since_purge = 0;
  void release();
  const GpuMesh* mesh_for(const MeshRenderer& r);
  GLuint texture(const std::string& name);
  GLuint sprite(const std::string& name);
  bool sprite_opaque(const std::string& name);
  // Binds the material's picture to unit 0; the TEXTURED mode it needs.
  int bind_texture(const Material& m);
  // The tile size of a procedural texture, for the shaders' u_tile.
  float tile_of(const Material& m) const { return texture_tile_metres(m.texture); }
  void draw_mesh(const GpuMesh& mesh);
  // margin: metres beyond the view a mesh is still kept (it may cast a shadow into it).
  void collect(Scene& scene, Vec3 eye, const Mat4& view_proj, float margin = 0);
  void draw_meshes(const Mat4& view_proj, Vec3 eye, const SceneLight* light);
  bool init_lit(std::string& error);
  void draw_lit(Game& game, Scene& scene, int width, int height);
  // still_only: only what the still layer holds casts.
  void shadow_pass(Vec3 eye, Vec3 forward, Vec3 to_light, bool still_only = false);
  // Whether this frame draws the still layer (Build) or copies it (Use), and then the
  // rectangle to draw again; marks each draw still or moving.
  StillUse plan_still(std::uint64_t view_key, const Mat4& view_proj, Vec3 to_light, int width, int height,
                      PixelRect& redraw);
  bool still_target(int width, int height);
  void release_still();
  // The world after the shadow pass into the framebuffer bound: opaque draws, the sky, the
  // effects and the see-through draws; still_only leaves out what moved.
  struct WorldView {
    Mat4 view_proj;
    Vec3 eye, forward, up;
    const SceneLight* light;
    SkyLook look;
    Vec2 fog;
    float now;
  };
  void draw_world(Scene& scene, const WorldView& v, const FxField* field, int width, int height,
                  bool still_only);
  bool link_lit(LitKey key, std::string& error);
  // Takes the frame's view, light and fog for the lit programs; lit_one then draws one mesh
  // with the program its material and place need.
  void lit_begin(const Mat4& view_proj, Vec3 eye, const SceneLight& l, const SkyLook& sky, Vec2 fog);
  void lit_use(LitKey key);
  void lit_one(const MeshDraw& d);
  // Marks the draws that reach into this frame's shadow map.
  void mark_shadowed();
  void draw_lines(Scene& scene, const Mat4& view_proj);
  // The 2D layer: built first (it may hide the whole window), drawn last.
  void build_ui_batch(Game& game, int width, int height, const UiState& ui);
  void draw_ui(int width, int height);
};

bool Renderer::Impl::init(std::string& error) {
  mesh_prog = link(kMeshVs, kMeshFs, error);
  if (!mesh_prog) return false;
  line_prog = link(kLineVs, kLineFs, error);
  if (!line_prog) return false;
  ui_prog = link(kUiVs, kUiFs, error);
  if (!ui_prog) return false;
  auto u = [this](const char* n) { return glGetUniformLocation(mesh_prog, n); };
  mu = {u("u_model"),    u("u_view_proj"),   u("u_normal_mat"), u("u_color"),     u("u_emissive"),
        u("u_to_light"), u("u_light_color"), u("u_ambient"),    u("u_fog_color"), u("u_fog"),
        u("u_eye"),      u("u_textured"),    u("u_tile"),       u("u_tex")};
  line_view_proj = glGetUniformLocation(line_prog, "u_view_proj");
  ui_screen = glGetUniformLocation(ui_prog, "u_screen");
  ui_tex = glGetUniformLocation(ui_prog, "u_tex");
  for (MeshShape s : {MeshShape::Box, MeshShape::Sphere, MeshShape::Cylinder, MeshShape::Ramp})
    shapes[static_cast<int>(s)] = upload(make_shape(s), false);

  glGenVertexArrays(1, &line_vao);
  glBindVertexArray(line_vao);
  glGenBuffers(1, &line_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, line_vbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float),
                        reinterpret_cast<void*>(3 * sizeof(float)));

  glGenVertexArrays(1, &ui_vao);
  glBindVertexArray(ui_vao);
  glGenBuffers(1, &ui_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
  glGenBuffers(1, &ui_ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ui_ibo);
  const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(UiVertex, shine_center)));
  glBindVertexArray(0);

  sprite_dirs.clear();
  for (const auto& folder : current_data_path().folders) sprite_dirs.push_back(folder / "sprites");
  refresh_font();
  return true;
}

// The atlas of the default font, uploaded again when the default changed (labels rebuilt
// after the change point into the new atlas).
void Renderer::Impl::refresh_font() {
  const FontAtlas* now = nullptr;
  try {
    now = &FontAtlas::get_default();
  } catch (const FontError&) {
    now = nullptr;  // labels stay blank; the UI system has logged why
  }
  if (now == font) return;
  font = now;
  if (!font) return;
  if (!font_tex) glGenTextures(1, &font_tex);
  glBindTexture(GL_TEXTURE_2D, font_tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font->width(), font->height(), 0, GL_RED, GL_UNSIGNED_BYTE,
               font->bitmap().data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Coverage reads as white ink with that much opacity, so text shares the sprite shader.
  const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
}

// Buffers of meshes whose scene is gone; a second of frames between sweeps.
void Renderer::Impl::purge_meshes() {
  if (++draws_since_purge < 60) return;
  draws_since_purge = 0;
  model_textures.purge();
  for (auto it = meshes.begin(); it != meshes.end();)
    if (it->second.source.expired()) {
      it->second.gpu.release();
      it = meshes.erase(it);
    } else {
      ++it;
    }
}

void Renderer::Impl::release() {
  for (GpuMesh& g : shapes) g.release();
  model_textures.release();
  for (auto& [k, c] : meshes) c.gpu.release();
  for (auto& [k, t] : textures)
    if (t) glDeleteTextures(1, &t);
  for (auto& [k, t] : sprites) glDeleteTextures(1, &t);
  if (font_tex) glDeleteTextures(1, &font_tex);
  GLuint bufs[] = {line_vbo, ui_vbo, ui_ibo};
  glDeleteBuffers(3, bufs);
  GLuint vaos[] = {line_vao, ui_vao};
  glDeleteVertexArrays(2, vaos);
  for (GLuint p : {mesh_prog, line_prog, ui_prog})
    if (p) glDeleteProgram(p);
  for (LitProgram& p : lit)
    if (p.prog) glDeleteProgram(p.prog);
  sky.release();
  shadow.release();
  fx.release();
  release_still();
}

void Renderer::Impl::release_still() {
  if (still.fbo) glDeleteFramebuffers(1, &still.fbo);
  if (still.color) glDeleteRenderbuffers(1, &still.color);
  if (still.depth) glDeleteRenderbuffers(1, &still.depth);
  still.fbo = still.color = still.depth = 0;
  still.width = still.height = 0;
  still.ready = false;
}

bool Renderer::Impl::still_target(int width, int height) {
  if (still.fbo && still.width == width && still.height == height) return true;
  release_still();
  glGenRenderbuffers(1, &still.color);
  glBindRenderbuffer(GL_RENDERBUFFER, still.color);
  // Stored as the window stores colour, so the copy gives back what was drawn.
  glRenderbufferStorage(GL_RENDERBUFFER, srgb_framebuffer ? GL_SRGB8_ALPHA8 : GL_RGBA8, width, height);
  // The window's depth precision, so the polygon offset left on by the shadow pass moves
  // depths the same in both.
  GLint bits = 24;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                        &bits);
  glGenRenderbuffers(1, &still.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, still.depth);
  glRenderbufferStorage(
      GL_RENDERBUFFER,
      bits == 16 ? GL_DEPTH_COMPONENT16 : (bits == 32 ? GL_DEPTH_COMPONENT32 : GL_DEPTH_COMPONENT24), width,
      height);
  glGenFramebuffers(1, &still.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, still.fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, still.color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, still.depth);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  while (glGetError() != GL_NO_ERROR) {
  }
  if (!ok) {
    release_still();
    still_capable = false;  // drawn whole from now on
    return false;
  }
  still.width = width;
  still.height = height;
  return true;
}

Renderer::Impl::StillUse Renderer::Impl::plan_still(std::uint64_t view_key, const Mat4& view_proj,
                                                    Vec3 to_light, int width, int height, PixelRect& redraw) {
  if (view_key != still.view_key) {
    // A new view: nothing seen from the old one is known to stand still.
    still.view_key = view_key;
    still.ready = false;
    still.last_key = 0;
    still.seen.clear();
  }
  Hash64 key;
  key.add(view_key);
  still.moving.clear();
  float ground = 1e30f;
  for (std::vector<MeshDraw>* list : {&opaque, &clear})
    for (MeshDraw& d : *list) {
      const Vec3 c(d.model * glm::vec4(d.mesh->center, 1)), half = world_half(d.model, *d.mesh);
      ground = std::min(ground, c.y - half.y);
      const auto it = still.seen.find(d.source);
      d.still = it != still.seen.end() && it->second.mesh == d.mesh && it->second.serial == d.mesh->serial &&
                it->second.model == d.model && it->second.alpha == d.alpha &&
                it->second.material == d.material;
      if (!d.still) {
        still.moving.push_back({d.model, d.mesh->lo, d.mesh->hi, d.mesh->ring, shadows && d.casts_shadow});
        continue;
      }
      const Material& m = d.material;
      key.add(d.source), key.add(d.mesh), key.add(d.mesh->serial), key.add(d.model), key.add(d.alpha),
          key.add(d.casts_shadow);
      key.add(m.color), key.add(m.emissive), key.add(std::string_view(m.texture)), key.add(m.metallic);
      key.add(m.roughness), key.add(m.base_texture.get());
    }
  still.seen.clear();
  for (const std::vector<MeshDraw>* list : {&opaque, &clear})
    for (const MeshDraw& d : *list)
      still.seen.emplace(d.source, StillLayer::Seen{d.mesh, d.mesh->serial, d.model, d.material, d.alpha});
  const std::uint64_t now = key.value();
  const bool repeated = now == still.last_key;
  still.last_key = now;
  const bool ready = still.ready && still.key == now;
  // A still part seen once may be a passing moment: the layer is drawn when it holds for a
  // second frame.
  if (!ready && !repeated) return StillUse::None;
  // The shadow map's look-up point lies 0.3 m off the surface, and its filter reaches about
  // two texels around it.
  const float texel = 2 * shadow_radius(config.quality) / static_cast<float>(std::max(budget.shadow_size, 1));
  const float margin = 0.3f + 3 * texel;
  const std::optional<PixelRect> reach =
      moving_reach(still.moving, view_proj, to_light, ground - margin, margin, width, height);
  // Drawing most of the window again saves too little to pay for the copy.
  if (!reach || reach->area() * 4 > 3L * width * height) return StillUse::None;
  redraw = *reach;
  if (ready) return StillUse::Use;
  if (!still_target(width, height)) return StillUse::None;
  return StillUse::Build;
}

const GpuMesh* Renderer::Impl::mesh_for(const MeshRenderer& r) {
  if (r.shape != MeshShape::Triangles) return &shapes[static_cast<int>(r.shape)];
  if (!r.mesh || r.mesh->indices.empty()) return nullptr;
  auto it = meshes.find(r.mesh.get());
  // A freed mesh's address can be reused by a new one: the weak pointer tells them apart.
  if (it != meshes.end() && it->second.source.lock() != r.mesh) {
    it->second.gpu.release();
    meshes.erase(it);
    it = meshes.end();
  }
  if (it == meshes.end())
    it = meshes.emplace(r.mesh.get(), Cached{r.mesh, upload(*r.mesh, !config.legacy)}).first;
  return &it->second.gpu;
}

GLuint Renderer::Impl::texture(const std::string& name) {
  if (name.empty()) return 0;
  auto it = textures.find(name);
  if (it != textures.end()) return it->second;
  const Pixels p = make_texture(name);
  const GLuint t = p.empty() ? 0 : make_gl_texture(p, true);
  textures.emplace(name, t);
  return t;
}

GLuint Renderer::Impl::sprite(const std::string& name) {
  if (name == kFontTexture) return font_tex;
  auto it = sprites.find(name);
  if (it != sprites.end()) return it->second;
  Pixels p = make_sprite(name);
  if (p.empty()) p = load_sprite_file(name, sprite_dirs);
  // Any other name is a plain picture in the image's colour.
  if (p.empty()) p = make_sprite("white");
  const GLuint t = make_gl_texture(p, false);
  sprites.emplace(name, t);
  bool opaque = true;
  for (std::size_t i = 3; i < p.rgba.size() && opaque; i += 4) opaque = p.rgba[i] == 255;
  opaque_sprites.emplace(name, opaque);
  return t;
}

bool Renderer::Impl::sprite_opaque(const std::string& name) {
  if (name == kFontTexture) return false;
  sprite(name);
  const auto it = opaque_sprites.find(name);
  return it != opaque_sprites.end() && it->second;
}

// Both lit shaders read a material's picture the same way: mode 2 for a model's own picture
// by its uvs, 1 for a procedural texture mapped from the world, 0 for none.
int Renderer::Impl::bind_texture(const Material& m) {
  const GLuint picture = model_textures.texture(m.base_texture);
  const GLuint tex = picture ? picture : texture(m.texture);
  if (tex) glBindTexture(GL_TEXTURE_2D, tex);
  return picture ? 2 : (tex ? 1 : 0);
}

void Renderer::Impl::draw_mesh(const GpuMesh& mesh) {
  glBindVertexArray(mesh.vao);
  glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
  ++stats.mesh_draws;
  stats.triangles += mesh.count / 3;
}

void Renderer::Impl::collect(Scene& scene, Vec3 eye, const Mat4& view_proj, float margin) {
  opaque.clear();
  clear.clear();
  const Frustum view(view_proj);
  auto add = [&](const void* source, const GpuMesh* mesh, const Mat4& model, const Material& mat, float alpha,
                 bool casts = false) {
    const Bounds bounds = world_bounds(model, mesh->lo, mesh->hi);
    const float near = near_distance(bounds, eye);
    if (view.outside({bounds.center, bounds.radius + margin})) {
      ++stats.culled;
      return;
    }
    const Vec3 at(model[3]);
    const float d = glm::dot(at - eye, at - eye);
    const Vec3 half = world_half(model, *mesh);
    const bool slab = flat_slab(half);
    const float top = bounds.center.y + half.y;
    (alpha < 0.999f ? clear : opaque)
        .push_back({mesh, model, mat, alpha, d, casts, near, bounds, slab, top, false, source});
  };
  for (const MeshRenderer* r : scene.find_all<MeshRenderer>()) {
    const GpuMesh* mesh = mesh_for(*r);
    if (!mesh || r->materials.empty()) continue;
    Mat4 model = r->object().transform().world_matrix();
    const bool detail = r->draw_distance > 0;
    if (detail && !config.legacy &&
        near_distance(world_bounds(model, mesh->lo, mesh->hi), eye) >
            r->draw_distance * budget.detail_scale) {
      ++stats.beyond_detail;
      continue;
    }
    const AnimLook look = anim_look_of(r->object());
    if (look.spin_deg != 0) model = glm::rotate(model, glm::radians(look.spin_deg), Vec3(0, 1, 0));
    if (look.scale != 1) model = glm::scale(model, Vec3(look.scale));
    if (r->shape != MeshShape::Triangles) {
      Vec3 s = r->size;
      if (r->shape == MeshShape::Cylinder) s = {r->size.x, r->size.y, r->size.x};
      if (r->shape == MeshShape::Sphere) s = Vec3(r->size.x);
      model = glm::scale(model, s);
    }
    Material mat = r->materials.front();
    if (look.glow > 0) {
      const Vec3 glow = (mat.emissive == kBlack ? rgb(mat.color) * 0.5f : rgb(mat.emissive)) * look.glow;
      mat.emissive = {mat.emissive.r + glow.x, mat.emissive.g + glow.y, mat.emissive.b + glow.z, 1};
    }
    add(r, mesh, model, mat, mat.color.a * look.alpha, r->cast_shadows && (!detail || budget.detail_shadows));
  }
  // With the sun's shadow map on, it shades under the cars; without one, a soft dark patch
  // under each grounded vehicle keeps it from seeming to float.
  for (const BlobShadow* b : scene.find_all<BlobShadow>()) {
    if (shadows || !b->shown) continue;
    const Material shade{.name = "shadow", .color = {0, 0, 0, b->opacity}};
    Mat4 m = glm::translate(Mat4(1), b->centre);
    m = glm::rotate(m, b->yaw, Vec3(0, 1, 0));
    add(b, &shapes[static_cast<int>(MeshShape::Box)], glm::scale(m, b->size), shade, shade.color.a);
  }
  std::sort(clear.begin(), clear.end(),
            [](const MeshDraw& a, const MeshDraw& b) { return a.depth > b.depth; });
  sort_front_to_back(opaque);
}

void Renderer::Impl::draw_meshes(const Mat4& view_proj, Vec3 eye, const SceneLight* light) {
  static const SceneLight fallback;
  const SceneLight& l = light ? *light : fallback;
  glUseProgram(mesh_prog);
  glUniformMatrix4fv(mu.view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
  const Vec3 to_light = -glm::normalize(glm::length(l.direction) > 0 ? l.direction : Vec3(0, -1, 0));
  glUniform3fv(mu.to_light, 1, glm::value_ptr(to_light));
  glUniform3f(mu.light_color, l.color.r, l.color.g, l.color.b);
  glUniform3f(mu.ambient, l.ambient.r, l.ambient.g, l.ambient.b);
  glUniform3f(mu.fog_color, l.fog_color.r, l.fog_color.g, l.fog_color.b);
  glUniform2f(mu.fog, l.fog_start, l.fog_end);
  glUniform3fv(mu.eye, 1, glm::value_ptr(eye));
  glUniform1i(mu.tex, 0);
  glActiveTexture(GL_TEXTURE0);
  auto one = [&](const MeshDraw& d) {
    glUniformMatrix4fv(mu.model, 1, GL_FALSE, glm::value_ptr(d.model));
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(d.model)));
    glUniformMatrix3fv(mu.normal_mat, 1, GL_FALSE, glm::value_ptr(nm));
    glUniform4f(mu.color, d.material.color.r, d.material.color.g, d.material.color.b, d.alpha);
    glUniform3f(mu.emissive, d.material.emissive.r, d.material.emissive.g, d.material.emissive.b);
    const int mode = bind_texture(d.material);
    glUniform1i(mu.textured, mode);
    if (mode == 1) glUniform1f(mu.tile, tile_of(d.material));
    draw_mesh(*d.mesh);
  };
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glFrontFace(GL_CW);
  for (const MeshDraw& d : opaque) one(d);
  if (!clear.empty()) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const MeshDraw& d : clear) one(d);
    glDepthMask(GL_TRUE);
  }
  glFrontFace(GL_CCW);
}

void Renderer::Impl::draw_lines(Scene& scene, const Mat4& view_proj) {
  const auto* world = scene.find_system<PhysicsWorld>();
  if (!world || world->debug_lines().empty()) return;
  line_data.clear();
  for (const DebugLine& l : world->debug_lines())
    for (Vec3 p : {l.from, l.to})
      line_data.insert(line_data.end(), {p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a});
  glUseProgram(line_prog);
  glUniformMatrix4fv(line_view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
  glBindVertexArray(line_vao);
  glBindBuffer(GL_ARRAY_BUFFER, line_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(line_data.size() * sizeof(float)), line_data.data(),
               GL_STREAM_DRAW);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(line_data.size() / 7));
}

void Renderer::Impl::build_ui_batch(Game& game, int width, int height, const UiState& ui) {
  refresh_font();
  const auto prep = std::chrono::steady_clock::now();
  batch.clear();
  build_ui(game, UiViewport{static_cast<float>(width), static_cast<float>(height)}, ui, font,
           game.clock().real_time(), batch);
  stats.prepare_ms +=
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - prep).count();
}

void Renderer::Impl::draw_ui(int width, int height) {
  if (batch.indices.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(ui_prog);
  glUniform2f(ui_screen, static_cast<float>(width), static_cast<float>(height));
  glUniform1i(ui_tex, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(ui_vao);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.vertices.size() * sizeof(UiVertex)),
               batch.vertices.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ui_ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.indices.size() * sizeof(std::uint32_t)),
               batch.indices.data(), GL_STREAM_DRAW);
  for (const UiDraw& d : batch.draws) {
    if (d.index_count == 0) continue;
    glBindTexture(GL_TEXTURE_2D, sprite(d.texture));
    glDrawElements(
        GL_TRIANGLES, static_cast<GLsizei>(d.index_count), GL_UNSIGNED_INT,
        reinterpret_cast<void*>(static_cast<std::uintptr_t>(d.first_index) * sizeof(std::uint32_t)));
    ++stats.ui_draws;
  }
}

bool Renderer::Impl::link_lit(LitKey key, std::string& error) {
  const int taps = key.shadowed ? (config.quality == Quality::High ? 4 : 1) : 0;
  const std::string fs = "#version 330 core\n#define TEXTURED " + std::to_string(key.textured) +
                         "\n#define SHADOW_TAPS " + std::to_string(taps) + "\n#define FILL " +
                         (key.fill ? "1" : "0") + "\n#define FOG " + (key.fogged ? "1" : "0") + "\n" +
                         kLitFsHead + kSkyGlsl + kLitFsMain;
  LitProgram& p = lit[key.index()];
  p.prog = link(kLitVs, fs.c_str(), error);
  if (!p.prog) return false;
  auto u = [&p](const char* n) { return glGetUniformLocation(p.prog, n); };
  p.lu = {u("u_model"),       u("u_view_proj"),   u("u_normal_mat"), u("u_shadow_mat"),   u("u_color"),
          u("u_emissive"),    u("u_light_color"), u("u_fill_dir"),   u("u_fill_color"),   u("u_hemi_sky"),
          u("u_hemi_ground"), u("u_fog"),         u("u_eye"),        u("u_tile"),         u("u_tex"),
          u("u_roughness"),   u("u_metallic"),    u("u_shadow"),     u("u_shadow_texel"), u("u_encode")};
  return true;
}

bool Renderer::Impl::init_lit(std::string& error) {
  shadows = budget.shadow_size > 0;
  // Every variant this quality can use, linked now so a driver that cannot run one says so
  // before the first frame.
  for (int textured = 0; textured < 3; ++textured)
    for (bool shadowed : {false, true})
      for (bool fill : {false, true})
        for (bool fogged : {false, true})
          if ((shadows || !shadowed) && !link_lit({textured, shadowed, fill, fogged}, error)) return false;
  if (!sky.init(error) || !fx.init(error)) return false;
  if (shadows && !shadow.init(budget.shadow_size, error)) return false;
  // Whether the window's framebuffer stores sRGB (then GL encodes and blends in linear
  // light); otherwise the shaders encode themselves.
  GLint encoding = GL_LINEAR;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT,
                                        GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
  while (glGetError() != GL_NO_ERROR) {
  }
  srgb_framebuffer = encoding == GL_SRGB;
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  still_capable = samples == 0;
  return true;
}

void Renderer::Impl::shadow_pass(Vec3 eye, Vec3 forward, Vec3 to_light, bool still_only) {
  const float radius = shadow_radius(config.quality);
  Vec3 ahead(forward.x, 0, forward.z);
  ahead = glm::length(ahead) > 1e-4f ? glm::normalize(ahead) : Vec3(0, 0, 1);
  const Vec3 center = Vec3(eye.x, 0, eye.z) + ahead * (radius * 0.6f);
  shadow.begin(shadow_matrix(center, radius, to_light, shadow.size()));
  shadow_box.emplace(shadow.matrix());
  for (const MeshDraw& d : opaque) {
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

void Renderer::Impl::lit_begin(const Mat4& view_proj, Vec3 eye, const SceneLight& l, const SkyLook& look,
                               Vec2 fog) {
  lit_state = {view_proj, eye, &l, look, fog};
  ++lit_frame;
  lit_current = nullptr;
  if (shadows) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow.texture());
  }
  glActiveTexture(GL_TEXTURE0);
}

void Renderer::Impl::lit_use(LitKey key) {
  LitProgram& p = lit[key.index()];
  if (&p == lit_current) return;
  lit_current = &p;
  glUseProgram(p.prog);
  if (p.frame == lit_frame) return;
  p.frame = lit_frame;
  const LitUniforms& lu = p.lu;
  const SceneLight& l = *lit_state.light;
  const SkyLook& look = lit_state.look;
  glUniformMatrix4fv(lu.view_proj, 1, GL_FALSE, glm::value_ptr(lit_state.view_proj));
  set_sky_uniforms(p.prog, look);
  glUniform3fv(lu.light_color, 1, glm::value_ptr(look.sun_color));
  const Vec3 fill_dir = glm::length(l.fill_direction) > 0 ? glm::normalize(l.fill_direction) : Vec3(0, -1, 0);
  glUniform3fv(lu.fill_dir, 1, glm::value_ptr(fill_dir));
  const Vec3 fill = linear(l.fill_color);
  glUniform3fv(lu.fill_color, 1, glm::value_ptr(fill));
  // Hemisphere ambient: the scene's ambient from above, a darker bounce from the ground.
  const Vec3 amb = linear(l.ambient);
  const Vec3 hemi_sky = amb * 2.4f, hemi_ground = amb * Vec3(1.1f, 1.f, 0.9f);
  glUniform3fv(lu.hemi_sky, 1, glm::value_ptr(hemi_sky));
  glUniform3fv(lu.hemi_ground, 1, glm::value_ptr(hemi_ground));
  glUniform2f(lu.fog, lit_state.fog.x, lit_state.fog.y);
  glUniform3fv(lu.eye, 1, glm::value_ptr(lit_state.eye));
  glUniform1i(lu.encode, srgb_framebuffer ? 0 : 1);
  glUniform1i(lu.tex, 0);
  glUniform1i(lu.shadow, 1);
  if (shadows) {
    glUniformMatrix4fv(lu.shadow_mat, 1, GL_FALSE, glm::value_ptr(shadow.matrix()));
    glUniform1f(lu.shadow_texel, 1.f / static_cast<float>(shadow.size()));
  }
}

void Renderer::Impl::mark_shadowed() {
  for (std::vector<MeshDraw>* list : {&opaque, &clear})
    for (MeshDraw& d : *list)
      // The shader looks the shadow up 0.3 m off the surface: bounds that far outside the
      // shadow map's box are lit throughout.
      d.shadowed = shadow_box && !shadow_box->outside({d.bounds.center, d.bounds.radius + 0.5f});
}

void Renderer::Impl::lit_one(const MeshDraw& d) {
  const int textured = bind_texture(d.material);
  // A draw wholly nearer than the fog's start takes no fog at any pixel: the program without
  // it gives the same picture (a hundredth kept for the rounding of interpolated positions).
  const float farthest = glm::distance(lit_state.eye, d.bounds.center) + d.bounds.radius;
  const bool fogged = farthest * 1.01f + 0.01f >= lit_state.fog.x;
  lit_use({textured, d.shadowed, !(lit_state.light->fill_color == kBlack), fogged});
  const LitUniforms& lu = lit_current->lu;
  glUniformMatrix4fv(lu.model, 1, GL_FALSE, glm::value_ptr(d.model));
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(d.model)));
  glUniformMatrix3fv(lu.normal_mat, 1, GL_FALSE, glm::value_ptr(nm));
  const Vec3 base = linear(d.material.color);
  glUniform4f(lu.color, base.x, base.y, base.z, d.alpha);
  const Vec3 em = linear(d.material.emissive);
  glUniform3fv(lu.emissive, 1, glm::value_ptr(em));
  const Surface surf = surface_of(d.material);
  glUniform1f(lu.roughness, surf.roughness);
  glUniform1f(lu.metallic, surf.metallic);
  if (textured == 1) glUniform1f(lu.tile, tile_of(d.material));
  draw_mesh(*d.mesh);
}

void Renderer::Impl::draw_lit(Game& game, Scene& scene, int width, int height) {
  const auto prep = std::chrono::steady_clock::now();
  static const SceneLight fallback;
  const SceneLight* lp = scene.find_first<SceneLight>();
  const SceneLight& l = lp ? *lp : fallback;
  const CameraView cv = camera_view(scene_camera(scene));
  const float far_clip = std::min(cv.far_clip, budget.draw_distance);
  const Mat4 view = glm::lookAt(cv.eye, cv.eye + cv.forward, cv.up);
  const Mat4 proj = glm::perspective(
      glm::radians(cv.fov), static_cast<float>(width) / static_cast<float>(height), cv.near_clip, far_clip);
  // The world is left-handed; see the note in draw().
  const Mat4 view_proj = proj * glm::scale(Mat4(1), Vec3(-1, 1, 1)) * view;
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
  collect(scene, cv.eye, view_proj, shadows ? 30.f : 0.f);
  const FxField* field = scene.find_first<FxField>();
  const auto fx_prep = std::chrono::steady_clock::now();
  if (field) {
    fx.prepare(*field, cv.eye);
    stats.particles = field->particles.alive_count();
  }
  const auto prep_end = std::chrono::steady_clock::now();
  stats.fx_prepare_ms = std::chrono::duration<double, std::milli>(prep_end - fx_prep).count();
  stats.prepare_ms += std::chrono::duration<double, std::milli>(prep_end - prep).count();

  const auto since = [](std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
  };
  const auto finish = [this] {
    if (config.time_passes) glFinish();
  };
  const WorldView wv{view_proj, cv.eye, cv.forward, cv.up, &l, look, fog, game.clock().time()};
  // The still layer while nothing but the draws themselves can change the picture: effects,
  // debug lines and the open sky's drifting clouds change it by themselves.
  const auto* world = scene.find_system<PhysicsWorld>();
  const bool keep_still =
      config.still_layer && still_capable && !field && !(world && !world->debug_lines().empty());
  PixelRect redraw;
  StillUse use = StillUse::None;
  if (keep_still) {
    Hash64 view;
    view.add(width), view.add(height), view.add(view_proj), view.add(cv.eye), view.add(fog);
    view.add(look.zenith), view.add(look.horizon), view.add(look.ground), view.add(look.to_light);
    view.add(look.sun_color), view.add(look.studio), view.add(l.fill_direction), view.add(l.fill_color);
    view.add(l.ambient);
    if (!look.studio) view.add(wv.now);
    use = plan_still(view.value(), view_proj, to_light, width, height, redraw);
  } else if (still.fbo || !still.seen.empty()) {
    release_still();
    still.seen.clear();
    still.view_key = still.last_key = 0;
  }

  auto t = std::chrono::steady_clock::now();
  shadow_box.reset();
  if (use == StillUse::Build) {
    // The layer holds what stands still, shaded under the shadows of what stands still; the
    // shadows of what moves fall inside the rectangle drawn again each frame.
    if (shadows) shadow_pass(cv.eye, cv.forward, to_light, true);
    mark_shadowed();
    draw_world(scene, wv, nullptr, width, height, true);
    still.ready = true;
    still.key = still.last_key;
    shadow_box.reset();
    stats.shadow_casters = stats.shadow_triangles = 0;
  }
  if (shadows) shadow_pass(cv.eye, cv.forward, to_light);
  mark_shadowed();
  finish();
  stats.shadow_ms = since(t);
  t = std::chrono::steady_clock::now();
  if (use == StillUse::None) {
    draw_world(scene, wv, field, width, height, false);
  } else {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, still.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Between sRGB buffers the copy decodes and encodes again, which gives back the same bytes.
    if (srgb_framebuffer) glEnable(GL_FRAMEBUFFER_SRGB);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (srgb_framebuffer) glDisable(GL_FRAMEBUFFER_SRGB);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    stats.from_still_layer = true;
    stats.still_layer_built = use == StillUse::Build;
    stats.redrawn_share = static_cast<float>(redraw.area()) / static_cast<float>(width * height);
    if (redraw.area() > 0) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(redraw.x, redraw.y, redraw.w, redraw.h);
      draw_world(scene, wv, nullptr, width, height, false);
      glDisable(GL_SCISSOR_TEST);
    }
  }
  finish();
  stats.world_ms = since(t);
}

void Renderer::Impl::draw_world(Scene& scene, const WorldView& v, const FxField* field, int width, int height,
                                bool still_only) {
  const SceneLight& l = *v.light;
  glBindFramebuffer(GL_FRAMEBUFFER, still_only ? still.fbo : 0);
  glViewport(0, 0, width, height);
  if (srgb_framebuffer) glEnable(GL_FRAMEBUFFER_SRGB);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glFrontFace(GL_CW);
  lit_begin(v.view_proj, v.eye, l, v.look, v.fog);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  for (const MeshDraw& d : opaque)
    if (!still_only || d.still) lit_one(d);
  sky.draw(glm::inverse(v.view_proj), v.eye, v.look, v.now, !srgb_framebuffer);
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
  fv.encode_srgb = !srgb_framebuffer;
  if (field) fx.draw_marks(*field, fv);
  if (!clear.empty()) {
    lit_current = nullptr;  // the sky and the marks used programs of their own
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const MeshDraw& d : clear)
      if (!still_only || d.still) lit_one(d);
    glDepthMask(GL_TRUE);
  }
  glFrontFace(GL_CCW);
  if (field) fx.draw_particles(fv);
  draw_lines(scene, v.view_proj);
  if (srgb_framebuffer) glDisable(GL_FRAMEBUFFER_SRGB);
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

void Renderer::draw(Game& game, int width, int height, const UiState& ui) {
  const auto start = std::chrono::steady_clock::now();
  Impl& m = *impl_;
  m.stats = {};
  m.purge_meshes();
  width = std::max(width, 1);
  height = std::max(height, 1);
  glViewport(0, 0, width, height);
  if (!m.config.legacy) {
    m.build_ui_batch(game, width, height, ui);
    // A 2D layer that paints every pixel (the splash's backdrop) leaves no 3D to see.
    const bool hidden = covers_window(m.batch, static_cast<float>(width), static_cast<float>(height),
                                      [&m](const std::string& t) { return m.sprite_opaque(t); });
    if (game.has_scene() && !hidden) {
      m.draw_lit(game, game.scene(), width, height);
    } else {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    const auto ui_start = std::chrono::steady_clock::now();
    m.draw_ui(width, height);
    if (m.config.time_passes) glFinish();
    m.stats.ui_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - ui_start).count();
    glBindVertexArray(0);
    m.stats.cached_meshes = static_cast<int>(m.meshes.size());
    m.stats.cpu_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return;
  }
  const SceneLight* light = game.has_scene() ? game.scene().find_first<SceneLight>() : nullptr;
  const Color sky = light ? light->sky : SceneLight{}.sky;
  glClearColor(sky.r, sky.g, sky.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (game.has_scene()) {
    Scene& scene = game.scene();
    const CameraView cv = camera_view(scene_camera(scene));
    const Vec3 eye = cv.eye;
    // Our forward is +Z; the view looks along it.
    const Mat4 view = glm::lookAt(eye, eye + cv.forward, cv.up);
    const float fov = cv.fov, near_clip = cv.near_clip, far_clip = cv.far_clip;
    const Mat4 proj = glm::perspective(
        glm::radians(fov), static_cast<float>(width) / static_cast<float>(height), near_clip, far_clip);
    // The engine's world is left-handed (forward +Z, right +X, as the game's scenes were
    // authored); GL's look-at is right-handed, so the view is mirrored in x and the front
    // faces turn clockwise on screen.
    const Mat4 view_proj = proj * glm::scale(Mat4(1), Vec3(-1, 1, 1)) * view;
    const auto prep = std::chrono::steady_clock::now();
    m.collect(scene, eye, view_proj);
    m.stats.prepare_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - prep).count();
    m.draw_meshes(view_proj, eye, light);
    m.draw_lines(scene, view_proj);
  }
  m.build_ui_batch(game, width, height, ui);
  m.draw_ui(width, height);
  glBindVertexArray(0);
  m.stats.cached_meshes = static_cast<int>(m.meshes.size());
  m.stats.cpu_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

Pixels Renderer::read_pixels(int width, int height) const {
  Pixels p{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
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
