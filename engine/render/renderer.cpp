#include "engine/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>

#include "engine/core/game.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/physics/physics.h"
#include "engine/platform/data_root.h"
#include "engine/render/anim_look.h"
#include "engine/render/draw_order.h"
#include "engine/render/shapes.h"
#include "engine/ui/font.h"
#include "engine/vehicle/vehicle.h"

namespace eng {
namespace {

const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
uniform mat4 u_model;
uniform mat4 u_view_proj;
uniform mat3 u_normal_mat;
out vec3 v_world;
out vec3 v_normal;
void main() {
  vec4 w = u_model * vec4(a_pos, 1.0);
  v_world = w.xyz;
  v_normal = u_normal_mat * a_normal;
  gl_Position = u_view_proj * w;
})";

// Textures are mapped from the world position along the surface's main axis, so roads,
// ground and ramps tile at a fixed size in metres without texture coordinates.
const char* kMeshFs = R"(#version 330 core
in vec3 v_world;
in vec3 v_normal;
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
  vec4 base = u_color;
  if (u_textured != 0) {
    vec3 an = abs(n);
    vec2 uv = (an.y >= an.x && an.y >= an.z) ? v_world.xz : (an.x >= an.z ? v_world.zy : v_world.xy);
    base.rgb *= texture(u_tex, uv / u_tile).rgb;
  }
  float diffuse = max(dot(n, u_to_light), 0.0);
  vec3 c = base.rgb * (u_ambient + u_light_color * diffuse) + u_emissive;
  float f = clamp((length(v_world - u_eye) - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0);
  o_color = vec4(mix(c, u_fog_color, f), base.a);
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

GLuint compile(GLenum type, const char* src, std::string& error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("shader does not compile: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint link(const char* vs, const char* fs, std::string& error) {
  GLuint v = compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("shaders do not link: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  Vec3 lo{0, 0, 0}, hi{0, 0, 0};  // local bounds, for culling and the draw order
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

GpuMesh upload(const MeshData& given) {
  const bool has_normals = given.normals.size() == given.vertices.size() && !given.normals.empty();
  const MeshData flat = has_normals ? MeshData{} : flat_shaded(given);
  const MeshData& m = has_normals ? given : flat;
  std::vector<float> data;
  data.reserve(m.vertices.size() * 6);
  for (std::size_t i = 0; i < m.vertices.size(); ++i) {
    data.insert(data.end(), {m.vertices[i].x, m.vertices[i].y, m.vertices[i].z});
    data.insert(data.end(), {m.normals[i].x, m.normals[i].y, m.normals[i].z});
  }
  GpuMesh g;
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glGenBuffers(1, &g.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(unsigned)), m.indices.data(),
               GL_STATIC_DRAW);
  g.count = static_cast<GLsizei>(m.indices.size());
  if (!m.vertices.empty()) g.lo = g.hi = m.vertices.front();
  for (const Vec3& v : m.vertices) g.lo = glm::min(g.lo, v), g.hi = glm::max(g.hi, v);
  glBindVertexArray(0);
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
  float near;   // distance from the eye to the nearest point of its bounds
};

// Opaque draws front to back, so the depth test rejects what nearer draws hid; equal
// distances keep their scene order.
void sort_front_to_back(std::vector<MeshDraw>& draws) {
  std::stable_sort(draws.begin(), draws.end(),
                   [](const MeshDraw& a, const MeshDraw& b) { return a.near < b.near; });
}

}  // namespace

const Camera* scene_camera(const Scene& scene) {
  for (const FollowCamera* f : scene.find_all<FollowCamera>())
    if (const auto* c = f->object().get<Camera>(); c && c->is_active_and_enabled()) return c;
  return scene.find_first<Camera>();
}

struct Renderer::Impl {
  GLuint mesh_prog = 0, line_prog = 0, ui_prog = 0;
  struct {
    GLint model, view_proj, normal_mat, color, emissive, to_light, light_color, ambient, fog_color, fog, eye, textured,
        tile, tex;
  } mu{};
  GLint line_view_proj = -1, ui_screen = -1, ui_tex = -1;
  GpuMesh shapes[4];
  struct Cached {
    std::weak_ptr<const MeshData> source;
    GpuMesh gpu;
  };
  std::unordered_map<const MeshData*, Cached> meshes;
  std::unordered_map<std::string, GLuint> textures;  // material textures; 0: none of that name
  std::unordered_map<std::string, GLuint> sprites;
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
  void collect(Scene& scene, Vec3 eye, const Mat4& view_proj);
  void draw_meshes(const Mat4& view_proj, Vec3 eye, const SceneLight* light);
  void draw_lines(Scene& scene, const Mat4& view_proj);
  void draw_ui(Game& game, int width, int height, const UiState& ui);
};

bool Renderer::Impl::init(std::string& error) {
  mesh_prog = link(kMeshVs, kMeshFs, error);
  if (!mesh_prog) return false;
  line_prog = link(kLineVs, kLineFs, error);
  if (!line_prog) return false;
  ui_prog = link(kUiVs, kUiFs, error);
  if (!ui_prog) return false;
  auto u = [this](const char* n) { return glGetUniformLocation(mesh_prog, n); };
  mu = {u("u_model"), u("u_view_proj"), u("u_normal_mat"), u("u_color"), u("u_emissive"), u("u_to_light"),
        u("u_light_color"), u("u_ambient"), u("u_fog_color"), u("u_fog"), u("u_eye"), u("u_textured"), u("u_tile"),
        u("u_tex")};
  line_view_proj = glGetUniformLocation(line_prog, "u_view_proj");
  ui_screen = glGetUniformLocation(ui_prog, "u_screen");
  ui_tex = glGetUniformLocation(ui_prog, "u_tex");
  for (MeshShape s : {MeshShape::Box, MeshShape::Sphere, MeshShape::Cylinder, MeshShape::Ramp})
    shapes[static_cast<int>(s)] = upload(make_shape(s));

  glGenVertexArrays(1, &line_vao);
  glBindVertexArray(line_vao);
  glGenBuffers(1, &line_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, line_vbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));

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
  glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, shine_center)));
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
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font->width(), font->height(), 0, GL_RED, GL_UNSIGNED_BYTE, font->bitmap().data());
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
  if (it == meshes.end()) it = meshes.emplace(r.mesh.get(), Cached{r.mesh, upload(*r.mesh)}).first;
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
  return t;
}

void Renderer::Impl::collect(Scene& scene, Vec3 eye, const Mat4& view_proj) {
  opaque.clear();
  clear.clear();
  const Frustum view(view_proj);
  auto add = [&](const GpuMesh* mesh, const Mat4& model, const Material& mat, float alpha) {
    const Bounds b = world_bounds(model, mesh->lo, mesh->hi);
    if (view.outside(b)) {
      ++stats.culled;
      return;
    }
    const Vec3 at(model[3]);
    const float d = glm::dot(at - eye, at - eye);
    (alpha < 0.999f ? clear : opaque).push_back({mesh, model, mat, alpha, d, near_distance(b, eye)});
  };
  for (const MeshRenderer* r : scene.find_all<MeshRenderer>()) {
    const GpuMesh* mesh = mesh_for(*r);
    if (!mesh || r->materials.empty()) continue;
    Mat4 model = r->object().transform().world_matrix();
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
    add(mesh, model, mat, mat.color.a * look.alpha);
  }
  // A soft dark patch under each grounded vehicle keeps it from seeming to float; the scene
  // has no shadow maps (too slow for software rendering).
  static const Material shade{.name = "shadow", .color = {0, 0, 0, 0.38f}};
  for (const Vehicle* v : scene.find_all<Vehicle>()) {
    Vec3 sum(0);
    int grounded = 0;
    for (const Wheel& w : v->wheels())
      if (w.grounded) {
        sum += w.contact_point;
        ++grounded;
      }
    if (grounded < 2) continue;
    const Transform& t = v->object().transform();
    const Vec3 f = t.forward();
    const float yaw = std::atan2(f.x, f.z);
    Mat4 m = glm::translate(Mat4(1), sum / static_cast<float>(grounded) + Vec3(0, 0.04f, 0));
    m = glm::rotate(m, yaw, Vec3(0, 1, 0));
    const Vec3 h = v->def.half_extents;
    add(&shapes[static_cast<int>(MeshShape::Box)], glm::scale(m, Vec3(h.x * 2 + 0.3f, 0.01f, h.z * 2 + 0.3f)), shade,
        shade.color.a);
  }
  std::sort(clear.begin(), clear.end(), [](const MeshDraw& a, const MeshDraw& b) { return a.depth > b.depth; });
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
    const GLuint tex = texture(d.material.texture);
    glUniform1i(mu.textured, tex ? 1 : 0);
    if (tex) {
      glBindTexture(GL_TEXTURE_2D, tex);
      glUniform1f(mu.tile, texture_tile_metres(d.material.texture));
    }
    glBindVertexArray(d.mesh->vao);
    glDrawElements(GL_TRIANGLES, d.mesh->count, GL_UNSIGNED_INT, nullptr);
    ++stats.mesh_draws;
    stats.triangles += d.mesh->count / 3;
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
    for (Vec3 p : {l.from, l.to}) line_data.insert(line_data.end(), {p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a});
  glUseProgram(line_prog);
  glUniformMatrix4fv(line_view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
  glBindVertexArray(line_vao);
  glBindBuffer(GL_ARRAY_BUFFER, line_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(line_data.size() * sizeof(float)), line_data.data(), GL_STREAM_DRAW);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(line_data.size() / 7));
}

void Renderer::Impl::draw_ui(Game& game, int width, int height, const UiState& ui) {
  refresh_font();
  const auto prep = std::chrono::steady_clock::now();
  batch.clear();
  build_ui(game, UiViewport{static_cast<float>(width), static_cast<float>(height)}, ui, font,
           game.clock().real_time(), batch);
  stats.prepare_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - prep).count();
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
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.vertices.size() * sizeof(UiVertex)), batch.vertices.data(),
               GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ui_ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.indices.size() * sizeof(std::uint32_t)),
               batch.indices.data(), GL_STREAM_DRAW);
  for (const UiDraw& d : batch.draws) {
    if (d.index_count == 0) continue;
    glBindTexture(GL_TEXTURE_2D, sprite(d.texture));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.index_count), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(d.first_index) * sizeof(std::uint32_t)));
    ++stats.ui_draws;
  }
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() { impl_->release(); }

std::unique_ptr<Renderer> Renderer::create(std::string& error) {
  std::unique_ptr<Renderer> r(new Renderer());
  if (!r->impl_->init(error)) return nullptr;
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
  const SceneLight* light = game.has_scene() ? game.scene().find_first<SceneLight>() : nullptr;
  const Color sky = light ? light->sky : SceneLight{}.sky;
  glClearColor(sky.r, sky.g, sky.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (game.has_scene()) {
    Scene& scene = game.scene();
    const Camera* cam = scene_camera(scene);
    Vec3 eye{0, 25, -35};
    Mat4 view = glm::lookAt(eye, Vec3(0), Vec3(0, 1, 0));
    float fov = 60, near_clip = 0.3f, far_clip = 600;
    if (cam) {
      const Transform& t = cam->object().transform();
      eye = t.position();
      // Our forward is +Z; the view looks along it.
      view = glm::lookAt(eye, eye + t.forward(), t.up());
      fov = cam->fov_deg;
      near_clip = cam->near_clip;
      far_clip = cam->far_clip;
    }
    const Mat4 proj = glm::perspective(glm::radians(fov), static_cast<float>(width) / static_cast<float>(height),
                                       near_clip, far_clip);
    // The engine's world is left-handed (forward +Z, right +X, as the game's scenes were
    // authored); GL's look-at is right-handed, so the view is mirrored in x and the front
    // faces turn clockwise on screen.
    const Mat4 view_proj = proj * glm::scale(Mat4(1), Vec3(-1, 1, 1)) * view;
    const auto prep = std::chrono::steady_clock::now();
    m.collect(scene, eye, view_proj);
    m.stats.prepare_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - prep).count();
    m.draw_meshes(view_proj, eye, light);
    m.draw_lines(scene, view_proj);
  }
  m.draw_ui(game, width, height, ui);
  glBindVertexArray(0);
  m.stats.cached_meshes = static_cast<int>(m.meshes.size());
  m.stats.cpu_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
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
