/*
 * Builds text meshes from the default atlas and checks them by geometry: vertex and index counts,
 * the box around all vertices, and distances between chosen vertices. Plain layout has y pointing
 * up, while the mesh for a Gui label is in screen pixels with y pointing down. The last test
 * measures text to check the font size chosen to fit a rectangle. Positions are compared with
 * tolerances, because ink does not fill a glyph's advance or line exactly.
 */
#include "engine/ui/text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/ui/gui.h"

namespace {

// Starts inside out, so the first vertex replaces all four limits; the box of an empty mesh stays
// inverted.
struct Box {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

Box bounds(const eng::TextMesh& m) {
  Box b;
  for (const auto& v : m.vertices) {
    b.x0 = std::min(b.x0, v.position.x);
    b.x1 = std::max(b.x1, v.position.x);
    b.y0 = std::min(b.y0, v.position.y);
    b.y1 = std::max(b.y1, v.position.y);
  }
  return b;
}

class TextLayoutTest : public ::testing::Test {
 protected:
  const eng::FontAtlas& font = eng::FontAtlas::get_default();
};

TEST_F(TextLayoutTest, QuadsPerVisibleGlyphWithTheLabelColourAndAtlasCoordinates) {
  const eng::Color c{0.2f, 0.4f, 0.6f, 1};
  const auto m = eng::build_text_mesh(font, "Ab c\u00E9", {.font_size = 32, .color = c});
  // Four visible glyphs at 4 vertices each make 16, and at 6 indices each make 24.
  ASSERT_EQ(m.vertices.size(), 16u);  // the space draws nothing
  ASSERT_EQ(m.indices.size(), 24u);
  // Two triangles share the diagonal from corner 0 to corner 2; each quad's indices start 4
  // further on.
  const std::uint32_t corners[6] = {0, 1, 2, 2, 3, 0};
  for (std::uint32_t q = 0; q < 4; ++q)
    for (std::uint32_t k = 0; k < 6; ++k) EXPECT_EQ(m.indices[q * 6 + k], q * 4 + corners[k]);
  for (const auto& v : m.vertices) {
    EXPECT_EQ(v.color, c);
    EXPECT_GE(v.uv.x, 0);
    EXPECT_LE(v.uv.x, 1);
    EXPECT_GE(v.uv.y, 0);
    EXPECT_LE(v.uv.y, 1);
  }
  // Top-left vertex above and left of the bottom-right one.
  EXPECT_GT(m.vertices[0].position.y, m.vertices[2].position.y);
  EXPECT_LT(m.vertices[0].position.x, m.vertices[2].position.x);
}

TEST_F(TextLayoutTest, EmptyAndBlankTextsGiveEmptyMeshes) {
  for (const char* s : {"", " ", "   \n  ", "\t"}) {
    const auto m = eng::build_text_mesh(font, s, {});
    EXPECT_TRUE(m.vertices.empty()) << '"' << s << '"';
    EXPECT_TRUE(m.indices.empty());
  }
}

TEST_F(TextLayoutTest, AlignmentPlacesTheTextInsideItsRectangle) {
  // Rectangle 0..400 x 0..200, y up; "HH" at size 40 is far smaller than it.
  const eng::TextLayoutDef base{.font_size = 40, .x = 0, .y = 0, .w = 400, .h = 200};
  // With y up, the top line's centre lies half a line below the top edge: 200 - 20 for size 40.
  // The tolerances leave room for ink that is not centred within its line.
  const struct {
    eng::TextAlign align;
    float cx, cy;  // expected centre of the ink, +- tolerance
    float tol;
  } cases[] = {
      {eng::TextAlign::Center, 200, 100, 8},
      {eng::TextAlign::UpperCenter, 200, 200 - 20, 12},
      {eng::TextAlign::LowerCenter, 200, 20, 12},
  };
  for (const auto& c : cases) {
    auto def = base;
    def.align = c.align;
    const Box b = bounds(eng::build_text_mesh(font, "HH", def));
    EXPECT_NEAR((b.x0 + b.x1) / 2, c.cx, c.tol) << static_cast<int>(c.align);
    EXPECT_NEAR((b.y0 + b.y1) / 2, c.cy, c.tol) << static_cast<int>(c.align);
    EXPECT_LE(b.y1, 200.5f);
    EXPECT_GE(b.y0, -0.5f);
  }
  auto left = base;
  left.align = eng::TextAlign::UpperLeft;
  EXPECT_NEAR(bounds(eng::build_text_mesh(font, "HH", left)).x0, 0, 6);
  auto right = base;
  right.align = eng::TextAlign::LowerRight;
  EXPECT_NEAR(bounds(eng::build_text_mesh(font, "HH", right)).x1, 400, 6);
}

TEST_F(TextLayoutTest, SizeScalesAndLineBreaksStepDownOneLineHeight) {
  const Box small = bounds(eng::build_text_mesh(font, "Hello", {.font_size = 20}));
  const Box big = bounds(eng::build_text_mesh(font, "Hello", {.font_size = 40}));
  EXPECT_NEAR(big.x1 - big.x0, 2 * (small.x1 - small.x0), 1.0f);

  const auto two = eng::build_text_mesh(font, "H\nH", {.font_size = 30, .align = eng::TextAlign::UpperLeft});
  ASSERT_EQ(two.vertices.size(), 8u);
  // Vertices 0 and 4 are the same corner of the first and second H. The font's line height is in
  // baked pixels, so it is scaled by 30 / pixel_height to the requested size.
  EXPECT_NEAR(two.vertices[0].position.y - two.vertices[4].position.y,
              font.line_height() * 30 / font.pixel_height(), 1e-3f);
  EXPECT_FLOAT_EQ(two.vertices[0].position.x, two.vertices[4].position.x);
}

TEST_F(TextLayoutTest, WrapKeepsLinesWithinTheWidth) {
  const std::string text = "the quick brown fox jumps over the lazy dog";
  eng::TextLayoutDef def{
      .font_size = 24, .align = eng::TextAlign::UpperLeft, .x = 0, .y = 0, .w = 150, .h = 300};
  // Laid out without wrapping first, to show that the text really is wider than 150.
  const Box unwrapped = bounds(eng::build_text_mesh(font, text, def));
  EXPECT_GT(unwrapped.x1, 150);
  def.wrap = true;
  // The nine words have 35 letters, so 140 vertices means that no letter was lost at a line break.
  const auto wrapped = eng::build_text_mesh(font, text, def);
  const Box b = bounds(wrapped);
  EXPECT_LE(b.x1, 150.5f);
  EXPECT_LT(b.y0, unwrapped.y0 - 24);  // several lines now
  // Spaces that ended lines are dropped; every letter is still drawn.
  EXPECT_EQ(wrapped.vertices.size(), 4u * 35u);
}

TEST_F(TextLayoutTest, GuiLabelMeshIsInScreenPixelsYDown) {
  const eng::GuiLabel label{10, 20, 300, 30, "Hi", 20, eng::kWhite};
  const auto m = eng::build_gui_label_mesh(font, label);
  const Box b = bounds(m);
  // The label starts at y = 20 and its font size is 20, so the ink must lie between 20 and 40.
  EXPECT_GE(b.y0, 20 - 0.5f);
  EXPECT_LE(b.y1, 20 + 20 + 0.5f);
  EXPECT_NEAR(b.x0, 10, 4);
  // Top-left vertex now has the smaller y.
  EXPECT_LT(m.vertices[0].position.y, m.vertices[3].position.y);
}

TEST_F(TextLayoutTest, FitFontSizeShrinksOnlyWhatDoesNotFit) {
  const std::string line = "Collect every power box in order.";
  // The rectangles below are fractions of this measured width, so the cases hold whatever the
  // font's exact metrics are.
  const float wide = eng::measure_text(font, line, {.font_size = 24}).x;
  ASSERT_GT(wide, 200);
  // At size 24, a width of 0.3 times the line needs at least four lines, too many for a height of
  // 60; 0.6 times can do with two, which 70 holds. Without a width and height there is nothing to
  // fit, so the size stays.
  const struct {
    const char* what;
    eng::TextLayoutDef def;
    bool shrinks;
  } cases[] = {
      {"room to spare", {.font_size = 24, .w = wide + 10, .h = 40}, false},
      {"too wide", {.font_size = 24, .w = wide / 2, .h = 40}, true},
      {"too low", {.font_size = 24, .w = wide + 10, .h = 12}, true},
      {"wraps onto two lines in the height it has",
       {.font_size = 24, .w = wide * 0.6f, .h = 70, .wrap = true},
       false},
      {"wraps, but three lines would not fit",
       {.font_size = 24, .w = wide * 0.3f, .h = 60, .wrap = true},
       true},
      {"no rectangle", {.font_size = 24}, false},
  };
  for (const auto& c : cases) {
    const float size = eng::fit_font_size(font, line, c.def, 8);
    if (!c.shrinks) {
      // Exact equality is meant: text that fits keeps the requested size untouched.
      EXPECT_EQ(size, 24) << c.what;
      continue;
    }
    EXPECT_LT(size, 24) << c.what;
    eng::TextLayoutDef at = c.def;
    at.font_size = size;
    // Measured again at the new size with the same wrap setting, since a smaller font can also
    // break into fewer lines.
    const eng::Vec2 m = eng::measure_text(font, line, at);
    EXPECT_LE(m.x, c.def.w + 0.5f) << c.what;
    EXPECT_LE(m.y, c.def.h + 0.5f) << c.what;
    at.font_size = size + 0.5f;  // the largest size that fits, not just any
    const eng::Vec2 bigger = eng::measure_text(font, line, at);
    EXPECT_TRUE(bigger.x > c.def.w + 0.5f || bigger.y > c.def.h + 0.5f) << c.what;
  }
  // Nothing fits into 5 x 5, so the result is the floor of 8 even though the text still overflows.
  EXPECT_EQ(eng::fit_font_size(font, line, {.font_size = 24, .w = 5, .h = 5}, 8), 8)
      << "never below the floor";
}

}  // namespace
