/*
 * Sources hand play and stop to whichever mixer Audio currently holds, and Audio pushes every
 * volume change on to that mixer. The global volume reaches it as one product of the game's volume
 * and the player's master, with the per-bus mix sent separately. The default mixer is silent: it
 * logs plays and remembers only loops.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game.h"

namespace eng {

void NullMixer::play(AudioSource& source) {
  plays_.push_back({source.clip, source.object().name(), now_, volume_});
  // The search keeps a restarted loop to one entry, though each restart is still logged as a play.
  if (source.loop && std::find(looping_.begin(), looping_.end(), &source) == looping_.end())
    looping_.push_back(&source);
}

void NullMixer::stop(AudioSource& source) { std::erase(looping_, &source); }

bool NullMixer::is_playing(const AudioSource& source) const {
  return std::find(looping_.begin(), looping_.end(), &source) != looping_.end();
}

float VolumeMix::of(AudioBus bus) const {
  switch (bus) {
    case AudioBus::Effects:
      return effects;
    case AudioBus::Engine:
      return engine;
    case AudioBus::Music:
      return music;
    case AudioBus::Ui:
      return ui;
  }
  return 1;
}

Audio::Audio() : mixer_(std::make_unique<NullMixer>()) {}

void Audio::set_mix(const VolumeMix& mix) {
  auto c = [](float v) { return std::clamp(v, 0.f, 1.f); };
  mix_ = {c(mix.effects), c(mix.engine), c(mix.music), c(mix.ui)};
  mixer_->set_mix(mix_);
}

void Audio::set_volume(float volume) {
  volume_ = std::clamp(volume, 0.f, 1.f);
  mixer_->set_volume(volume_ * master_);
}

void Audio::set_master(float master) {
  // Clamping would let NaN through, so a non-finite master becomes full volume. With volume 0.5
  // and master 0.5 the mixer gets 0.25.
  master_ = std::isfinite(master) ? std::clamp(master, 0.f, 1.f) : 1.f;
  mixer_->set_volume(volume_ * master_);
}

void Audio::set_mixer(std::unique_ptr<Mixer> mixer) {
  mixer_ = mixer ? std::move(mixer) : std::make_unique<NullMixer>();
  // A new mixer knows nothing of earlier settings, so both are sent again.
  mixer_->set_volume(volume_ * master_);
  mixer_->set_mix(mix_);
}

void Audio::clock_advanced(const Clock& clock) {
  if (NullMixer* nm = null_mixer()) nm->set_now(clock.real_time());
}

void Audio::mix(const Clock& clock) { mixer_->update(clock.unscaled_delta()); }

void AudioSource::play() {
  if (!is_active_and_enabled()) return;  // a disabled source plays nothing
  game().audio().mixer().play(*this);
}

void AudioSource::stop() { game().audio().mixer().stop(*this); }

bool AudioSource::is_playing() const { return game().audio().mixer().is_playing(*this); }

void AudioSource::on_enable() {
  if (play_on_enable) play();
}

// Also takes a loop's pointer out of the null mixer's list.
void AudioSource::on_disable() { stop(); }

}  // namespace eng
