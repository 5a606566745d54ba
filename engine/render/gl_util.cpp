/*
 * Answers what the current context can do and builds shader programs to suit it. Browser builds
 * settle most questions at compile time, while desktop builds ask the driver at run time, with
 * context_is_es() behind most of the choices. link_files() finds the embedded sources, has them
 * written in the context's dialect and passes them to link(), which calls compile() for each
 * stage. Failures come back as 0 with a message in error.
 */
#include "engine/render/gl_util.h"

#include <cstring>
#include <string_view>

namespace eng {

bool context_is_es() {
#ifdef __EMSCRIPTEN__
  return true;
#else
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // ES contexts start their version string with these nine characters, whereas desktop ones start
  // with the number. A null string counts as desktop.
  return version && std::strncmp(version, "OpenGL ES", 9) == 0;
#endif
}

bool software_renderer() {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!name) return false;
  const std::string_view n(name);
  return n.find("llvmpipe") != n.npos || n.find("softpipe") != n.npos || n.find("SwiftShader") != n.npos;
}

float max_anisotropy() {
#ifdef __EMSCRIPTEN__
  return 1;
#else
  // The extension's enums are the 4.6 core ones (GL_TEXTURE_MAX_ANISOTROPY, 0x84FE).
  if (software_renderer()) return 1;
  if (!epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") &&
      !epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic"))
    return 1;
  GLfloat most = 1;
  glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
  // Keeps the result at 1 or more, so callers can take 1 to mean no anisotropy.
  return most > 1 ? most : 1;
#endif
}

// Changes the texture bound to GL_TEXTURE_2D, so bind it first. Asking for 8 where the context
// offers 4 sets 4.
void set_mipmap_filtering(float anisotropy) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
#ifndef __EMSCRIPTEN__
  const float most = max_anisotropy();
  if (anisotropy > 1 && most > 1)
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy < most ? anisotropy : most);
#endif
}

GlslDialect context_dialect() { return context_is_es() ? GlslDialect::Es300 : GlslDialect::Glsl330; }

GLuint compile(GLenum type, const std::string& src, std::string& error) {
  GLuint s = glCreateShader(type);
  const char* text = src.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Holds 1023 characters and the terminator; a longer log is cut.
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("shader does not compile: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint link(const std::string& vs, const std::string& fs, std::string& error) {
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
  // Deleting an attached shader only marks it: it lives until the program goes, so neither outcome
  // of the link needs further clean-up.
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

GLuint link_files(std::string_view vs, std::string_view fs, std::string& error, std::string_view defines) {
  // Checked first so that a misspelt name is reported as such and not as a compile error of an
  // empty source.
  for (std::string_view name : {vs, fs})
    if (shader_file(name).empty()) {
      error = "no shader file " + std::string(name) + ".glsl in the program";
      return 0;
    }
  const GlslDialect dialect = context_dialect();
  const GLuint p = link(shader_source(dialect, shader_file(vs), defines),
                        shader_source(dialect, shader_file(fs), defines), error);
  // Puts the file names before the driver's log, which does not know them.
  if (!p) error = std::string(vs) + " + " + std::string(fs) + ": " + error;
  return p;
}

void set_srgb_writes(bool on) {
#ifndef __EMSCRIPTEN__
  // GL_FRAMEBUFFER_SRGB is not part of core ES 3, where switching it would raise a GL error.
  if (context_is_es()) return;
  if (on)
    glEnable(GL_FRAMEBUFFER_SRGB);
  else
    glDisable(GL_FRAMEBUFFER_SRGB);
#else
  (void)on;
#endif
}

GLenum default_color_attachment() {
#ifndef __EMSCRIPTEN__
  if (!context_is_es()) return GL_BACK_LEFT;
#endif
  return GL_BACK;
}

GLenum depth_format_of_bits(int bits) {
  if (bits == 16) return GL_DEPTH_COMPONENT16;
#ifndef __EMSCRIPTEN__
  if (bits == 32 && !context_is_es()) return GL_DEPTH_COMPONENT32;
#endif
  // Also the answer for unlisted sizes: 0, 24 or, on ES, 32 bits all give 24.
  return GL_DEPTH_COMPONENT24;
}

}  // namespace eng
