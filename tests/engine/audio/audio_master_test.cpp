// The player's master volume sits under the game's own volume (the sound switch).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/game.h"
#include "tests/support/harness.h"

namespace {

TEST(AudioMasterTest, MasterScalesWhatPlaysAndTheSwitchStillMutes) {
  test::Harness h;
  eng::AudioSource* src = nullptr;
  h.load([&](eng::Scene& s) { src = &s.create("Src").add<eng::AudioSource>(); });
  src->clip = "click";
  eng::Audio& audio = h.game().audio();
  struct Case {
    float master, switchVolume, heard;
  } cases[] = {{1, 1, 1}, {0.5f, 1, 0.5f}, {0.5f, 0, 0}, {0, 1, 0}, {NAN, 1, 1}, {3, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.master);
    audio.set_master(c.master);
    audio.set_volume(c.switchVolume);
    src->play();
    ASSERT_FALSE(h.plays().empty());
    EXPECT_FLOAT_EQ(h.plays().back().volume, c.heard);
    // The game's own volume reads as it set it, whatever the master.
    EXPECT_FLOAT_EQ(audio.volume(), c.switchVolume);
  }
}

}  // namespace
