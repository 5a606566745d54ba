// The shaders are written once and compiled as GLSL 3.30 on the desktop and as GLSL ES 3.00
// in a browser (WebGL 2). Every program the renderer links, in every variant, goes through
// glslang's reference compiler in both dialects; and where Mesa offers an OpenGL ES 3
// context, the renderer runs on it and must draw the picture the desktop context draws.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/core/game.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/render/lit_pass.h"
#include "engine/render/shader_source.h"
#include "engine/ui/widgets.h"
#include "tests/engine/render/gl_fixture.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

// One program as the renderer links it: two embedded files and the #define lines of one
// of its variants.
struct Program {
  std::string vs, fs, defines;
};

// Every program and variant the renderer can link, at every quality.
std::vector<Program> every_program() {
  std::vector<Program> out = {{"mesh.vert", "mesh.frag", ""},
                              {"line.vert", "line.frag", ""},
                              {"ui.vert", "ui.frag", ""},
                              {"depth.vert", "depth.frag", ""}};
  for (bool encode : {false, true})
    for (const char* name : {"sky", "skid_mark", "particle"})
      out.push_back({std::string(name) + ".vert", std::string(name) + ".frag", eng::srgb_define(encode)});
  std::set<std::string> lit;
  for (eng::Quality q : {eng::Quality::Low, eng::Quality::Medium, eng::Quality::High})
    for (int textured = 0; textured < 3; ++textured)
      for (bool shadowed : {false, true})
        for (bool fill : {false, true})
          for (bool fogged : {false, true})
            for (bool env : {false, true})
              for (bool encode : {false, true})
                lit.insert(eng::lit_defines({textured, shadowed, fill, fogged, env}, q, encode));
  for (const std::string& defines : lit) out.push_back({"lit.vert", "lit.frag", defines});
  return out;
}

// Runs a command; its exit status and what it printed.
std::pair<int, std::string> run(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return {-1, "cannot run " + command};
  std::array<char, 4096> buf{};
  while (std::fgets(buf.data(), buf.size(), p)) out += buf.data();
  const int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

class ShaderDialects : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "dm-shaders-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    std::ofstream(p) << text;
    return p;
  }
  fs::path dir_;
};

TEST_F(ShaderDialects, EveryProgramCompilesAndLinksAsGlsl330AndAsGlslEs300) {
  const auto [status, version] = run("glslangValidator --version");
  ASSERT_EQ(status, 0) << "glslang's glslangValidator is needed (Debian's glslang-tools, which "
                          "scripts/setup installs): "
                       << version;
  const std::vector<Program> programs = every_program();
  // Every vertex and fragment file is some program's: a new one must join the list above.
  std::set<std::string> used;
  for (const Program& p : programs) used.insert(p.vs), used.insert(p.fs);
  for (std::string_view name : eng::shader_file_names()) {
    const bool stage = name.ends_with(".vert") || name.ends_with(".frag");
    EXPECT_TRUE(!stage || used.count(std::string(name))) << name << " is in no program of the list";
  }
  EXPECT_GE(programs.size(), 4u + 6u + 72u);
  const struct {
    eng::GlslDialect dialect;
    const char* name;
  } dialects[] = {{eng::GlslDialect::Glsl330, "glsl330"}, {eng::GlslDialect::Es300, "es300"}};
  for (const auto& d : dialects) {
    SCOPED_TRACE(d.name);
    // Each program linked on its own (-l checks the stages' interfaces against each other);
    // one run of the validator for all of them.
    std::string command = "cd '" + dir_.string() + "' && status=0; ";
    for (std::size_t i = 0; i < programs.size(); ++i) {
      const Program& p = programs[i];
      const std::string stem = std::string(d.name) + "-" + std::to_string(i) + "-";
      for (const std::string& file : {p.vs, p.fs}) {
        const std::string_view body = eng::shader_file(file);
        ASSERT_FALSE(body.empty()) << "no embedded " << file;
        write(stem + file, eng::shader_source(d.dialect, body, p.defines));
      }
      command += "glslangValidator -l " + stem + p.vs + " " + stem + p.fs + " >" + stem +
                 "log || { status=1; echo " + stem + p.vs + " + " + p.fs + "; sed 1,2d " + stem + "log; }; ";
    }
    command += "exit $status";
    const auto [rc, out] = run(command);
    EXPECT_EQ(rc, 0) << out;
  }
}

TEST(ShaderSource, TheDialectDecidesOnlyThePreamble) {
  const std::string body = "void main() {}\n", defines = "#define A 1\n";
  const std::string desktop = eng::shader_source(eng::GlslDialect::Glsl330, body, defines);
  const std::string es = eng::shader_source(eng::GlslDialect::Es300, body, defines);
  EXPECT_EQ(desktop, "#version 330 core\n#define A 1\nvoid main() {}\n");
  EXPECT_TRUE(es.starts_with("#version 300 es\n")) << es;
  EXPECT_TRUE(es.ends_with(defines + body)) << es;
  for (const char* p : {"precision highp float;", "precision highp sampler2DShadow;"})
    EXPECT_NE(es.find(p), std::string::npos) << p;
  // No file carries a version line of its own: the preamble must stay the first line.
  for (std::string_view name : eng::shader_file_names())
    EXPECT_EQ(eng::shader_file(name).find("#version"), std::string_view::npos) << name;
  EXPECT_TRUE(eng::shader_file("no-such.frag").empty());
}

// A lit open-sky scene with fog, a see-through pane, a label and a picture: what the
// desktop and an ES 3 context must draw alike.
void build_outdoor(eng::Scene& s) {
  auto& sun = s.create("Sun").add<eng::SceneLight>();
  sun.direction = {0.4f, -0.8f, 0.3f};
  sun.fog_start = 20;
  sun.fog_end = 90;
  auto box = [&](const char* name, eng::Vec3 at, eng::Vec3 size, eng::Color color, const char* texture = "") {
    auto& o = s.create(name);
    o.transform().set_position(at);
    auto& m = o.add<eng::MeshRenderer>();
    m.size = size;
    m.materials[0].color = color;
    m.materials[0].texture = texture;
  };
  box("Ground", {0, -0.5f, 0}, {200, 1, 200}, {0.55f, 0.6f, 0.5f, 1}, "grass");
  box("Road", {0, 0.01f, 20}, {6, 0.02f, 80}, {0.4f, 0.4f, 0.42f, 1}, "asphalt");
  box("Near", {-2, 1, 4}, {1.5f, 2, 1.5f}, {0.8f, 0.3f, 0.2f, 1});
  box("Far", {6, 4, 60}, {8, 8, 8}, {0.7f, 0.7f, 0.75f, 1});
  box("Pane", {1.5f, 1.2f, 2}, {2, 1.5f, 0.05f}, {0.4f, 0.7f, 1, 0.5f});
  auto& cam = s.create("Cam");
  cam.transform().set_position({0, 3, -8});
  cam.transform().look_at({0, 1, 6});
  cam.add<eng::Camera>();
  auto& canvas = s.create("Canvas");
  canvas.add<eng::Canvas>();
  auto widget = [&](const char* name, eng::Vec2 at, eng::Vec2 size) -> eng::Object& {
    auto& o = s.create(name, &canvas);
    auto& r = o.add<eng::RectTransform>();
    r.anchor_min = r.anchor_max = {0, 0};
    r.anchored_position = at;
    r.size = size;
    return o;
  };
  widget("Badge", {1180, 640}, {120, 80}).add<eng::Image>().color = {0.9f, 0.8f, 0.1f, 0.8f};
  auto& text = widget("Label", {300, 660}, {500, 80}).add<eng::Text>();
  text.set_text("DRIFT 1234");
  text.set_font_size(48);
}

// An offscreen window with an OpenGL ES 3.0 context, when Mesa has one.
class EsContext {
 public:
  EsContext(int width, int height) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // As a browser's canvas: 8-bit colour that stores what it is given, not sRGB.
    SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 0);
    window_ = SDL_CreateWindow("es3", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_) context_ = SDL_GL_CreateContext(window_);
    if (context_) SDL_GL_MakeCurrent(window_, context_);
    if (!context_) error_ = SDL_GetError();
    SDL_GL_ResetAttributes();
  }
  ~EsContext() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
  }
  EsContext(const EsContext&) = delete;
  EsContext& operator=(const EsContext&) = delete;
  bool ok() const { return context_ != nullptr; }
  const std::string& error() const { return error_; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::string error_;
};

struct Difference {
  int pixels = 0;  // differing by more than 2 in some channel
  int most = 0;
};
Difference compare(const eng::Pixels& a, const eng::Pixels& b) {
  Difference d;
  for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
    int worst = 0;
    for (std::size_t c = 0; c < 3; ++c)
      worst = std::max(worst, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
    d.pixels += worst > 2;
    d.most = std::max(d.most, worst);
  }
  return d;
}

using test::RenderGlTest;

TEST_F(RenderGlTest, AnEs3ContextDrawsThePictureTheDesktopDrawsAtEveryQualityAndPlain) {
  constexpr int w = kWidth, h = kHeight;
  const struct {
    const char* name;
    eng::RenderConfig config;
  } configs[] = {{"low", {.quality = eng::Quality::Low}},
                 {"medium", {.quality = eng::Quality::Medium}},
                 {"high", {.quality = eng::Quality::High}},
                 {"plain", {.legacy = true}}};
  std::vector<eng::Pixels> desktop;
  for (const auto& c : configs) {
    use(c.config);
    test::Harness harness;
    harness.load(build_outdoor);
    harness.step();  // lays the label out
    renderer_->draw(harness.game(), w, h);
    desktop.push_back(renderer_->read_pixels(w, h));
  }
  renderer_.reset();
  EsContext es(w, h);
  if (!es.ok()) GTEST_SKIP() << "no OpenGL ES 3 context here: " << es.error();
  for (std::size_t i = 0; i < std::size(configs); ++i) {
    SCOPED_TRACE(configs[i].name);
    std::string error;
    auto renderer = eng::Renderer::create(error, configs[i].config);
    ASSERT_TRUE(renderer) << error;
    test::Harness harness;
    harness.load(build_outdoor);
    harness.step();
    renderer->draw(harness.game(), w, h);
    const eng::Pixels got = renderer->read_pixels(w, h);
    if (const char* dir = std::getenv("DM_SCREENSHOT_DIR")) {
      std::string e;
      const std::string q = configs[i].name;
      eng::write_png(fs::path(dir) / ("desktop-" + q + ".png"), desktop[i], e);
      eng::write_png(fs::path(dir) / ("es3-" + q + ".png"), got, e);
    }
    const Difference d = compare(desktop[i], got);
    // The shaders' own sRGB curve against the window's: a step or two of rounding apart.
    // Only the see-through pane (1.3 % of the window) differs by more: on the linear canvas
    // it blends in encoded light, on the sRGB window in linear light.
    EXPECT_LE(d.most, 8) << d.pixels << " pixels differ by more than 2";
    EXPECT_LE(d.pixels, w * h / 50) << "differ by more than 2, by up to " << d.most;
    // Standing still, the frames after it come from the still layer (its framebuffer and the
    // copy are ES calls too) and show the same picture.
    int layered = 0;
    for (int f = 0; f < 3; ++f) {
      renderer->draw(harness.game(), w, h);
      layered += renderer->stats().from_still_layer;
      const Difference again = compare(got, renderer->read_pixels(w, h));
      // Mesa rounds a few colours a step apart between the window and the layer.
      EXPECT_LE(again.most, 1) << "frame " << f + 1 << ": " << again.pixels
                               << " pixels differ by more than 2";
    }
    if (!configs[i].config.legacy) {
      EXPECT_GE(layered, 2);
    }
  }
}

}  // namespace
