#pragma once
// Small OpenGL helpers the renderer's passes share, and the one place where a desktop
// context and an ES 3 one (WebGL 2) are told apart: every call that only desktop GL has
// goes through a helper here. Need a current GL context.
#include <string>
#include <string_view>

#include "engine/render/gl.h"
#include "engine/render/shader_source.h"

namespace eng {

// Whether the current context is OpenGL ES (always so in a browser).
bool context_is_es();
// The shader dialect the current context compiles.
GlslDialect context_dialect();

// A shader of that type from source; 0 with error set (the driver's log) when it fails.
GLuint compile(GLenum type, const std::string& src, std::string& error);
// A linked program of a vertex and a fragment shader's full sources; 0 with error set.
GLuint link(const std::string& vs, const std::string& fs, std::string& error);
// A linked program of the embedded shader files vs and fs ("sky.vert", "sky.frag") in the
// context's dialect, defines (whole #define lines) before each body; 0 with error set.
GLuint link_files(std::string_view vs, std::string_view fs, std::string& error,
                  std::string_view defines = {});

// Whether writes into an sRGB colour buffer encode (desktop GL switches it; ES always
// encodes into an sRGB buffer and a linear one takes the values as they are, which is what
// the shaders expect when they encode themselves).
void set_srgb_writes(bool on);
// The default framebuffer's colour buffer as glGetFramebufferAttachmentParameteriv names it.
GLenum default_color_attachment();
// A depth renderbuffer format of that many bits (ES has no 32-bit fixed-point depth: 24).
GLenum depth_format_of_bits(int bits);

}  // namespace eng
