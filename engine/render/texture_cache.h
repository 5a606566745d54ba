#pragma once
// The renderer's textures, each made once on first use: the procedural material textures,
// the UI's sprites (drawn, or read from the sprites folders), the default font's atlas and
// the pictures that came with models. Needs a current GL context.
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/gfx/mesh_renderer.h"
#include "engine/render/gl.h"
#include "engine/render/model_draw.h"

namespace eng {

class FontAtlas;

class TextureCache {
 public:
  // Sprite files are looked up in these folders, in order; the world's textures (materials
  // and models' pictures) are filtered with that anisotropy (UI sprites are drawn flat, with none).
  void init(std::vector<std::filesystem::path> sprite_dirs, float anisotropy = 1);
  void release();
  // A procedural material texture by name (repeating, mipmapped); 0 for none of that name.
  GLuint material(const std::string& name);
  // A UI sprite by name; the font's atlas for kFontTexture; any unknown name a white picture
  // (an image in its plain colour).
  GLuint sprite(const std::string& name);
  // Whether the sprite has no see-through texel.
  bool sprite_opaque(const std::string& name);
  // Binds the material's picture to unit 0 and says how the lit and plain shaders read it
  // (their TEXTURED mode): 2 a model's own picture by its uvs, 1 a procedural texture
  // mapped from the world, 0 none.
  int bind_material(const Material& m);
  // Uploads the default font's atlas again when the default changed (labels rebuilt after
  // the change point into the new atlas). The atlas in use, nullptr when there is no font.
  const FontAtlas* refresh_font();
  // Frees the model pictures nobody holds.
  void purge() { model_textures_.purge(); }

 private:
  std::vector<std::filesystem::path> sprite_dirs_;
  float anisotropy_ = 1;
  std::unordered_map<std::string, GLuint> materials_;  // 0: none of that name
  ModelTextures model_textures_;
  std::unordered_map<std::string, GLuint> sprites_;
  std::unordered_map<std::string, bool> opaque_sprites_;
  GLuint font_tex_ = 0;
  const FontAtlas* font_ = nullptr;
};

}  // namespace eng
