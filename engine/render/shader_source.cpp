#include "engine/render/shader_source.h"

#include "dm_shader_files.h"

namespace eng {

std::string_view shader_file(std::string_view name) {
  for (const embedded::ShaderFile& f : embedded::kShaderFiles)
    if (f.name == name) return f.text;
  return {};
}

std::vector<std::string_view> shader_file_names() {
  std::vector<std::string_view> names;
  for (const embedded::ShaderFile& f : embedded::kShaderFiles) names.push_back(f.name);
  return names;
}

std::string shader_source(GlslDialect dialect, std::string_view body, std::string_view defines) {
  // ES has no default precision for floats in fragment shaders nor for shadow samplers; all
  // high, as the desktop computes, so both draw the same picture (a sampler's precision is
  // that of what it returns).
  std::string out = dialect == GlslDialect::Es300 ? "#version 300 es\n"
                                                    "precision highp float;\n"
                                                    "precision highp int;\n"
                                                    "precision highp sampler2D;\n"
                                                    "precision highp sampler2DShadow;\n"
                                                    "precision highp samplerCube;\n"
                                                  : "#version 330 core\n";
  out += defines;
  out += body;
  return out;
}

std::string srgb_define(bool shader_encodes) {
  return std::string("#define ENCODE_SRGB ") + (shader_encodes ? "1" : "0") + "\n";
}

}  // namespace eng
