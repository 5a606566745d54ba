/*
 * Turns UTF-8 text into line metrics and glyph quads. Measuring and mesh building take the same
 * path: decode to code points, split into lines, then walk each line adding scaled advances and
 * kerning, so the same def gives both the same line breaks. Size fitting repeats the measurement
 * at trial sizes, and its result goes into the def before the mesh is built. Immediate-pass labels
 * use the same builder and are mirrored afterwards.
 */
#include "engine/ui/text_layout.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/gui.h"
#include "engine/ui/utf8.h"

namespace eng {

namespace {

constexpr int kTabSpaces = 4;

// A tab's width comes from the space glyph, so wrapping, measuring and drawing agree on it without
// looking up a tab glyph.
float advance_of(const FontAtlas& font, char32_t cp) {
  if (cp == U'\t') return font.glyph(U' ').advance * kTabSpaces;
  return font.glyph(cp).advance;
}

// Splits at explicit breaks, then (with wrap) greedily at spaces; a space that ends a line
// by wrapping is dropped, and a word longer than the line is cut where it overflows.
std::vector<std::u32string> split_lines(const FontAtlas& font, const std::u32string& text, float scale,
                                        bool wrap, float width) {
  // One line exists from the start, so the result is never empty and callers can take lines.size()
  // - 1 without underflow. A trailing break counts: "a\n" gives "a" and an empty line.
  std::vector<std::u32string> lines(1);
  for (char32_t cp : text) {
    if (cp == U'\r') continue;
    if (cp == U'\n')
      lines.emplace_back();
    else
      lines.back().push_back(cp);
  }
  // The negated test makes a NaN width, like zero or less, mean no wrapping.
  if (!wrap || !(width > 0)) return lines;
  std::vector<std::u32string> out;
  for (const std::u32string& line : lines) {
    std::u32string rest = line;
    for (;;) {
      float pen = 0;
      std::size_t cut = rest.size();
      std::size_t last_space = std::u32string::npos;
      for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == U' ') last_space = i;
        pen += advance_of(font, rest[i]) * scale;
        // Spaces may hang past the edge. With glyphs 10 wide and a width of 50, "hello world"
        // reaches 60 at the space and 70 at the w, which cuts at index 5 and leaves "hello" and
        // "world".
        if (pen > width && rest[i] != U' ') {
          // A space at index 0 is no cut point, since it would give an empty line. Taking at least
          // one character lets the loop end even when a single glyph is wider than the line.
          cut = (last_space != std::u32string::npos && last_space > 0) ? last_space
                                                                       : std::max<std::size_t>(i, 1);
          break;
        }
      }
      if (cut >= rest.size()) {
        out.push_back(rest);
        break;
      }
      out.push_back(rest.substr(0, cut));
      rest.erase(0, rest[cut] == U' ' ? cut + 1 : cut);
    }
  }
  return out;
}

float line_width(const FontAtlas& font, std::u32string_view line, float scale) {
  float pen = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    pen += advance_of(font, line[i]) * scale;
    if (i + 1 < line.size()) pen += font.kerning(line[i], line[i + 1]) * scale;
  }
  return pen;
}

}  // namespace

Vec2 measure_text(const FontAtlas& font, std::string_view utf8, const TextLayoutDef& def) {
  if (utf8.empty() || !(def.font_size > 0)) return {0, 0};
  const float scale = def.font_size / font.pixel_height();
  const std::vector<std::u32string> lines = split_lines(font, utf8_decode(utf8), scale, def.wrap, def.w);
  float widest = 0;
  for (const std::u32string& line : lines) widest = std::max(widest, line_width(font, line, scale));
  // Three lines take two line heights plus one ascender-to-descender span; descent is subtracted,
  // so it counts as negative below the baseline.
  const float height = static_cast<float>(lines.size() - 1) * font.line_height() * scale +
                       (font.ascent() - font.descent()) * scale;
  return {widest, height};
}

float fit_font_size(const FontAtlas& font, std::string_view utf8, const TextLayoutDef& def, float min_size) {
  // Half a pixel of slack: sizes computed as fractions of a rectangle land on its edge.
  constexpr float kSlack = 0.5f;
  const bool bounded_w = def.w > 0, bounded_h = def.h > 0;
  auto fits = [&](float size) {
    TextLayoutDef at = def;
    at.font_size = size;
    const Vec2 m = measure_text(font, utf8, at);
    return (!bounded_w || m.x <= def.w + kSlack) && (!bounded_h || m.y <= def.h + kSlack);
  };
  // A requested size already at or below min_size is returned unchanged, never raised to it.
  if ((!bounded_w && !bounded_h) || fits(def.font_size) || def.font_size <= min_size) return def.font_size;
  if (!fits(min_size)) return min_size;
  // Fitting is monotonic enough in the size for a bisection to a tenth of a pixel.
  float lo = min_size, hi = def.font_size;
  // Throughout, lo is a size that fits and hi one that does not, so returning lo keeps the text
  // inside. From 8 and 32 the gap of 24 halves eight times to 0.09.
  while (hi - lo > 0.1f) {
    const float mid = (lo + hi) / 2;
    (fits(mid) ? lo : hi) = mid;
  }
  return lo;
}

float text_width(const FontAtlas& font, std::u32string_view line, float font_size) {
  return line_width(font, line, font_size / font.pixel_height());
}

TextMesh build_text_mesh(const FontAtlas& font, std::string_view utf8, const TextLayoutDef& def) {
  TextMesh mesh;
  if (utf8.empty() || !(def.font_size > 0)) return mesh;
  const float scale = def.font_size / font.pixel_height();
  const std::vector<std::u32string> lines = split_lines(font, utf8_decode(utf8), scale, def.wrap, def.w);

  const float line_h = font.line_height() * scale;
  const float block_h =
      static_cast<float>(lines.size() - 1) * line_h + (font.ascent() - font.descent()) * scale;
  float block_top;
  switch (def.align) {
    case TextAlign::UpperLeft:
    case TextAlign::UpperCenter:
    case TextAlign::UpperRight:
      block_top = def.y + def.h;
      break;
    case TextAlign::LowerLeft:
    case TextAlign::LowerCenter:
    case TextAlign::LowerRight:
      // The block's bottom rests on the rectangle's bottom, so text that is too tall spills out
      // above; the upper alignments spill below.
      block_top = def.y + block_h;
      break;
    default:
      // Left, centre and right middle rows: with y 0, h 100 and a block of 40, the top is 50 + 20
      // = 70.
      block_top = def.y + def.h * 0.5f + block_h * 0.5f;
      break;
  }
  float baseline = block_top - font.ascent() * scale;

  for (const std::u32string& line : lines) {
    const float lw = line_width(font, line, scale);
    float pen;
    switch (def.align) {
      case TextAlign::UpperLeft:
      case TextAlign::MiddleLeft:
      case TextAlign::LowerLeft:
        pen = def.x;
        break;
      case TextAlign::UpperRight:
      case TextAlign::MiddleRight:
      case TextAlign::LowerRight:
        pen = def.x + def.w - lw;
        break;
      default:
        // A line wider than the rectangle overhangs equally: w 100 and lw 120 start the pen 10
        // left of x.
        pen = def.x + (def.w - lw) * 0.5f;
        break;
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char32_t cp = line[i];
      if (cp != U'\t') {
        const Glyph& g = font.glyph(cp);
        if (g.visible()) {
          const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
          const float left = pen + g.x0 * scale, right = pen + g.x1 * scale;
          // Glyph offsets grow downwards from the baseline while this frame is y up, hence the
          // subtraction.
          const float top = baseline - g.y0 * scale, bottom = baseline - g.y1 * scale;
          mesh.vertices.push_back({{left, top, 0}, def.color, {g.u0, g.v0}});
          mesh.vertices.push_back({{right, top, 0}, def.color, {g.u1, g.v0}});
          mesh.vertices.push_back({{right, bottom, 0}, def.color, {g.u1, g.v1}});
          mesh.vertices.push_back({{left, bottom, 0}, def.color, {g.u0, g.v1}});
          for (std::uint32_t k : {0u, 1u, 2u, 2u, 3u, 0u}) mesh.indices.push_back(base + k);
        }
      }
      // The pen moves for blank glyphs and tabs too, which is what leaves their gap.
      pen += advance_of(font, cp) * scale;
      if (i + 1 < line.size()) pen += font.kerning(cp, line[i + 1]) * scale;
    }
    baseline -= line_h;
  }
  return mesh;
}

TextMesh build_gui_label_mesh(const FontAtlas& font, const GuiLabel& label) {
  // Lay out in a y-up frame where the label spans -(y + h) .. -y, then flip back to y down.
  TextLayoutDef def{.font_size = static_cast<float>(label.font_size),
                    .align = label.align,
                    .color = label.color,
                    .x = label.x,
                    .y = -(label.y + label.h),
                    .w = label.w,
                    .h = label.h};
  // A label at y 10 with h 20 gets def.y -30, so its top is at -10 and negating gives 10 again.
  // wrap keeps its default, so these labels break only at explicit breaks.
  TextMesh mesh = build_text_mesh(font, label.text, def);
  for (TextVertex& v : mesh.vertices) v.position.y = -v.position.y;
  // The flip mirrors the winding; swap back so both meshes face the same way.
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
    std::swap(mesh.indices[i + 1], mesh.indices[i + 2]);
  return mesh;
}

}  // namespace eng
