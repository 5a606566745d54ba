#pragma once
// The renderer's shaders are written once, in engine/render/shaders/*.glsl, and compiled as
// GLSL 3.30 on a desktop context and as GLSL ES 3.00 on an ES 3 one (WebGL 2): only the
// first lines differ, the version and, for ES, the precisions. The files are embedded in
// the program at build time. Pure: no GL needed.
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class GlslDialect {
  Glsl330,  // desktop OpenGL 3.3 core
  Es300,    // OpenGL ES 3.0 and WebGL 2
};

// The text of the embedded shader file `name` ("lit.frag" for shaders/lit.frag.glsl), its
// #include lines resolved; empty when there is no such file.
std::string_view shader_file(std::string_view name);
// The names of every embedded file, sorted.
std::vector<std::string_view> shader_file_names();

// What the compiler is given: the dialect's version line (and precisions), then `defines`
// (whole #define lines), then `body`.
std::string shader_source(GlslDialect dialect, std::string_view body, std::string_view defines = {});

// The #define line of the shaders that write colour into the window: ENCODE_SRGB 1 when the
// window's framebuffer stores what it is given (the shaders then encode), 0 when it is an
// sRGB one that encodes on writing.
std::string srgb_define(bool shader_encodes);

}  // namespace eng
