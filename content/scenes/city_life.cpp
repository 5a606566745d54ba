#include "content/scenes/city_life.h"

#include <cmath>

#include "engine/core/game.h"
#include "engine/core/scene.h"
#include "engine/fx/effects.h"
#include "engine/fx/quality.h"
#include "engine/gfx/mesh_renderer.h"

namespace content {

void Flock::update() {
  const float t = game().clock().real_time() + phase;
  const float a = glm::radians(degrees_per_second * t);
  // A slow rise and fall of a few metres over the circle.
  const eng::Vec3 at =
      centre + eng::Vec3(std::cos(a) * radius, 3 * std::sin(t * 0.21f), std::sin(a) * radius);
  transform().set_local_position(at);
  // Facing along the circle: the flight direction is the derivative of the position.
  const float way = degrees_per_second < 0 ? -1.f : 1.f;
  const float heading = std::atan2(-std::sin(a) * way, std::cos(a) * way);  // yaw 0 faces +z
  transform().set_euler({0, glm::degrees(heading), 0});
  const float flap = std::sin(t * 7.5f);
  transform().set_local_scale({1, 0.35f + 1.1f * flap, 1});
}

void ChimneySmoke::on_start() {
  const auto* settings = game().find_service<eng::PresentationSettings>();
  on_ = !settings || settings->quality != eng::Quality::Low;
}

float ChimneySmoke::random01() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return static_cast<float>(rng_ >> 8) * (1.f / 16777216.f);
}

void ChimneySmoke::update() {
  if (!on_ || tops.empty()) return;
  if (!field_) field_ = scene().find_first<eng::FxField>();
  if (!camera_) camera_ = scene().find_first<eng::Camera>();
  eng::FxField* fx = field_.get();
  const eng::Camera* cam = camera_.get();
  if (!fx || !cam) return;
  // One round of puffs, a puff from each chimney in reach, every 1 / puffs_per_second.
  due_ += game().clock().delta() * puffs_per_second;
  if (due_ < 1) return;
  due_ -= std::floor(due_);
  const eng::Vec3 eye = cam->object().transform().position();
  for (const eng::Vec3& top : tops) {
    if (glm::length(top - eye) > reach) continue;
    eng::Particle p;
    p.kind = eng::ParticleKind::Smoke;
    p.position = top + eng::Vec3(random01() - 0.5f, 0, random01() - 0.5f) * 0.3f;
    // Rising at about a metre a second, leaning with the same wind as the leaves.
    p.velocity = eng::Vec3(0.7f + 0.3f * random01(), 1.0f + 0.4f * random01(), 0.45f);
    p.life = 4.f + 2.f * random01();
    p.size = 0.6f;
    p.growth = 0.7f;
    const float g = 0.72f + 0.1f * random01();
    p.color = {g, g, g, 0.35f};
    fx->particles.emit(p);
  }
}

}  // namespace content
