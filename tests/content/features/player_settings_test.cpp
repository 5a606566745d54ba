// settings.toml's presentation rows reach what they set, under the command line.
#include "content/features/player_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/engine/store/scratch_dir.h"
#include "tests/support/harness.h"

namespace {

TEST(PlayerSettingsTest, TheFileFillsWhatTheCommandLineLeavesOpen) {
  const eng::VolumeMix designed;
  eng::UserSettings file;
  file.quality = "low";
  file.camera_shake = 0.25f;
  file.effects_volume = 0.5f;
  file.engine_volume = 0;
  file.music_volume = 2;  // out of range: a file edited by hand
  const struct {
    const char* name;
    content::PresentationOverrides fixed;
    eng::Quality quality;
    float shake;
  } cases[] = {
      {"nothing on the command line", {}, eng::Quality::Low, 0.25f},
      {"--quality high", {.quality = true}, eng::Quality::High, 0.25f},
      {"--no-camera-shake", {.camera_shake = true}, eng::Quality::Low, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eng::PresentationSettings p;
    if (c.fixed.quality) p.quality = eng::Quality::High;
    if (c.fixed.camera_shake) p.camera_shake = 0;
    content::fill_presentation(p, file, c.fixed);
    EXPECT_EQ(p.quality, c.quality);
    EXPECT_FLOAT_EQ(p.camera_shake, c.shake);
    EXPECT_FLOAT_EQ(p.volumes.effects, designed.effects * 0.5f);
    EXPECT_FLOAT_EQ(p.volumes.ui, designed.ui * 0.5f);
    EXPECT_FLOAT_EQ(p.volumes.engine, 0);
    EXPECT_FLOAT_EQ(p.volumes.music, designed.music);
  }
  // A file's defaults keep the designed mix and the default quality.
  eng::PresentationSettings p;
  content::fill_presentation(p, eng::UserSettings{});
  EXPECT_EQ(p.volumes, designed);
  EXPECT_EQ(p.quality, eng::Quality::Medium);
}

// The first run, with no quality chosen, starts where the renderer can draw: low on one that
// draws in software, medium on a GPU; --quality and settings.toml's row still win.
TEST(PlayerSettingsTest, AQualityNobodyChoseFitsTheRenderer) {
  const struct {
    const char* renderer;
    const char* file_row;  // settings.toml's quality row, "" for none
    bool command_line;     // --quality high
    eng::Quality want;
    const char* reason;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "", false, eng::Quality::Low, "software renderer"},
      {"softpipe", "", false, eng::Quality::Low, "software renderer"},
      {"Google SwiftShader", "", false, eng::Quality::Low, "software renderer"},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "", false, eng::Quality::Medium, ""},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", "", false, eng::Quality::Medium, ""},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "high", false, eng::Quality::High, ""},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "", true, eng::Quality::High, ""},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "sparkly", false, eng::Quality::Low, "software renderer"},
  };
  test::ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.renderer) + " / row '" + c.file_row + "'" +
                 (c.command_line ? " / --quality" : ""));
    const std::filesystem::path file = dir.path() / "settings.toml";
    std::ofstream(file, std::ios::trunc)
        << "[display]\n"
        << (*c.file_row ? std::string("quality = \"") + c.file_row + "\"\n" : "");
    test::Harness h;
    auto& s = h.game().set_service(std::make_unique<eng::UserSettings>(eng::load_user_settings(file)));
    auto& p = h.game().set_service(std::make_unique<eng::PresentationSettings>());
    if (c.command_line) p.quality = eng::Quality::High;
    content::fill_presentation(p, s, {.quality = c.command_line});
    const std::string said = content::fit_quality(h.game(), c.renderer);
    EXPECT_EQ(p.quality, c.want);
    EXPECT_EQ(s.quality_reason, c.reason);
    const bool fitted = !*c.file_row || std::string(c.file_row) == "sparkly";
    EXPECT_EQ(said.empty(), !fitted || c.command_line) << said;
    if (!c.command_line && fitted) {
      EXPECT_EQ(s.quality, eng::quality_name(c.want));
    }
    EXPECT_EQ(content::fit_quality(h.game(), c.renderer), "") << "fitted once, at the start";
  }
}

}  // namespace
