#include "engine/audio/clips.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <numbers>
#include <string>

#include "engine/core/fmath.h"

namespace eng {
namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// Deterministic white noise so every run sounds the same.
struct Noise {
  std::uint32_t state = 0x9e3779b9u;
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.f - 1.f;
  }
};

std::size_t count(double seconds) { return static_cast<std::size_t>(seconds * kClipRate); }
float at(std::size_t i) { return static_cast<float>(i) / kClipRate; }

// A short attack and release so a tone starts and ends without a click.
float envelope(float t, float length, float attack = 0.004f, float release = 0.01f) {
  if (t < attack) return t / attack;
  if (t > length - release) return dm::fmax(0.f, (length - t) / release);
  return 1;
}

Clip tone(float freq, float seconds, float decay, float harmonic3 = 0) {
  Clip c;
  c.samples.resize(count(seconds));
  for (std::size_t i = 0; i < c.samples.size(); ++i) {
    const float t = at(i);
    const float wave = dm::sin(kTwoPi * freq * t) + harmonic3 * dm::sin(3 * kTwoPi * freq * t);
    c.samples[i] = 0.6f * wave * dm::exp(-t / decay) * envelope(t, seconds);
  }
  return c;
}

void append(Clip& to, const Clip& more) {
  to.samples.insert(to.samples.end(), more.samples.begin(), more.samples.end());
}

Clip make_click() {
  Clip c = tone(1800, 0.03f, 0.006f);
  Noise n;
  for (std::size_t i = 0; i < c.samples.size(); ++i)
    c.samples[i] += 0.15f * n.next() * dm::exp(-at(i) / 0.003f);
  return c;
}

Clip make_typing() {
  Clip c;
  c.samples.resize(count(0.015));
  Noise n;
  float prev = 0;
  for (std::size_t i = 0; i < c.samples.size(); ++i) {
    const float w = n.next();
    c.samples[i] = 0.5f * (w - prev) * dm::exp(-at(i) / 0.004f);  // a difference: high-passed, a dry tick
    prev = w;
  }
  return c;
}

Clip make_checkpoint() {
  Clip c = tone(880, 0.12f, 0.08f, 0.2f);
  append(c, tone(1320, 0.3f, 0.12f, 0.2f));
  return c;
}

Clip make_coin() {
  Clip c = tone(988, 0.07f, 0.2f, 0.3f);
  append(c, tone(1319, 0.28f, 0.1f, 0.3f));
  return c;
}

Clip make_countdown() { return tone(660, 0.2f, 1.f, 0.25f); }

// An idling four-cylinder: 60 Hz firing with falling harmonics and a slight lope. 0.5 s is
// 30 whole periods, so the loop joins exactly.
Clip make_engine() {
  Clip c;
  c.seamless_loop = true;
  c.samples.resize(count(0.5));
  const float f0 = 60;
  for (std::size_t i = 0; i < c.samples.size(); ++i) {
    const float t = at(i);
    float s = 0;
    for (int h = 1; h <= 6; ++h)
      s += dm::sin(kTwoPi * f0 * static_cast<float>(h) * t) / static_cast<float>(h * h);
    const float lope = 0.85f + 0.15f * dm::sin(kTwoPi * 4 * t);  // 4 Hz: two whole cycles
    c.samples[i] = 0.45f * s * lope;
  }
  return c;
}

// Tyre hiss: low-passed noise, faded into its own start so the loop does not tick.
Clip make_skid() {
  Clip c;
  c.seamless_loop = true;
  const std::size_t n = count(0.6), fade = count(0.05);
  std::vector<float> raw(n + fade);
  Noise noise;
  float lp = 0, lp2 = 0;
  for (float& v : raw) {
    lp += 0.25f * (noise.next() - lp);
    lp2 += 0.5f * (lp - lp2);
    v = lp - 0.6f * lp2;  // a band around the squeal's pitch
  }
  c.samples.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    float v = raw[i];
    if (i < fade) {
      const float k = static_cast<float>(i) / static_cast<float>(fade);
      v = v * k + raw[n + i] * (1 - k);
    }
    c.samples[i] = 1.6f * v;
  }
  return c;
}

// A body hitting a wall: a low thump that falls in pitch, with a crunch of noise on top.
Clip make_impact() {
  Clip c;
  c.samples.resize(count(0.45));
  Noise n;
  float lp = 0;
  float phase = 0;
  for (std::size_t i = 0; i < c.samples.size(); ++i) {
    const float t = at(i);
    phase += kTwoPi * (48.f + 60.f * dm::exp(-t / 0.05f)) / kClipRate;
    lp += 0.12f * (n.next() - lp);
    const float thump = dm::sin(phase) * dm::exp(-t / 0.12f);
    const float crunch = 2.2f * lp * dm::exp(-t / 0.04f);
    c.samples[i] = 0.6f * (thump + crunch) * envelope(t, 0.45f, 0.001f, 0.05f);
  }
  return c;
}

// Music: a few bars at 120 beats a minute, every note faded out inside its bar, so the end
// of the loop leads into its start without a click.
constexpr float kBeat = 0.5f;  // seconds

float note_hz(int semitones_from_a4) {
  return 440.f * dm::pow(2.f, static_cast<float>(semitones_from_a4) / 12.f);
}

void add_note(Clip& c, float start, float length, float hz, float gain, float decay, float harmonics) {
  const std::size_t from = count(start), n = count(length);
  for (std::size_t i = 0; i < n && from + i < c.samples.size(); ++i) {
    const float t = at(i);
    const float w = dm::sin(kTwoPi * hz * t) + harmonics * dm::sin(2 * kTwoPi * hz * t) / 2 +
                    harmonics * dm::sin(3 * kTwoPi * hz * t) / 4;
    c.samples[from + i] += gain * w * dm::exp(-t / decay) * envelope(t, length, 0.01f, 0.08f);
  }
}

// Chords of the loops, as semitones from A4: Am, F, C, G.
constexpr int kChords[4][3] = {{-12, -9, -5}, {-16, -12, -9}, {-9, -5, -2}, {-14, -10, -7}};

// The menu: slow pad chords with a soft arpeggio, 8 s.
Clip make_menu_music() {
  Clip c;
  c.seamless_loop = true;
  c.samples.resize(count(16 * kBeat));
  for (int bar = 0; bar < 4; ++bar) {
    const float t0 = static_cast<float>(bar) * 4 * kBeat;
    for (int k = 0; k < 3; ++k) add_note(c, t0, 4 * kBeat, note_hz(kChords[bar][k]), 0.08f, 3.f, 0.3f);
    for (int step = 0; step < 8; ++step)
      add_note(c, t0 + static_cast<float>(step) * kBeat / 2, kBeat / 2, note_hz(kChords[bar][step % 3] + 12),
               0.07f, 0.18f, 0.1f);
  }
  return c;
}

// Driving: a pulsing bass in eighths, a kick on every beat and chord stabs, 8 s.
Clip make_drive_music() {
  Clip c;
  c.seamless_loop = true;
  c.samples.resize(count(16 * kBeat));
  for (int bar = 0; bar < 4; ++bar) {
    const float t0 = static_cast<float>(bar) * 4 * kBeat;
    for (int step = 0; step < 8; ++step)
      add_note(c, t0 + static_cast<float>(step) * kBeat / 2, kBeat / 2, note_hz(kChords[bar][0] - 12), 0.16f,
               0.2f, 0.8f);
    for (int beat = 0; beat < 4; ++beat) {
      const float tb = t0 + static_cast<float>(beat) * kBeat;
      // The kick: a sine falling from 120 Hz.
      const std::size_t from = count(tb), n = count(0.18);
      float phase = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const float t = at(i);
        phase += kTwoPi * (45.f + 75.f * dm::exp(-t / 0.03f)) / kClipRate;
        c.samples[from + i] +=
            0.3f * dm::sin(phase) * dm::exp(-t / 0.07f) * envelope(t, 0.18f, 0.001f, 0.03f);
      }
      if (beat % 2 == 1)
        for (int k = 0; k < 3; ++k)
          add_note(c, tb + kBeat / 2, kBeat / 2, note_hz(kChords[bar][k]), 0.05f, 0.12f, 0.6f);
    }
  }
  return c;
}

std::string canonical(std::string_view name) {
  if (name == "press") return "click";
  if (name == "reward") return "coin";
  if (name == "type" || name == "tick") return "typing";
  if (name == "beep") return "countdown";
  return std::string(name);
}

}  // namespace

std::shared_ptr<const Clip> find_clip(std::string_view name) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const Clip>> made;
  const std::string key = canonical(name);
  std::lock_guard lock(mutex);
  if (auto it = made.find(key); it != made.end()) return it->second;
  Clip c;
  if (key == "click")
    c = make_click();
  else if (key == "typing")
    c = make_typing();
  else if (key == "checkpoint")
    c = make_checkpoint();
  else if (key == "coin")
    c = make_coin();
  else if (key == "countdown")
    c = make_countdown();
  else if (key == "engine")
    c = make_engine();
  else if (key == "skid")
    c = make_skid();
  else if (key == "impact")
    c = make_impact();
  else if (key == "music_menu")
    c = make_menu_music();
  else if (key == "music_drive")
    c = make_drive_music();
  else
    return nullptr;
  auto shared = std::make_shared<const Clip>(std::move(c));
  made.emplace(key, shared);
  return shared;
}

}  // namespace eng
