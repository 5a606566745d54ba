#include "engine/fx/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/core/fmath.h"

namespace eng {
namespace {

struct Motion {
  float gravity;  // m/s^2 downwards (negative rises)
  float drag;     // 1/s: the share of speed lost a second
};

constexpr Motion kMotion[kParticleKinds] = {
    {-0.6f, 1.6f},  // smoke: warm air lifts it, the air stops it soon
    {1.0f, 2.2f},   // dust
    {9.81f, 0.3f},  // sparks fly on and fall
    {2.5f, 1.8f},   // confetti: paper falls at a couple of metres a second
    {-0.8f, 1.2f},  // sparkles float up
};

}  // namespace

float Particle::fade() const { return life > 0 ? std::clamp(1.f - age / life, 0.f, 1.f) : 0.f; }

ParticlePool::ParticlePool(int capacity) { set_capacity(capacity); }

void ParticlePool::set_capacity(int capacity) {
  Particle dead;
  dead.age = dead.life = 0;
  slots_.assign(static_cast<std::size_t>(std::max(capacity, 1)), dead);
  next_ = 0;
  alive_ = 0;
}

void ParticlePool::emit(const Particle& p) {
  if (!(p.life > 0)) return;
  // While a slot is free the ring's cursor looks for it; when none is, the cursor's slot is
  // the oldest emitted (the ring is written in emission order).
  if (alive_ < capacity())
    while (slots_[next_].alive()) next_ = (next_ + 1) % slots_.size();
  Particle& slot = slots_[next_];
  if (!slot.alive()) ++alive_;
  slot = p;
  slot.age = 0;
  next_ = (next_ + 1) % slots_.size();
}

namespace {
bool is_celebration(ParticleKind kind) {
  return kind == ParticleKind::Confetti || kind == ParticleKind::Sparkle;
}
}  // namespace

int ParticlePool::celebrating() const {
  int n = 0;
  for (const Particle& p : slots_) n += p.alive() && is_celebration(p.kind);
  return n;
}

void ParticlePool::step(float game_dt, float celebration_dt) {
  if (celebration_dt < 0) celebration_dt = game_dt;
  if (game_dt <= 0 && celebration_dt <= 0) return;
  int alive = 0;
  for (Particle& p : slots_) {
    if (!p.alive()) continue;
    const float dt = is_celebration(p.kind) ? celebration_dt : game_dt;
    if (dt <= 0) {
      ++alive;
      continue;
    }
    const Motion m = kMotion[static_cast<int>(p.kind)];
    // Exact exponential drag: the same flight at any frame rate.
    p.velocity *= dm::exp(-m.drag * dt);
    p.velocity.y -= m.gravity * dt;
    p.position += p.velocity * dt;
    p.size = std::max(0.f, p.size + p.growth * dt);
    p.age += dt;
    if (p.alive()) ++alive;
  }
  alive_ = alive;
}

}  // namespace eng
