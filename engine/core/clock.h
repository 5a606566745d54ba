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

  std::int64_t frame() const { return frame_; }

 private:
  Nanos real_ns_ = 0;
  Nanos game_ns_ = 0;
  Nanos real_delta_ns_ = 0;
  Nanos game_delta_ns_ = 0;
  float time_scale_ = 1.0f;
  std::int64_t frame_ = 0;
};

}  // namespace eng
