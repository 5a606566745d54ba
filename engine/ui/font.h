#pragma once
// Font atlases: a TrueType font baked once with stb_truetype into an 8-bit coverage bitmap
// plus per-glyph metrics. Text meshes take their quads and texture coordinates from here and
// the window renderer uploads the same bitmap as the texture those coordinates point into.
// An atlas never changes after it is baked.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

// The UI font shipped with the game (DejaVu Sans, assets/fonts), relative to a folder of
// the data search path (engine/paths/data_root.h).
inline constexpr const char* kDefaultFontFile = "fonts/DejaVuSans.ttf";

// The font could not be read or baked; what() names the path.
class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Code points baked beyond printable ASCII and Latin-1, which are always baked: typographic
// quotes and dashes, the ellipsis, bullets, arrows, the coin and euro signs and the
// replacement char.
std::vector<char32_t> default_extra_codepoints();

// The shipped UI font's full path, the first kDefaultFontFile on the data search path.
// Throws FontError naming the file and every folder searched when none has it.
std::string shipped_font_path();

struct FontDef {
  // Empty: the shipped font (shipped_font_path()).
  std::string path;
  // Glyphs are baked at this pixel height (ascender to descender); labels scale from it, so
  // it trades atlas size for sharpness at large font sizes.
  float pixel_height = 48;
  // Starting side of the square atlas; doubled (up to 4096) until every glyph fits.
  int atlas_size = 512;
  std::vector<char32_t> extra_codepoints = default_extra_codepoints();
  // Code points the font lacks are baked from the font fontconfig picks for each of them
  // (an outline font of the system that has it); off, they fall back as glyph() says.
  bool system_fallback = true;
};

struct Glyph {
  char32_t codepoint = 0;
  // Quad corners relative to the pen on the baseline, in pixels at the baking height, y
  // down as in the bitmap (y0 is the top edge, above the baseline when negative).
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Texture coordinates of the quad, 0..1 over the atlas; v 0 is the bitmap's first row.
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  // Pen advance in pixels at the baking height.
  float advance = 0;
  // Blank glyphs (space) advance the pen but draw no quad.
  bool visible() const { return x1 > x0 && y1 > y0; }
};

class FontAtlas {
 public:
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // Reads and bakes the font. Throws FontError naming def.path when the file cannot be
  // read, is not a TrueType font, or its glyphs do not fit a 4096-pixel atlas. A fallback
  // font that cannot be read is skipped: its code points stay unbaked.
  static std::unique_ptr<FontAtlas> load(const FontDef& def);

  // The shared atlas of default_path(), baked on first use and kept for the process. Throws
  // FontError when that font cannot be read; the failure is remembered, so later calls
  // throw the same error without touching the disk until the path is changed.
  static const FontAtlas& get_default();
  // Another font for get_default(); takes effect at its next call (already built meshes
  // keep their quads until they are rebuilt). Labels and renderers must not hold on to the
  // previous default across this call.
  // An empty path is the shipped font.
  static void set_default_path(std::string path);
  static std::string default_path();

  const std::string& path() const { return path_; }
  // The system fonts glyphs were baked from, besides path(); in the order first used.
  const std::vector<std::string>& fallback_paths() const { return fallback_paths_; }
  float pixel_height() const { return pixel_height_; }
  // Vertical metrics in pixels at the baking height: ascent above the baseline (positive),
  // descent below it (negative), and the gap between one line's descent and the next ascent.
  float ascent() const { return ascent_; }
  float descent() const { return descent_; }
  float line_gap() const { return line_gap_; }
  // Baseline to baseline.
  float line_height() const { return ascent_ - descent_ + line_gap_; }

  // The coverage bitmap: width() x height() bytes, row by row from the top, 0 empty to 255
  // fully covered. Upload as a single-channel texture.
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& bitmap() const { return bitmap_; }

  // The baked glyph of cp, or nullptr when it was not baked (or the font lacks it).
  const Glyph* find(char32_t cp) const;
  // The glyph to draw for cp: its own, else U+FFFD, else '?'.
  const Glyph& glyph(char32_t cp) const;
  // Extra pen advance between a pair, pixels at the baking height (usually negative).
  float kerning(char32_t left, char32_t right) const;
  const std::vector<Glyph>& glyphs() const { return glyphs_; }

 private:
  FontAtlas() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string path_;
  std::vector<std::string> fallback_paths_;
  float pixel_height_ = 0;
  float ascent_ = 0, descent_ = 0, line_gap_ = 0;
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> bitmap_;
  std::vector<Glyph> glyphs_;
  std::unordered_map<char32_t, std::size_t> index_;
  Glyph blank_;
};

}  // namespace eng
