#include "engine/ui/font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

class FontAtlasTest : public ::testing::Test {
 protected:
  void TearDown() override { eng::FontAtlas::set_default_path(eng::kDefaultFontPath); }
};

TEST_F(FontAtlasTest, DefaultAtlasHoldsLatin1AndTheExtrasWithCoverage) {
  const eng::FontAtlas& f = eng::FontAtlas::get_default();
  EXPECT_EQ(f.path(), eng::kDefaultFontPath);
  ASSERT_GT(f.width(), 0);
  EXPECT_EQ(f.bitmap().size(), static_cast<std::size_t>(f.width()) * static_cast<std::size_t>(f.height()));
  EXPECT_GT(f.ascent(), 0);
  EXPECT_LT(f.descent(), 0);
  EXPECT_NEAR(f.ascent() - f.descent(), f.pixel_height(), 0.5f);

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
  int inked = 0;
  for (int y = static_cast<int>(a.v0 * f.height()); y < static_cast<int>(a.v1 * f.height()); ++y)
    for (int x = static_cast<int>(a.u0 * f.width()); x < static_cast<int>(a.u1 * f.width()); ++x)
      inked += f.bitmap()[static_cast<std::size_t>(y * f.width() + x)] > 128;
  EXPECT_GT(inked, 20);

  const eng::Glyph* space = f.find(U' ');
  ASSERT_NE(space, nullptr);
  EXPECT_FALSE(space->visible());
  EXPECT_GT(space->advance, 0);
}

TEST_F(FontAtlasTest, UnbakedCodePointsFallBackToTheReplacementGlyph) {
  const eng::FontAtlas& f = eng::FontAtlas::get_default();
  EXPECT_EQ(f.find(U'\u4E00'), nullptr);
  EXPECT_EQ(f.glyph(U'\u4E00').codepoint, U'\uFFFD');
}

TEST_F(FontAtlasTest, MissingFileNamesThePath) {
  const std::string path = "/nonexistent/dir/NoSuchFont.ttf";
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
    std::ofstream(path, std::ios::binary) << c.bytes;
    try {
      eng::FontAtlas::load({.path = path});
      ADD_FAILURE() << "loaded " << c.name;
    } catch (const eng::FontError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    std::filesystem::remove(path);
  }
}

TEST_F(FontAtlasTest, DefaultPathSettingPicksAnotherFontAndReportsAMissingOne) {
  eng::FontAtlas::set_default_path("/nonexistent/Other.ttf");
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
  auto f = eng::FontAtlas::load({.pixel_height = 64, .atlas_size = 64});
  EXPECT_GT(f->width(), 64);
  EXPECT_NE(f->find(U'\u00E9'), nullptr);
  EXPECT_THROW(eng::FontAtlas::load({.pixel_height = 0}), eng::FontError);
}

}  // namespace
