// settings.toml's presentation rows reach what they set, under the command line.
#include "content/features/player_settings.h"

#include <gtest/gtest.h>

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

}  // namespace
