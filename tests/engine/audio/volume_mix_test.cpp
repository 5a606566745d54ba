/*
 * Checks that per-bus volumes are clamped to 0..1 and reach the mixer, both when a mixer is
 * attached after the mix was set and when the mix changes later. A recording mixer stands at the
 * receiving end and keeps the last mix it was given.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio.h"

namespace {

// Records what the game's audio hands its mixer.
class MixRecorder final : public eng::Mixer {
 public:
  void play(eng::AudioSource&) override {}
  void stop(eng::AudioSource&) override {}
  bool is_playing(const eng::AudioSource&) const override { return false; }
  void set_mix(const eng::VolumeMix& mix) override { last = mix; }
  // Starts outside the clamped range, so a mix that was never handed over cannot pass for a real
  // one.
  eng::VolumeMix last{-1, -1, -1, -1};
};

TEST(VolumeMix, EachBusHasItsOwnVolumeClampedAndHandedToTheMixer) {
  eng::Audio audio;
  auto recorder = std::make_unique<MixRecorder>();
  // Taken before the move, because the audio owns the recorder afterwards.
  MixRecorder& r = *recorder;
  audio.set_mix({.effects = 0.9f, .engine = 1.7f, .music = -0.2f, .ui = 0.3f});
  audio.set_mixer(std::move(recorder));
  EXPECT_EQ(r.last, (eng::VolumeMix{.effects = 0.9f, .engine = 1.f, .music = 0.f, .ui = 0.3f}))
      << "a new mixer starts with the mix";
  const struct {
    eng::AudioBus bus;
    float volume;
  } cases[] = {{eng::AudioBus::Effects, 0.9f},
               {eng::AudioBus::Engine, 1.f},
               {eng::AudioBus::Music, 0.f},
               {eng::AudioBus::Ui, 0.3f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(audio.mix().of(c.bus), c.volume) << static_cast<int>(c.bus);
  audio.set_mix({.music = 0.4f});
  EXPECT_FLOAT_EQ(r.last.music, 0.4f);
}

}  // namespace
