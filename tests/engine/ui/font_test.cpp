/*
 * Loads font atlases from real font files and checks the glyph table and the baked bitmap
 * together: texture coordinates are turned back into pixels to see that ink lies where a glyph
 * says it does. Other tests cover where glyphs come from (the shipped font, a system fallback, the
 * replacement glyph) and how files that cannot be used are refused. The default font path is state
 * shared by the whole process, so the fixture resets it after every test.
 */
#include "engine/ui/font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

class FontAtlasTest : public ::testing::Test {
 protected:
  // An empty path brings back the shipped font. Without this, the test that sets another default
  // would change the font for whichever tests run after it.
  void TearDown() override { eng::FontAtlas::set_default_path({}); }
};

TEST_F(FontAtlasTest, DefaultAtlasHoldsLatin1AndTheExtrasWithCoverage) {
  const eng::FontAtlas& f = eng::FontAtlas::get_default();
  EXPECT_EQ(f.path(), eng::shipped_font_path());
  ASSERT_GT(f.width(), 0);
  EXPECT_EQ(f.bitmap().size(), static_cast<std::size_t>(f.width()) * static_cast<std::size_t>(f.height()));
  EXPECT_GT(f.ascent(), 0);
  EXPECT_LT(f.descent(), 0);
  // The descent is negative, below the baseline, so subtracting it adds the two parts up to the
  // full pixel height.
  EXPECT_NEAR(f.ascent() - f.descent(), f.pixel_height(), 0.5f);

  // Samples plain ASCII, accented Latin-1 up to its last code point U+00FF, and two extras beyond
  // it, the ellipsis and the euro sign.
  for (char32_t cp : {U'A', U'g', U'|', U'_', U'<', U'>', U'\u00E9', U'\u00FF', U'\u2026', U'\u20AC'}) {
    const eng::Glyph* g = f.find(cp);
    ASSERT_NE(g, nullptr) << static_cast<int>(cp);
    EXPECT_TRUE(g->visible());
    EXPECT_GT(g->advance, 0);
    EXPECT_LT(g->u0, g->u1);
    EXPECT_LT(g->v0, g->v1);
    EXPECT_LE(g->u1, 1.0f);
    EXPECT_LE(g->v1, 1.0f);
  }
  // The bitmap under 'A' is inked somewhere.
  const eng::Glyph& a = f.glyph(U'A');
  // Texture coordinates times the atlas size give the pixel rectangle of the glyph. Only pixels
  // above 128 of 255 count, so faint edges alone do not pass for ink.
  int inked = 0;
  for (int y = static_cast<int>(a.v0 * f.height()); y < static_cast<int>(a.v1 * f.height()); ++y)
    for (int x = static_cast<int>(a.u0 * f.width()); x < static_cast<int>(a.u1 * f.width()); ++x)
      inked += f.bitmap()[static_cast<std::size_t>(y * f.width() + x)] > 128;
  EXPECT_GT(inked, 20);

  // A space is found and moves the pen, but has nothing to draw.
  const eng::Glyph* space = f.find(U' ');
  ASSERT_NE(space, nullptr);
  EXPECT_FALSE(space->visible());
  EXPECT_GT(space->advance, 0);
}

TEST_F(FontAtlasTest, TheShippedFontComesFromTheDataFolderWithEveryLabelGlyph) {
  const std::string path = eng::shipped_font_path();
  EXPECT_TRUE(path.ends_with(eng::kDefaultFontFile)) << path;
  EXPECT_EQ(path.find("/usr/share/fonts"), std::string::npos)
      << "the system's copy, not the shipped one: " << path;
  // With the system fallback off, a glyph missing from the shipped font shows up as null and is
  // not quietly filled in from elsewhere.
  auto f = eng::FontAtlas::load({.path = path, .system_fallback = false});
  // Coins, the arrows of the steering and level buttons, the play triangles, star and tick.
  for (char32_t cp : {U'\u26C0', U'\u2190', U'\u2191', U'\u2192', U'\u2193', U'\u25B6', U'\u25C0', U'\u2605',
                      U'\u2713', U'\u20AC', U'\u2026'}) {
    const eng::Glyph* g = f->find(cp);
    ASSERT_NE(g, nullptr) << std::hex << static_cast<int>(cp);
    EXPECT_TRUE(g->visible()) << std::hex << static_cast<int>(cp);
  }
  EXPECT_TRUE(f->fallback_paths().empty());
}

TEST_F(FontAtlasTest, GlyphsTheFontLacksComeFromASystemFontThroughFontconfig) {
  // The monospaced face has no draughts signs; the proportional one (installed with it) has.
  const char* mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  if (!std::filesystem::exists(mono)) GTEST_SKIP() << "no " << mono;
  // The control: with the fallback off the glyph is absent, so in the second load it can only have
  // come from another font.
  auto alone =
      eng::FontAtlas::load({.path = mono, .extra_codepoints = {U'\u26C0'}, .system_fallback = false});
  EXPECT_EQ(alone->find(U'\u26C0'), nullptr);
  auto helped = eng::FontAtlas::load({.path = mono, .extra_codepoints = {U'\u26C0'}});
  const eng::Glyph* coin = helped->find(U'\u26C0');
  ASSERT_NE(coin, nullptr);
  ASSERT_EQ(helped->fallback_paths().size(), 1u);
  EXPECT_NE(helped->fallback_paths()[0], mono);
  // Baked into the same bitmap, inked, and no kerning against the main font's letters.
  int inked = 0;
  for (int y = static_cast<int>(coin->v0 * helped->height());
       y < static_cast<int>(coin->v1 * helped->height()); ++y)
    for (int x = static_cast<int>(coin->u0 * helped->width());
         x < static_cast<int>(coin->u1 * helped->width()); ++x)
      inked += helped->bitmap()[static_cast<std::size_t>(y * helped->width() + x)] > 128;
  EXPECT_GT(inked, 20);
  EXPECT_EQ(helped->kerning(U'A', U'\u26C0'), 0.f);
  // The main font's own glyphs are unchanged by the fallback.
  EXPECT_FLOAT_EQ(helped->glyph(U'W').advance, alone->glyph(U'W').advance);
}

TEST_F(FontAtlasTest, UnbakedCodePointsFallBackToTheReplacementGlyph) {
  const eng::FontAtlas& f = eng::FontAtlas::get_default();
  EXPECT_EQ(f.find(U'\u4E00'), nullptr);
  // find() can answer null, but glyph() returns a reference and so hands back U+FFFD for a code
  // point that was not baked.
  EXPECT_EQ(f.glyph(U'\u4E00').codepoint, U'\uFFFD');
}

TEST_F(FontAtlasTest, MissingFileNamesThePath) {
  const std::string path = "/nonexistent/dir/NoSuchFont.ttf";
  // Caught by hand because the message matters too: it must name the path and give the system's
  // reason.
  try {
    eng::FontAtlas::load({.path = path});
    FAIL() << "loaded a missing font";
  } catch (const eng::FontError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
  }
}

TEST_F(FontAtlasTest, FilesThatAreNotFontsAreRefusedByName) {
  const auto dir = std::filesystem::temp_directory_path();
  // The truncated header contains nul bytes, so its string is built with an explicit length of 12.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"dm_font_text.ttf", "this is not a font at all, only text"},
      {"dm_font_empty.ttf", ""},
      // A TrueType header that promises 40 tables in a file far too short for them.
      {"dm_font_truncated.ttf", std::string("\x00\x01\x00\x00\x00\x28\x00\x00\x00\x00\x00\x00", 12)},
  };
  for (const auto& c : cases) {
    const std::string path = (dir / c.name).string();
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // load.
    std::ofstream(path, std::ios::binary) << c.bytes;
    try {
      eng::FontAtlas::load({.path = path});
      // ADD_FAILURE lets the test go on, so the file is still removed and the remaining cases
      // still run.
      ADD_FAILURE() << "loaded " << c.name;
    } catch (const eng::FontError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    std::filesystem::remove(path);
  }
}

TEST_F(FontAtlasTest, DefaultPathSettingPicksAnotherFontAndReportsAMissingOne) {
  eng::FontAtlas::set_default_path("/nonexistent/Other.ttf");
  // Setting a missing path is accepted; the error comes when the default atlas is asked for.
  EXPECT_THROW(eng::FontAtlas::get_default(), eng::FontError);
  try {
    eng::FontAtlas::get_default();
  } catch (const eng::FontError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/Other.ttf"), std::string::npos);
  }
  const char* mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  eng::FontAtlas::set_default_path(mono);
  const eng::FontAtlas& f = eng::FontAtlas::get_default();
  EXPECT_EQ(f.path(), mono);
  // Monospaced: every letter advances the same.
  EXPECT_FLOAT_EQ(f.glyph(U'i').advance, f.glyph(U'W').advance);
}

TEST_F(FontAtlasTest, SmallStartingAtlasGrowsUntilEveryGlyphFits) {
  // Glyphs 64 pixels high cannot all share a 64 x 64 bitmap, so the atlas has to grow.
  auto f = eng::FontAtlas::load({.pixel_height = 64, .atlas_size = 64});
  EXPECT_GT(f->width(), 64);
  EXPECT_NE(f->find(U'\u00E9'), nullptr);
  EXPECT_THROW(eng::FontAtlas::load({.pixel_height = 0}), eng::FontError);
}

}  // namespace
