#pragma once
// Audio as the game sees it: audio sources on objects, one global volume, and a mixer
// backend behind a small contract (the SDL2 mixer in a window, the null mixer headless).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/frame_ports.h"

namespace eng {

class AudioSource;

// Which of the player's volumes a source plays under.
enum class AudioBus {
  Effects,  // impacts, squeal, chimes, beeps (the default)
  Engine,   // the car's engine note
  Music,    // the menu and driving loops
  Ui,       // clicks and typing
};
inline constexpr int kAudioBuses = 4;

// The player's volumes, each 0..1, under the global volume (which the mute rules drive,
// so muting silences every bus).
struct VolumeMix {
  float effects = 1.0f;
  float engine = 0.8f;
  float music = 0.55f;
  float ui = 1.0f;
  float of(AudioBus bus) const;
  friend bool operator==(const VolumeMix&, const VolumeMix&) = default;
};

// What a mixer backend must provide.
class Mixer {
 public:
  virtual ~Mixer() = default;
  // Starts source's clip from the beginning (a playing source restarts).
  virtual void play(AudioSource& source) = 0;
  virtual void stop(AudioSource& source) = 0;
  virtual bool is_playing(const AudioSource& source) const = 0;
  // The global volume changed (0 silent .. 1 full).
  virtual void set_volume(float /*volume*/) {}
  // The player's per-bus volumes changed.
  virtual void set_mix(const VolumeMix& /*mix*/) {}
  // Once a frame, so loops can follow pitch and volume changes.
  virtual void update(float /*real_delta*/) {}
};

// One recorded play, for tests and headless runs.
struct SoundPlay {
  std::string clip;
  std::string object;  // name of the source's object
  double real_time;    // seconds of real time at the play
  float volume;        // global volume at the play
};

// Plays nothing, records every play. A one-shot counts as finished at once; a loop plays
// until stopped.
class NullMixer final : public Mixer {
 public:
  void play(AudioSource& source) override;
  void stop(AudioSource& source) override;
  bool is_playing(const AudioSource& source) const override;
  const std::vector<SoundPlay>& plays() const { return plays_; }
  void clear() { plays_.clear(); }
  // Set by the game each frame so plays carry a time stamp.
  void set_now(double real_time) { now_ = real_time; }
  void set_volume(float volume) override { volume_ = volume; }

 private:
  std::vector<SoundPlay> plays_;
  std::vector<const AudioSource*> looping_;
  double now_ = 0;
  float volume_ = 1;
};

// The game's audio: the global volume (survives scene loads) and the mixer.
class Audio final : public AudioPort {
 public:
  Audio();
  float volume() const { return volume_; }
  void set_volume(float volume);
  const VolumeMix& mix() const { return mix_; }
  // Each volume is clamped to 0..1.
  void set_mix(const VolumeMix& mix);
  // The player's master volume (settings), 0..1, under the game's own volume: the sound
  // switch's 0 still mutes whatever the master says.
  float master() const { return master_; }
  void set_master(float master);
  Mixer& mixer() { return *mixer_; }
  void set_mixer(std::unique_ptr<Mixer> mixer);
  // The null mixer when that is the backend, else nullptr.
  NullMixer* null_mixer() { return dynamic_cast<NullMixer*>(mixer_.get()); }

  void clock_advanced(const Clock& clock) override;
  void mix(const Clock& clock) override;

 private:
  float volume_ = 1;
  VolumeMix mix_;
  float master_ = 1;
  std::unique_ptr<Mixer> mixer_;
};

class AudioSource : public Component {
 public:
  std::string clip;  // name of the clip ("click", "checkpoint", "coin", ...)
  bool loop = false;
  bool play_on_enable = false;
  float volume = 1;  // this source's own volume, under its bus's and the global one
  float pitch = 1;
  AudioBus bus = AudioBus::Effects;

  void play();
  void stop();
  bool is_playing() const;

  void on_enable() override;
  void on_disable() override;
};

}  // namespace eng
