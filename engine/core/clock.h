#pragma once
// Game clock. Time is kept in integer nanoseconds so that waits and timers compare exactly
// and a replay is exact; it is handed out as float seconds at the edges.
#include <cstdint>

namespace eng {

using Nanos = std::int64_t;

constexpr Nanos to_nanos(double seconds) {
  return static_cast<Nanos>(seconds * 1e9 + (seconds >= 0 ? 0.5 : -0.5));
}
constexpr double to_seconds(Nanos ns) { return static_cast<double>(ns) * 1e-9; }

class Clock {
 public:
  // Length of one physics step in game time.
  static constexpr Nanos kFixedStep = 20'000'000;

  // Moves real time on by real_delta and game time by real_delta x time scale.
  void advance(Nanos real_delta);

  // Seconds of game (scaled) time since start.
  float time() const { return static_cast<float>(to_seconds(game_ns_)); }
  // Seconds of real (unscaled) time since start.
  float real_time() const { return static_cast<float>(to_seconds(real_ns_)); }
  // This frame's game-time delta in seconds (0 while the time scale is 0).
  float delta() const { return static_cast<float>(to_seconds(game_delta_ns_)); }
  // This frame's real-time delta in seconds.
  float unscaled_delta() const { return static_cast<float>(to_seconds(real_delta_ns_)); }
  float fixed_delta() const { return static_cast<float>(to_seconds(kFixedStep)); }

  Nanos game_ns() const { return game_ns_; }
  Nanos real_ns() const { return real_ns_; }
  Nanos game_delta_ns() const { return game_delta_ns_; }
  Nanos real_delta_ns() const { return real_delta_ns_; }

  // Global, survives scene loads; 0 stops game time, 0.0001 is the game's pause.
  float time_scale() const { return time_scale_; }
  void set_time_scale(float scale) { time_scale_ = scale < 0 ? 0 : scale; }

  // Held: something covers the whole game (a full-screen ad), so game time stands still
  // whatever the time scale, while real time goes on. The scale is left as it was.
  bool held() const { return held_; }
  void set_held(bool held) { held_ = held; }

  // This frame's length in frames of the 60 Hz reference that per-frame rules were written
  // for: 1 for a frame of 1/60 s (the nanosecond rounding vanishes in float), 2 at 30 fps.
  float game_frames() const { return static_cast<float>(static_cast<double>(game_delta_ns_) * 60e-9); }
  float real_frames() const { return static_cast<float>(static_cast<double>(real_delta_ns_) * 60e-9); }

  std::int64_t frame() const { return frame_; }

 private:
  Nanos real_ns_ = 0;
  Nanos game_ns_ = 0;
  Nanos real_delta_ns_ = 0;
  Nanos game_delta_ns_ = 0;
  float time_scale_ = 1.0f;
  bool held_ = false;
  std::int64_t frame_ = 0;
};

// Whole ticks of a fixed rate in a stream of frame times, counted exactly in nanoseconds,
// for counts written per frame of a fixed-rate device: at 60 Hz a 1/60 s frame is one tick,
// a 1/30 s frame two, and a 1/144 s frame none or one, so a count keeps its pace in seconds.
class TickCounter {
 public:
  explicit TickCounter(int rate_hz = 60) : rate_hz_(rate_hz) {}
  // Adds a frame of delta and returns the ticks that fell due in it.
  int advance(Nanos delta) {
    if (delta > 0) elapsed_ += delta;
    const std::int64_t total = elapsed_ * rate_hz_ / 1'000'000'000;
    const auto due = static_cast<int>(total - ticks_);
    ticks_ = total;
    return due;
  }
  void reset() { elapsed_ = ticks_ = 0; }

 private:
  int rate_hz_;
  Nanos elapsed_ = 0;
  std::int64_t ticks_ = 0;
};

}  // namespace eng
