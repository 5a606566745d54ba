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
// Whether the context draws on the CPU (Mesa's llvmpipe and softpipe, SwiftShader).
bool software_renderer();
// The most texels one anisotropic look-up may average on this context: 1 where the GL has
// neither GL_EXT_texture_filter_anisotropic nor OpenGL 4.6, in a browser (WebGL offers it
// only as an extension the page must turn on) and on a software renderer, which would take
// every extra tap on the CPU for every textured pixel (and whose anisotropic footprint
// rounds differently into an offscreen layer than into the window).
float max_anisotropy();
// Trilinear filtering of the bound 2D texture's mip levels, anisotropic up to `anisotropy`
// (clamped to what the context offers; 1 or less: none).
void set_mipmap_filtering(float anisotropy);
// A depth renderbuffer format of that many bits (ES has no 32-bit fixed-point depth: 24).
GLenum depth_format_of_bits(int bits);

}  // namespace eng
