#pragma once
// The particles of a scene as a model the window draws: one fixed-size ring of slots, all
// kinds together, so the count alive never passes the quality level's cap and a burst when
// full reuses the oldest slots instead of allocating. Headless the same particles live and
// move; nothing draws them.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace eng {

enum class ParticleKind : std::uint8_t {
  Smoke,     // tyre smoke: grows, rises a little, slows in the air, fades
  Dust,      // off-road dust: low, brown, short
  Spark,     // wall hits: falls, bright, short, drawn additively
  Confetti,  // the completion: falls slowly, flutters
  Sparkle,   // coin rewards and checkpoints: floats up, drawn additively
};
inline constexpr int kParticleKinds = 5;

struct Particle {
  Vec3 position{0};
  Vec3 velocity{0};   // m/s
  float age = 0;      // seconds lived
  float life = 1;     // seconds it lives; age >= life frees the slot
  float size = 0.3f;  // metres across at birth
  float growth = 0;   // metres of size gained a second
  Color color = kWhite;
  ParticleKind kind = ParticleKind::Smoke;
  bool alive() const { return age < life; }
  // 1 at birth falling to 0 at the end of life.
  float fade() const;
};

class ParticlePool {
 public:
  explicit ParticlePool(int capacity = 1024);
  int capacity() const { return static_cast<int>(slots_.size()); }
  // Drops every particle.
  void set_capacity(int capacity);
  // Takes the next slot of the ring: a free one while any is free, else the oldest emitted.
  void emit(const Particle& p);
  // Ages and moves every particle by dt seconds of game time (0 holds them still); the
  // celebrations (confetti, sparkles) by celebration_dt instead when it is given, so they
  // play on over a panel that stopped the game's time.
  void step(float dt, float celebration_dt = -1);
  int alive_count() const { return alive_; }
  // The celebrations alive (confetti, sparkles): they move in real time, also while the
  // game's time stands.
  int celebrating() const;
  // Every slot; skip those not alive.
  const std::vector<Particle>& slots() const { return slots_; }

 private:
  std::vector<Particle> slots_;
  std::size_t next_ = 0;
  int alive_ = 0;
};

}  // namespace eng
