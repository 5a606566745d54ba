#include "engine/sdl/sdl_mixer.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/clips.h"
#include "tests/support/harness.h"

namespace {

// A device that cannot be opened (the disk driver told to write into a missing folder, as a
// machine with no sound card fails) leaves SDL as it was: the window's event subsystem, which
// audio shares, stays up however often the game tries.
TEST(SdlMixerOpen, AFailedOpenLeavesTheEventSubsystemUp) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/nonexistent-dm-folder/out.raw", 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  for (int i = 0; i < 4; ++i) {
    std::string error;
    auto mixer = eng::SdlMixer::open(error);
    if (mixer) {
      mixer.reset();
      SDL_QuitSubSystem(SDL_INIT_EVENTS);
      GTEST_SKIP() << "the disk driver opened a device in a missing folder";
    }
    EXPECT_FALSE(error.empty());
  }
  EXPECT_NE(SDL_WasInit(SDL_INIT_EVENTS), 0u);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
}

// What the sound library prints while no device can be had (ALSA's lines on a machine with no
// sound card) comes back to the caller and never reaches the terminal.
TEST(SdlMixerOpen, TheSoundLibrarysOwnLinesComeBackInsteadOfReachingTheTerminal) {
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("ALSA_CONFIG_PATH", "/nonexistent-dm-folder/alsa.conf", 1);  // makes ALSA complain
  std::fflush(stderr);
  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  const int saved = dup(STDERR_FILENO);
  dup2(fileno(err), STDERR_FILENO);
  std::string error;
  std::vector<std::string> lines;
  auto mixer = eng::SdlMixer::open(error, &lines);
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::rewind(err);
  std::string printed;
  for (int c; (c = std::fgetc(err)) != EOF;) printed += static_cast<char>(c);
  std::fclose(err);
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("ALSA_CONFIG_PATH");
  EXPECT_EQ(printed, "") << "reached the terminal";
  if (mixer) GTEST_SKIP() << "a sound device opened";
  EXPECT_FALSE(error.empty());
}

// SDL's "disk" audio driver writes the mixed output to a file at the device's pace, so a
// test can hear what was played without a sound card.
class SdlMixerDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() / ("dm_mixer_" + std::to_string(getpid()) + ".raw");
    std::filesystem::remove(path_);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
    std::string error;
    mixer_ = eng::SdlMixer::open(error);
    if (!mixer_) GTEST_SKIP() << "the disk audio driver is not available: " << error;
    raw_ = mixer_.get();
    h_.game().audio().set_mixer(std::move(mixer_));
    h_.load([](eng::Scene& s) {
      auto& o = s.create("Speaker");
      o.add<eng::AudioSource>().clip = "click";
    });
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::filesystem::remove(path_);
  }
  // Closes the device and returns the loudest sample written.
  float peak() {
    h_.game().audio().set_mixer(nullptr);
    std::ifstream in(path_, std::ios::binary);
    std::vector<float> samples;
    float v = 0;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v)) samples.push_back(v);
    float p = 0;
    for (float s : samples) p = std::max(p, std::abs(s));
    return p;
  }
  eng::AudioSource& speaker() { return *h_.scene().find("Speaker")->get<eng::AudioSource>(); }

  test::Harness h_;
  std::filesystem::path path_;
  std::unique_ptr<eng::SdlMixer> mixer_;
  eng::SdlMixer* raw_ = nullptr;
};

TEST_F(SdlMixerDisk, PlayedClipReachesTheDevice) {
  speaker().play();
  EXPECT_TRUE(speaker().is_playing());
  SDL_Delay(200);
  EXPECT_FALSE(speaker().is_playing()) << "a click is over in 30 ms";
  EXPECT_GT(peak(), 0.1f);
}

TEST_F(SdlMixerDisk, GlobalVolumeZeroIsSilent) {
  h_.game().audio().set_volume(0);
  speaker().play();
  SDL_Delay(150);
  EXPECT_EQ(peak(), 0.f);
}

TEST_F(SdlMixerDisk, LoopsPlayUntilStoppedAndFollowTheirSource) {
  auto& s = speaker();
  s.clip = "engine";
  s.loop = true;
  s.play();
  SDL_Delay(700);  // longer than the clip: it has wrapped around
  h_.step();
  EXPECT_TRUE(s.is_playing());
  EXPECT_EQ(raw_->voice_count(), 1);
  s.play();  // a playing source restarts, it does not double
  EXPECT_EQ(raw_->voice_count(), 1);
  s.stop();
  EXPECT_FALSE(s.is_playing());
  EXPECT_GT(peak(), 0.1f);
}

TEST_F(SdlMixerDisk, DestroyedSourceFallsSilent) {
  auto& s = speaker();
  s.clip = "skid";
  s.loop = true;
  s.play();
  h_.scene().find("Speaker")->destroy();
  h_.step();
  EXPECT_EQ(raw_->voice_count(), 0);
}

TEST_F(SdlMixerDisk, UnknownClipIsReportedOnce) {
  std::vector<std::string> lines;
  raw_->on_missing_clip = [&](std::string_view l) { lines.emplace_back(l); };
  speaker().clip = "trumpet";
  speaker().play();
  speaker().play();
  EXPECT_EQ(lines, std::vector<std::string>{"No sound named 'trumpet' (on Speaker)"});
  EXPECT_FALSE(speaker().is_playing());
}

TEST(SdlMixerOpen, NoDeviceIsAnErrorNotACrash) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::string error;
  EXPECT_EQ(eng::SdlMixer::open(error), nullptr);
  EXPECT_FALSE(error.empty());
  unsetenv("SDL_AUDIODRIVER");
}

TEST(SdlClips, EveryNamedSoundExists) {
  for (const char* name : {"click", "press", "checkpoint", "coin", "reward", "typing", "type", "tick",
                           "countdown", "beep", "engine", "skid", "impact"}) {
    const auto clip = eng::find_clip(name);
    ASSERT_NE(clip, nullptr) << name;
    EXPECT_GT(clip->seconds(), 0.005) << name;
    EXPECT_LT(clip->seconds(), 1.0) << name;
    float peak = 0;
    for (float s : clip->samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.05f) << name;
    EXPECT_LE(peak, 1.f) << name;
  }
  EXPECT_EQ(eng::find_clip("click"), eng::find_clip("press")) << "made once, shared";
  EXPECT_EQ(eng::find_clip("nothing"), nullptr);
}

TEST(SdlClips, MusicLoopsAreWholeBarsAndNeverClip) {
  for (const char* name : {"music_menu", "music_drive"}) {
    const auto clip = eng::find_clip(name);
    ASSERT_NE(clip, nullptr) << name;
    EXPECT_NEAR(clip->seconds(), 8.0, 1e-3) << name << ": four bars at 120 beats a minute";
    float peak = 0;
    for (float v : clip->samples) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.1f) << name;
    EXPECT_LE(peak, 1.f) << name;
  }
}

TEST(SdlClips, LoopsJoinWithoutAJump) {
  for (const char* name : {"engine", "skid", "music_menu", "music_drive"}) {
    const auto clip = eng::find_clip(name);
    ASSERT_TRUE(clip->seamless_loop) << name;
    const auto& s = clip->samples;
    // The step from the last sample to the first is no bigger than the clip's usual steps.
    float biggest = 0;
    for (std::size_t i = 1; i < s.size(); ++i) biggest = std::max(biggest, std::abs(s[i] - s[i - 1]));
    EXPECT_LE(std::abs(s.front() - s.back()), biggest) << name;
  }
}

}  // namespace
