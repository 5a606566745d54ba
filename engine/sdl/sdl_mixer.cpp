#include "engine/sdl/sdl_mixer.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/clips.h"
#include "engine/core/fmath.h"
#include "engine/core/ref.h"

namespace eng {

struct SdlMixer::Impl {
  struct Voice {
    const AudioSource* key;   // identity only; never dereferenced on the audio thread
    Ref<AudioSource> source;  // main thread: follows pitch and volume, notices deletion
    std::shared_ptr<const Clip> clip;
    double position = 0;  // in clip samples
    float pitch = 1;
    float volume = 1;
    bool loop = false;
    bool done = false;
    AudioBus bus = AudioBus::Effects;
  };

  SDL_AudioDeviceID device = 0;
  int rate = 44100;
  int channels = 2;
  float global = 1;
  VolumeMix mix;
  std::vector<Voice> voices;  // guarded by the device lock
  std::set<std::string> missing;

  static void callback(void* user, Uint8* stream, int len) {
    auto& m = *static_cast<Impl*>(user);
    float* out = reinterpret_cast<float*>(stream);
    const int frames = len / static_cast<int>(sizeof(float)) / m.channels;
    std::fill(out, out + frames * m.channels, 0.f);
    const double rate_ratio = static_cast<double>(kClipRate) / m.rate;
    for (Voice& v : m.voices) {
      if (v.done) continue;
      const auto& s = v.clip->samples;
      const double n = static_cast<double>(s.size());
      const double step = rate_ratio * std::max(0.05f, v.pitch);
      const float gain = v.volume * m.mix.of(v.bus) * m.global;
      for (int f = 0; f < frames; ++f) {
        if (v.position >= n) {
          if (!v.loop) {
            v.done = true;
            break;
          }
          v.position = std::fmod(v.position, n);
        }
        const auto i = static_cast<std::size_t>(v.position);
        const float frac = static_cast<float>(v.position - static_cast<double>(i));
        const float next = i + 1 < s.size() ? s[i + 1] : (v.loop ? s[0] : 0.f);
        const float sample = (s[i] + (next - s[i]) * frac) * gain;
        for (int c = 0; c < m.channels; ++c) out[f * m.channels + c] += sample;
        v.position += step;
      }
    }
    // A soft limit: many sources at once get louder without wrapping into crackle.
    for (int i = 0; i < frames * m.channels; ++i) out[i] = dm::tanh(out[i]);
  }
};

SdlMixer::SdlMixer() : impl_(std::make_unique<Impl>()) {}

namespace {

// Standard error taken aside for as long as it lives: the sound library under SDL writes its
// complaints straight to it, ahead of the game's own one-line notice.
class StderrAside {
 public:
  explicit StderrAside(bool on) {
    if (!on) return;
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = file_ ? ::dup(STDERR_FILENO) : -1;
    if (saved_ < 0 || ::dup2(::fileno(file_), STDERR_FILENO) < 0) restore();
  }
  ~StderrAside() { restore(); }
  StderrAside(const StderrAside&) = delete;
  StderrAside& operator=(const StderrAside&) = delete;
  // Gives standard error back and returns the lines written meanwhile.
  std::vector<std::string> lines() {
    restore();
    std::vector<std::string> out;
    if (!file_) return out;
    std::rewind(file_);
    char buf[512];
    while (std::fgets(buf, sizeof buf, file_)) {
      std::string line(buf);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      if (!line.empty()) out.push_back(std::move(line));
    }
    std::fclose(file_);
    file_ = nullptr;
    return out;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

}  // namespace

std::unique_ptr<SdlMixer> SdlMixer::open(std::string& error, std::vector<std::string>* library_lines) {
  StderrAside aside(library_lines != nullptr);
  auto told = [&] {
    if (library_lines) *library_lines = aside.lines();
  };
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    told();
    error = std::string("no audio: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlMixer> m(new SdlMixer());
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;  // 23 ms: short enough for a click to feel immediate
  want.callback = &Impl::callback;
  want.userdata = m->impl_.get();
  m->impl_->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                         SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (m->impl_->device == 0) {
    // The mixer's destructor gives the subsystem back. Giving it back here as well took
    // the event subsystem SDL_INIT_AUDIO brings with it down one more each time: a window
    // that opened a mixer twice on a machine with no sound card stopped getting its events.
    // It is given back before standard error is: closing the ALSA driver runs its device scan
    // one last time, and that scan prints the same complaints as the open.
    m.reset();
    told();
    error = std::string("no audio device: ") + SDL_GetError();
    return nullptr;
  }
  told();
  m->impl_->rate = have.freq;
  m->impl_->channels = std::max<int>(1, have.channels);
  SDL_PauseAudioDevice(m->impl_->device, 0);
  return m;
}

SdlMixer::~SdlMixer() {
  if (impl_->device) SDL_CloseAudioDevice(impl_->device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlMixer::play(AudioSource& source) {
  auto clip = find_clip(source.clip);
  if (!clip || clip->samples.empty()) {
    if (impl_->missing.insert(source.clip).second && on_missing_clip)
      on_missing_clip("No sound named '" + source.clip + "' (on " + source.object().name() + ")");
    return;
  }
  SDL_LockAudioDevice(impl_->device);
  auto& voices = impl_->voices;
  std::erase_if(voices, [&](const Impl::Voice& v) { return v.key == &source; });
  voices.push_back({&source, Ref<AudioSource>(source), std::move(clip), 0, source.pitch, source.volume,
                    source.loop, false, source.bus});
  SDL_UnlockAudioDevice(impl_->device);
}

void SdlMixer::stop(AudioSource& source) {
  SDL_LockAudioDevice(impl_->device);
  std::erase_if(impl_->voices, [&](const Impl::Voice& v) { return v.key == &source; });
  SDL_UnlockAudioDevice(impl_->device);
}

bool SdlMixer::is_playing(const AudioSource& source) const {
  SDL_LockAudioDevice(impl_->device);
  const bool playing = std::any_of(impl_->voices.begin(), impl_->voices.end(),
                                   [&](const Impl::Voice& v) { return v.key == &source && !v.done; });
  SDL_UnlockAudioDevice(impl_->device);
  return playing;
}

void SdlMixer::set_volume(float volume) {
  SDL_LockAudioDevice(impl_->device);
  impl_->global = std::clamp(volume, 0.f, 1.f);
  SDL_UnlockAudioDevice(impl_->device);
}

void SdlMixer::update(float) {
  SDL_LockAudioDevice(impl_->device);
  std::erase_if(impl_->voices, [](const Impl::Voice& v) { return v.done || !v.source; });
  for (Impl::Voice& v : impl_->voices) {
    v.pitch = v.source->pitch;
    v.volume = v.source->volume;
    v.loop = v.source->loop;
  }
  SDL_UnlockAudioDevice(impl_->device);
}

void SdlMixer::set_mix(const VolumeMix& mix) {
  SDL_LockAudioDevice(impl_->device);
  impl_->mix = mix;
  SDL_UnlockAudioDevice(impl_->device);
}

int SdlMixer::device_rate() const { return impl_->rate; }

int SdlMixer::voice_count() const {
  SDL_LockAudioDevice(impl_->device);
  const auto n =
      std::count_if(impl_->voices.begin(), impl_->voices.end(), [](const Impl::Voice& v) { return !v.done; });
  SDL_UnlockAudioDevice(impl_->device);
  return static_cast<int>(n);
}

}  // namespace eng
