#pragma once
// Lays text out into glyph quads from a font atlas: explicit line breaks, optional word
// wrap, nine alignments in a rectangle. Labels build their meshes with it; the window
// renderer uses the same layout for the immediate pass's labels.
#include <string_view>

#include "engine/ui/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/text_mesh.h"

namespace eng {

struct TextLayoutDef {
  float font_size = 32;  // pixels from ascender to descender
  TextAlign align = TextAlign::Center;
  Color color = kWhite;  // every vertex's colour
  // The rectangle the text is aligned in: left, bottom, width, height; y up.
  float x = 0, y = 0, w = 0, h = 0;
  // Breaks lines at spaces (or inside a word longer than the line) to stay within w.
  bool wrap = false;
};

// The quads of utf8 laid out by def: four vertices per visible glyph (top left, top right,
// bottom right, bottom left) and two triangles each. Text may overflow the rectangle; blank
// glyphs make no quads, so an empty or all-blank text gives an empty mesh. "\r" is ignored
// and a tab advances four spaces.
TextMesh build_text_mesh(const FontAtlas& font, std::string_view utf8, const TextLayoutDef& def);

// The same for a label of the immediate pass, in screen pixels with y down (the label's
// own coordinate system).
TextMesh build_gui_label_mesh(const FontAtlas& font, const GuiLabel& label);

// The block utf8 takes when laid out by def: the widest line's width and the lines' height
// (ascender of the first to descender of the last), in pixels.
Vec2 measure_text(const FontAtlas& font, std::string_view utf8, const TextLayoutDef& def);

// The font size at which utf8 fits def's rectangle: def.font_size when it fits as it is, else
// the largest smaller size that fits (wrapping again at each size when def.wrap), never
// below min_size. A rectangle without width or height does not constrain the text.
float fit_font_size(const FontAtlas& font, std::string_view utf8, const TextLayoutDef& def, float min_size);

// Width in pixels of one line of text at font_size (no line breaks considered).
float text_width(const FontAtlas& font, std::u32string_view line, float font_size);

}  // namespace eng
