#include "engine/ui/font.h"

#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif
#include <stb_truetype.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "engine/paths/data_root.h"
#include "engine/platform/files/file_io.h"

namespace eng {

struct FontAtlas::Impl {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  float scale = 1;  // font units to pixels at the baking height
  // Baked from a system font: no kerning pairs with the shipped font's glyphs.
  std::unordered_set<char32_t> from_fallback;
  // stb_truetype looks a pair up in the font's tables each time (a linear walk of the GPOS
  // pair sets for this font); a label asks for the same few hundred pairs over and over.
  // The atlas is shared, so the cache has its own lock.
  mutable std::mutex kerning_mutex;
  mutable std::unordered_map<std::uint64_t, float> kerning_cache;
};

namespace {

constexpr int kMaxAtlasSize = 4096;

// The largest shipped or system font is a few megabytes (CJK fonts reach about 20).
constexpr std::size_t kMaxFontFile = 64 * kMiB;

std::vector<unsigned char> read_file(const std::string& path) {
  const FileRead read = read_small_file(path, kMaxFontFile, "font file");
  if (!read.ok()) throw FontError("cannot read font file " + read.error);
  if (read.bytes.empty()) throw FontError("cannot read font file '" + path + "': the file is empty");
  return {read.bytes.begin(), read.bytes.end()};
}

std::uint32_t be32(const std::vector<unsigned char>& d, std::size_t at) {
  return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) | (std::uint32_t{d[at + 2]} << 8) |
         d[at + 3];
}

// stb_truetype trusts its input; it would read past the buffer of a truncated or foreign
// file. So the header and every table record are checked against the file size first.
bool plausible_font(const std::vector<unsigned char>& d) {
  if (d.size() < 12) return false;
  const std::uint32_t tag = be32(d, 0);
  const bool known = tag == 0x00010000u || tag == 0x31000000u /* "1\0\0\0" */ ||
                     tag == 0x74727565u /* true */ || tag == 0x74797031u /* typ1 */ ||
                     tag == 0x4F54544Fu /* OTTO */;
  if (!known) return false;
  const std::size_t tables = (std::size_t{d[4]} << 8) | d[5];
  if (tables == 0 || d.size() < 12 + tables * 16) return false;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t rec = 12 + i * 16;
    const std::uint64_t offset = be32(d, rec + 8), length = be32(d, rec + 12);
    if (offset + length > d.size()) return false;
  }
  return true;
}

void add_unique(std::vector<char32_t>& list, char32_t cp) {
  if (std::find(list.begin(), list.end(), cp) == list.end()) list.push_back(cp);
}

// A font that supplies glyphs the main font lacks; its bytes must outlive the baking.
struct FallbackFont {
  std::string path;
  std::vector<unsigned char> data;
  std::vector<int> codepoints;
};

// The file of the outline font fontconfig prefers for cp, or empty when no installed font
// has it (fontconfig answers its best match even then, so the match's own charset is
// checked).
std::string system_font_for(char32_t cp) {
#ifdef __EMSCRIPTEN__
  // A page has no installed fonts to ask: the shipped font is the only one.
  (void)cp;
  return {};
#else
  if (!FcInit()) return {};
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  if (!pattern) return {};
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, static_cast<FcChar32>(cp));
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string file;
  if (match) {
    FcCharSet* has = nullptr;
    FcChar8* path = nullptr;
    FcBool outline = FcFalse;
    if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, cp) &&
        FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
        FcPatternGetBool(match, FC_OUTLINE, 0, &outline) == FcResultMatch && outline)
      file = reinterpret_cast<const char*>(path);
    FcPatternDestroy(match);
  }
  FcCharSetDestroy(wanted);
  FcPatternDestroy(pattern);
  return file;
#endif
}

// Groups the code points the main font lacks by the system font that has them. Files that
// cannot be read or that stb_truetype cannot take (collections, bitmap-only fonts) are
// skipped, and so are their code points.
std::vector<FallbackFont> find_fallbacks(const std::vector<char32_t>& missing) {
  std::map<std::string, std::size_t> by_path;
  std::vector<FallbackFont> out;
  std::unordered_set<std::string> unusable;
  for (char32_t cp : missing) {
    const std::string path = system_font_for(cp);
    if (path.empty() || unusable.contains(path)) continue;
    auto it = by_path.find(path);
    if (it == by_path.end()) {
      FallbackFont f{.path = path};
      try {
        f.data = read_file(path);
      } catch (const FontError&) {
        unusable.insert(path);
        continue;
      }
      stbtt_fontinfo info{};
      if (!plausible_font(f.data) || !stbtt_InitFont(&info, f.data.data(), 0) ||
          stbtt_FindGlyphIndex(&info, static_cast<int>(cp)) == 0) {
        unusable.insert(path);
        continue;
      }
      it = by_path.emplace(path, out.size()).first;
      out.push_back(std::move(f));
    }
    out[it->second].codepoints.push_back(static_cast<int>(cp));
  }
  return out;
}

struct DefaultFont {
  std::mutex mutex;
  std::string path;  // empty: the shipped font
  std::unique_ptr<FontAtlas> atlas;
  std::string error;  // the last failure for path, empty when none
  // Atlases replaced by set_default_path stay alive: meshes and textures made from them
  // may still be in use until their next rebuild.
  std::vector<std::unique_ptr<FontAtlas>> retired;
};

DefaultFont& default_font() {
  static DefaultFont d;
  return d;
}

}  // namespace

std::vector<char32_t> default_extra_codepoints() {
  return {
      U'\u2013', U'\u2014', U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2022',
      U'\u2026', U'\u2190', U'\u2191', U'\u2192', U'\u2193', U'\u20AC', U'\u2122',
      U'\u25B6', U'\u25C0', U'\u2605', U'\u2713', U'\u26C0', U'\uFFFD',
  };
}

std::string shipped_font_path() {
  const DataSearchPath search = current_data_path();
  if (auto found = find_data_file(search, kDefaultFontFile)) return found->string();
  throw FontError(std::string("the UI font ") + kDefaultFontFile +
                  " is missing: it is in none of the data folders (" + describe(search) + ")");
}

FontAtlas::~FontAtlas() = default;

std::unique_ptr<FontAtlas> FontAtlas::load(const FontDef& requested) {
  FontDef def = requested;
  if (def.path.empty()) def.path = shipped_font_path();
  if (!(def.pixel_height > 0)) throw FontError("font '" + def.path + "': the baking height must be positive");
  auto impl = std::make_unique<Impl>();
  impl->data = read_file(def.path);
  if (!plausible_font(impl->data) || !stbtt_InitFont(&impl->info, impl->data.data(), 0))
    throw FontError("font file '" + def.path + "' is not a TrueType font");
  impl->scale = stbtt_ScaleForPixelHeight(&impl->info, def.pixel_height);

  std::unique_ptr<FontAtlas> atlas(new FontAtlas());
  atlas->path_ = def.path;
  atlas->pixel_height_ = def.pixel_height;
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&impl->info, &ascent, &descent, &gap);
  atlas->ascent_ = static_cast<float>(ascent) * impl->scale;
  atlas->descent_ = static_cast<float>(descent) * impl->scale;
  atlas->line_gap_ = static_cast<float>(gap) * impl->scale;

  std::vector<char32_t> wanted;
  for (char32_t cp = 0x20; cp < 0x7F; ++cp) wanted.push_back(cp);
  for (char32_t cp = 0xA0; cp <= 0xFF; ++cp) wanted.push_back(cp);
  add_unique(wanted, U'?');
  for (char32_t cp : def.extra_codepoints) add_unique(wanted, cp);
  // Code points the font lacks would bake its "missing" box under their own name; leaving
  // them out lets glyph() fall back to U+FFFD or '?' the same way for every missing one.
  std::vector<int> codepoints;
  std::vector<char32_t> missing;
  for (char32_t cp : wanted) {
    if (stbtt_FindGlyphIndex(&impl->info, static_cast<int>(cp)) != 0)
      codepoints.push_back(static_cast<int>(cp));
    else
      missing.push_back(cp);
  }
  if (codepoints.empty()) throw FontError("font file '" + def.path + "' has none of the Latin-1 glyphs");
  std::vector<FallbackFont> fallbacks;
  if (def.system_fallback && !missing.empty()) fallbacks = find_fallbacks(missing);
  // One packing pass per font into the same bitmap: first the main font, then each fallback.
  struct Source {
    const unsigned char* data;
    const std::vector<int>* codepoints;
  };
  std::vector<Source> sources{{impl->data.data(), &codepoints}};
  for (const auto& f : fallbacks) sources.push_back({f.data.data(), &f.codepoints});
  std::size_t total = 0;
  for (const auto& src : sources) total += src.codepoints->size();

  std::vector<stbtt_packedchar> packed(total);
  int size = std::clamp(def.atlas_size, 64, kMaxAtlasSize);
  for (;; size *= 2) {
    if (size > kMaxAtlasSize)
      throw FontError("font '" + def.path + "': the glyphs do not fit a " + std::to_string(kMaxAtlasSize) +
                      "-pixel atlas at this baking height");
    atlas->bitmap_.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
    stbtt_pack_context pc;
    // One pixel of padding keeps linear filtering from bleeding neighbours into a glyph.
    if (!stbtt_PackBegin(&pc, atlas->bitmap_.data(), size, size, 0, 1, nullptr))
      throw FontError("font '" + def.path + "': out of memory while baking");
    stbtt_PackSetOversampling(&pc, 1, 1);
    bool fitted = true;
    std::size_t at = 0;
    for (const auto& src : sources) {
      stbtt_pack_range range{};
      range.font_size = def.pixel_height;
      range.array_of_unicode_codepoints = const_cast<int*>(src.codepoints->data());
      range.num_chars = static_cast<int>(src.codepoints->size());
      range.chardata_for_range = packed.data() + at;
      at += src.codepoints->size();
      if (!stbtt_PackFontRanges(&pc, src.data, 0, &range, 1)) fitted = false;
    }
    stbtt_PackEnd(&pc);
    if (fitted) break;
  }
  atlas->width_ = atlas->height_ = size;

  std::vector<int> all = codepoints;
  for (const auto& f : fallbacks) {
    all.insert(all.end(), f.codepoints.begin(), f.codepoints.end());
    atlas->fallback_paths_.push_back(f.path);
    for (int cp : f.codepoints) impl->from_fallback.insert(static_cast<char32_t>(cp));
  }
  const float inv = 1.0f / static_cast<float>(size);
  atlas->glyphs_.reserve(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    const stbtt_packedchar& p = packed[i];
    Glyph g;
    g.codepoint = static_cast<char32_t>(all[i]);
    g.x0 = p.xoff, g.y0 = p.yoff, g.x1 = p.xoff2, g.y1 = p.yoff2;
    g.u0 = p.x0 * inv, g.v0 = p.y0 * inv, g.u1 = p.x1 * inv, g.v1 = p.y1 * inv;
    g.advance = p.xadvance;
    atlas->index_[g.codepoint] = atlas->glyphs_.size();
    atlas->glyphs_.push_back(g);
  }
  atlas->impl_ = std::move(impl);
  return atlas;
}

const Glyph* FontAtlas::find(char32_t cp) const {
  auto it = index_.find(cp);
  return it == index_.end() ? nullptr : &glyphs_[it->second];
}

const Glyph& FontAtlas::glyph(char32_t cp) const {
  if (const Glyph* g = find(cp)) return *g;
  if (const Glyph* g = find(U'\uFFFD')) return *g;
  if (const Glyph* g = find(U'?')) return *g;
  return blank_;
}

float FontAtlas::kerning(char32_t left, char32_t right) const {
  if (!impl_ || impl_->from_fallback.contains(left) || impl_->from_fallback.contains(right)) return 0;
  const std::uint64_t key = (static_cast<std::uint64_t>(left) << 32) | right;
  std::lock_guard lock(impl_->kerning_mutex);
  if (const auto it = impl_->kerning_cache.find(key); it != impl_->kerning_cache.end()) return it->second;
  const int k = stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(left), static_cast<int>(right));
  const float advance = static_cast<float>(k) * impl_->scale;
  impl_->kerning_cache.emplace(key, advance);
  return advance;
}

const FontAtlas& FontAtlas::get_default() {
  DefaultFont& d = default_font();
  std::lock_guard lock(d.mutex);
  if (d.atlas) return *d.atlas;
  if (!d.error.empty()) throw FontError(d.error);
  try {
    d.atlas = load(FontDef{.path = d.path});
  } catch (const FontError& e) {
    d.error = e.what();
    throw;
  }
  return *d.atlas;
}

void FontAtlas::set_default_path(std::string path) {
  DefaultFont& d = default_font();
  std::lock_guard lock(d.mutex);
  // The same path again is a retry (the file may have been fixed since the last failure).
  d.error.clear();
  if (path == d.path) return;
  d.path = std::move(path);
  if (d.atlas) d.retired.push_back(std::move(d.atlas));
}

std::string FontAtlas::default_path() {
  DefaultFont& d = default_font();
  std::lock_guard lock(d.mutex);
  if (d.atlas) return d.atlas->path();
  if (!d.path.empty()) return d.path;
  try {
    return shipped_font_path();
  } catch (const FontError&) {
    return kDefaultFontFile;
  }
}

}  // namespace eng
