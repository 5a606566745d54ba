#pragma once
// The mixer of the window backend: SDL2's audio device, fed by a callback that mixes every
// playing source's clip at its pitch and volume under the global volume. Sources restart on
// play; loops play until stopped and follow pitch and volume changes once a frame.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"

namespace eng {

class SdlMixer final : public Mixer {
 public:
  // Opens the default audio device. nullptr with error set when there is none (no sound
  // card, no sound server): the game then plays muted through the null mixer.
  // What the sound library itself prints while the device is sought (ALSA's lines about a
  // missing card) goes to library_lines, when given, instead of the terminal.
  static std::unique_ptr<SdlMixer> open(std::string& error,
                                        std::vector<std::string>* library_lines = nullptr);
  ~SdlMixer() override;
  SdlMixer(const SdlMixer&) = delete;
  SdlMixer& operator=(const SdlMixer&) = delete;

  void play(AudioSource& source) override;
  void stop(AudioSource& source) override;
  bool is_playing(const AudioSource& source) const override;
  void set_volume(float volume) override;
  void set_mix(const VolumeMix& mix) override;
  void update(float real_delta) override;

  // Told once per clip name that has no sound.
  std::function<void(std::string_view line)> on_missing_clip;
  int device_rate() const;
  // Sources sounding now.
  int voice_count() const;

 private:
  SdlMixer();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
