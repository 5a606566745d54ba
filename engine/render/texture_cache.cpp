/*
 * Makes GL textures on demand and keeps them in maps by name until release. A lookup goes to the
 * map first; only a miss generates or loads pixels, uploads them through make_gl_texture and
 * stores the result, failures included. Sprites fill a second map at the same time, which records
 * whether their texels are opaque. The font atlas stands apart: refresh_font uploads it and sprite
 * only hands out its texture, so refresh_font has to run before text is drawn.
 */
#include "engine/render/texture_cache.h"

#include "engine/render/gl_util.h"
#include "engine/render/pixels.h"
#include "engine/render/ui_batch.h"
#include "engine/ui/font.h"

namespace eng {
namespace {

// Leaves the new texture bound to the active unit, since the filter and wrap calls act on whatever
// is bound there. Clamping keeps a sprite's opposite edge from bleeding in under linear filtering.
GLuint make_gl_texture(const Pixels& p, bool repeat, float anisotropy) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.width, p.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  set_mipmap_filtering(anisotropy);
  const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return t;
}

}  // namespace

void TextureCache::init(std::vector<std::filesystem::path> sprite_dirs, float anisotropy) {
  sprite_dirs_ = std::move(sprite_dirs);
  anisotropy_ = anisotropy;
  model_textures_.set_anisotropy(anisotropy);
}

// Needs the GL context still current. The handles and the maps go together, so a later lookup
// makes the texture anew instead of returning a deleted one.
void TextureCache::release() {
  model_textures_.release();
  for (auto& [k, t] : materials_)
    if (t) glDeleteTextures(1, &t);
  for (auto& [k, t] : sprites_) glDeleteTextures(1, &t);
  if (font_tex_) glDeleteTextures(1, &font_tex_);
  materials_.clear();
  sprites_.clear();
  opaque_sprites_.clear();
  font_tex_ = 0;
  font_ = nullptr;
}

GLuint TextureCache::material(const std::string& name) {
  if (name.empty()) return 0;
  auto it = materials_.find(name);
  if (it != materials_.end()) return it->second;
  const Pixels p = make_texture(name);
  // A name with no texture is stored as 0 too, so make_texture is not run for it again at the next
  // lookup.
  const GLuint t = p.empty() ? 0 : make_gl_texture(p, true, anisotropy_);
  materials_.emplace(name, t);
  return t;
}

GLuint TextureCache::sprite(const std::string& name) {
  if (name == kFontTexture) return font_tex_;
  auto it = sprites_.find(name);
  if (it != sprites_.end()) return it->second;
  // Generated sprites win over files of the same name. The white fallback is stored under the
  // requested name, so a missing file is searched for once, and one added later is not seen until
  // release.
  Pixels p = make_sprite(name);
  if (p.empty()) p = load_sprite_file(name, sprite_dirs_);
  if (p.empty()) p = make_sprite("white");
  const GLuint t = make_gl_texture(p, false, 1);
  sprites_.emplace(name, t);
  bool opaque = true;
  // Alpha is byte 3 of each RGBA texel, so this looks at bytes 3, 7, 11 and so on, and stops at
  // the first that is not 255.
  for (std::size_t i = 3; i < p.rgba.size() && opaque; i += 4) opaque = p.rgba[i] == 255;
  opaque_sprites_.emplace(name, opaque);
  return t;
}

bool TextureCache::sprite_opaque(const std::string& name) {
  if (name == kFontTexture) return false;
  // Called for its side effect: making the sprite is what fills opaque_sprites_.
  sprite(name);
  const auto it = opaque_sprites_.find(name);
  return it != opaque_sprites_.end() && it->second;
}

// A model's own picture wins over the named texture. With neither, the previous binding stays, and
// the returned 0 has to keep the shader from sampling it.
int TextureCache::bind_material(const Material& m) {
  const GLuint picture = model_textures_.texture(m.base_texture);
  const GLuint tex = picture ? picture : material(m.texture);
  if (tex) glBindTexture(GL_TEXTURE_2D, tex);
  return picture ? 2 : (tex ? 1 : 0);
}

const FontAtlas* TextureCache::refresh_font() {
  const FontAtlas* now = nullptr;
  try {
    now = &FontAtlas::get_default();
  } catch (const FontError&) {
    now = nullptr;  // labels stay blank; the UI system has logged why
  }
  // Atlases are told apart by address alone, so an unchanged default costs no upload.
  if (now == font_) return font_;
  font_ = now;
  if (!font_) return nullptr;
  // Coverage reads as white ink with that much opacity, so text shares the sprite shader.
  // Stored so rather than swizzled from one channel: WebGL 2 has no texture swizzle.
  const std::vector<std::uint8_t>& coverage = font_->bitmap();
  std::vector<std::uint8_t> ink(coverage.size() * 4, 255);
  for (std::size_t i = 0; i < coverage.size(); ++i) ink[i * 4 + 3] = coverage[i];
  // The texture name is kept from one atlas to the next, so a handle already given out by sprite
  // shows the new atlas.
  if (!font_tex_) glGenTextures(1, &font_tex_);
  glBindTexture(GL_TEXTURE_2D, font_tex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, font_->width(), font_->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               ink.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return font_;
}

}  // namespace eng
