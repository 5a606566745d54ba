/*
 * Turns what the cars do into particles, tyre marks, sound and camera shake. The scene's FxField
 * holds the particles, the marks and a random generator, shared by the vehicles that find it. A
 * VehicleFx finds the field and claims four tracks at on_start; after that update reads each wheel
 * for smoke, marks and dust, then the body's contacts for scraping sparks, while
 * on_collision_enter answers single hits. Emission rates are per second, and the fraction of a
 * particle left over is carried to the next frame.
 */
#include "engine/fx/effects.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/fmath.h"
#include "engine/core/game.h"
#include "engine/core/object.h"
#include "engine/core/presentation.h"
#include "engine/fx/quality.h"
#include "engine/physics/physics.h"
#include "engine/vehicle/vehicle.h"

namespace eng {
namespace {

constexpr float kTwoPi = 6.2831853f;

Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

void FxField::on_create() {
  // Sizes are read once, at creation; without settings the medium budget applies.
  const auto* settings = game().find_service<PresentationSettings>();
  const QualityBudget budget = quality_budget(settings ? settings->quality : Quality::Medium);
  particles.set_capacity(budget.particle_cap);
  marks.set_capacity(budget.skid_segments);
}

bool FxField::add_look(Hash64& /*key*/) const { return particles.celebrating() == 0; }

void FxField::update() {
  if (frames_shown(game())) particles.step(game().clock().delta(), game().clock().unscaled_delta());
}

// rng_ must not be 0, since the shifts would then give 0 for ever.
float FxField::random01() {
  // xorshift32: small, fast, and ours alone.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result is in [0, 1) and cannot round up to 1.
  return static_cast<float>(rng_ >> 8) * (1.f / 16777216.f);
}

Vec3 FxField::random_dir() {
  // An even height and an even angle give directions spread evenly over the sphere. A height of
  // 0.6 gives r = 0.8, so the length is 1.
  const float z = random01() * 2 - 1, a = random01() * kTwoPi;
  const float r = std::sqrt(std::max(0.f, 1 - z * z));
  return {r * dm::cos(a), z, r * dm::sin(a)};
}

// Hands out n track numbers in a row, which are not given back: with next_track_ at 4, a claim of
// 4 returns 4 and leaves 8.
int FxField::claim_tracks(int n) {
  const int base = next_track_;
  next_track_ += n;
  return base;
}

void FxField::burst(ParticleKind kind, Vec3 at, int count, float speed, Vec3 carried) {
  static constexpr Color kConfetti[] = {{1, 0.25f, 0.3f, 1},
                                        {1, 0.8f, 0.1f, 1},
                                        {0.2f, 0.8f, 0.35f, 1},
                                        {0.25f, 0.55f, 1, 1},
                                        {0.85f, 0.4f, 1, 1}};
  for (int i = 0; i < count; ++i) {
    Particle p;
    p.kind = kind;
    p.position = at;
    Vec3 d = random_dir();
    // Folded upwards: y ends up between 0.6 and 1.6, so these also fly faster than speed alone
    // gives.
    if (kind == ParticleKind::Confetti || kind == ParticleKind::Sparkle) d.y = std::abs(d.y) + 0.6f;
    p.velocity = carried + d * speed * (0.6f + 0.4f * random01());
    switch (kind) {
      case ParticleKind::Confetti:
        p.life = 3.f + random01() * 2.f;
        p.size = 0.14f + 0.08f * random01();
        // 5 is the length of kConfetti and must change with it.
        p.color = kConfetti[i % 5];
        break;
      case ParticleKind::Sparkle:
        p.life = 0.8f + random01() * 0.6f;
        p.size = 0.22f;
        p.color = mix(Color{1, 0.85f, 0.3f, 1}, kWhite, random01());
        break;
      case ParticleKind::Spark:
        p.life = 0.35f + random01() * 0.35f;
        p.size = 0.07f;
        p.color = {1, 0.7f, 0.25f, 1};
        break;
      default:
        p.life = 1.2f;
        p.size = 0.5f;
        p.growth = 1.f;
        p.color = {0.85f, 0.85f, 0.85f, 0.5f};
        break;
    }
    particles.emit(p);
  }
}

void VehicleFx::on_start() {
  vehicle_ = object().get<Vehicle>();
  field_ = scene().find_first<FxField>();
  if (field_) track_base_ = field_->claim_tracks(4);
}

// Particles per second for one wheel. With slip 0.5 over the threshold at 10 m/s it is 90 * 0.5 *
// 0.5 + 6 = 28.5; the most is 96.
float VehicleFx::smoke_rate(float slip, float speed_ms) const {
  if (slip <= slip_threshold || speed_ms < min_speed_ms) return 0;
  const float over = std::min(slip - slip_threshold, 1.f);
  return 90.f * over * std::min(speed_ms / 20.f, 1.f) + 6.f;
}

void VehicleFx::update() {
  if (!vehicle_ || !field_ || !frames_shown(game())) return;
  FxField& fx = *field_;
  const float dt = game().clock().delta();
  if (dt <= 0) return;
  const auto* world = scene().find_system<PhysicsWorld>();
  const RigidBody* body = vehicle_->body();
  const float speed = vehicle_->speed_kmh() / 3.6f;
  const Transform& t = object().transform();
  const Vec3 right = t.right();
  const float now = game().clock().time();
  for (int i = 0; i < 4; ++i) {
    const Wheel& w = vehicle_->wheels()[static_cast<std::size_t>(i)];
    const int track = track_base_ + i;
    if (!w.grounded) {
      fx.marks.lift(track);
      continue;
    }
    bool road = false;
    if (world) {
      // The ray starts 0.4 above the contact and reaches 0.6 below it, so a contact point slightly
      // under the surface still finds it. With no world or no hit, the wheel counts as off the
      // road.
      RaycastFilter filter;
      filter.ignore = body;
      filter.picture_only = true;
      if (auto hit = world->raycast(w.contact_point + Vec3(0, 0.4f, 0), Vec3(0, -1, 0), 1.0f, filter))
        road = hit->collider && hit->collider->object().compare_tag(road_tag);
    }
    const float slip = std::max(w.sideways_slip, std::abs(w.forward_slip));
    const float rate = smoke_rate(slip, speed);
    if (road && rate > 0) {
      // Starts at 0.35 at the threshold and is full at 0.325 over it.
      const float strength = std::clamp((slip - slip_threshold) * 2.f + 0.35f, 0.f, 1.f);
      fx.marks.lay(track, w.contact_point, right, vehicle_->def.wheel_radius * 0.55f, strength, now);
      // At 28.5 a second and 0.02 s frames, 0.57 is due, then 1.14: one particle goes out and 0.14
      // is carried on.
      smoke_due_[i] += rate * dt;
      while (smoke_due_[i] >= 1) {
        smoke_due_[i] -= 1;
        Particle p;
        p.kind = ParticleKind::Smoke;
        p.position = w.contact_point + Vec3(0, 0.2f, 0) + fx.random_dir() * 0.15f;
        p.velocity = fx.random_dir() * 0.8f + Vec3(0, 0.6f, 0);
        if (body) p.velocity += body->velocity() * 0.25f;  // the air the car drags along
        p.life = 1.6f + fx.random01() * 1.4f;
        p.size = 0.5f;
        p.growth = 1.4f + slip;
        const float g = 0.78f + fx.random01() * 0.12f;
        p.color = {g, g, g, std::clamp(0.25f + 0.35f * slip, 0.f, 0.6f)};
        fx.particles.emit(p);
      }
    } else {
      fx.marks.lift(track);
      smoke_due_[i] = 0;
    }
    if (!road && speed > 4.f) {
      // Dust needs no slip, only speed: 8 a second at 10 m/s, and at most 20 from 25 m/s up.
      dust_due_[i] += std::min(speed, 25.f) * 0.8f * dt;
      while (dust_due_[i] >= 1) {
        dust_due_[i] -= 1;
        Particle p;
        p.kind = ParticleKind::Dust;
        p.position = w.contact_point + Vec3(0, 0.1f, 0);
        p.velocity = fx.random_dir() * 0.8f + Vec3(0, 0.7f, 0);
        p.life = 0.8f + fx.random01() * 0.6f;
        p.size = 0.35f;
        p.growth = 1.2f;
        p.color = {0.62f, 0.52f, 0.38f, 0.35f};
        fx.particles.emit(p);
      }
    } else {
      dust_due_[i] = 0;
    }
  }
  scrape_along_walls(fx, dt);
}

void VehicleFx::scrape_along_walls(FxField& fx, float dt) {
  // The fastest slide against anything standing (a wall, a barrier; not the ground under the
  // wheels): sparks from the contact all along it, and the scrape's loop.
  const auto* world = scene().find_system<PhysicsWorld>();
  const RigidBody* body = vehicle_->body();
  // A normal with |y| under 0.6 belongs to a surface more than about 53 degrees from level. The
  // fastest such contact is copied, as the sparks use it after the loop.
  std::optional<Collision> worst;
  if (world && body)
    for (const Collision& c : world->touching(*body))
      if (std::abs(c.normal.y) < 0.6f && c.relative_speed > scrape_speed_ms &&
          (!worst || c.relative_speed > worst->relative_speed))
        worst = c;
  if (!worst) {
    sparks_due_ = 0;
    if (scrape && scrape->is_playing()) scrape->stop();
    return;
  }
  // 6 m/s over the limit gives 0.5 and so 45 sparks a second; the floor of 0.15 gives even a
  // slight scrape some sparks.
  const float strength = std::clamp((worst->relative_speed - scrape_speed_ms) / 12.f, 0.15f, 1.f);
  sparks_due_ += 90.f * strength * dt;
  while (sparks_due_ >= 1) {
    sparks_due_ -= 1;
    Particle p;
    p.kind = ParticleKind::Spark;
    p.position = worst->point;
    const Vec3 d = glm::normalize(worst->normal + fx.random_dir() * 0.8f + Vec3(0, 0.6f, 0));
    p.velocity = d * (2.f + 4.f * fx.random01()) + body->velocity() * 0.3f;
    p.life = 0.3f + fx.random01() * 0.4f;
    p.size = 0.08f + 0.08f * fx.random01();
    p.color = {1, 0.65f + 0.3f * fx.random01(), 0.25f, 1};
    fx.particles.emit(p);
  }
  if (scrape) {
    scrape->volume = 0.25f + 0.6f * strength;
    if (!scrape->is_playing()) scrape->play();
  }
}

void VehicleFx::on_collision_enter(const Collision& collision) {
  if (!collision.other || collision.other->is_trigger) return;
  // Ground contacts (landing from a jump) push up; walls push sideways.
  if (std::abs(collision.normal.y) > 0.6f || collision.relative_speed < hit_speed_ms) return;
  // hard_hit_speed_ms must be above hit_speed_ms, as their difference divides. Halfway between
  // them gives 0.5, which makes 24 + 28 = 52 sparks.
  const float strength =
      std::clamp((collision.relative_speed - hit_speed_ms) / (hard_hit_speed_ms - hit_speed_ms), 0.f, 1.f);
  if (field_) {
    FxField& fx = *field_;
    const int n = 24 + static_cast<int>(56 * strength);
    for (int i = 0; i < n; ++i) {
      Particle p;
      p.kind = ParticleKind::Spark;
      p.position = collision.point;
      Vec3 d = glm::normalize(collision.normal + fx.random_dir() * 0.9f + Vec3(0, 0.5f, 0));
      p.velocity = d * (3.f + 6.f * fx.random01()) * (0.5f + strength);
      p.life = 0.45f + fx.random01() * 0.5f;
      p.size = 0.12f + 0.1f * fx.random01();
      p.color = {1, 0.65f + 0.3f * fx.random01(), 0.25f, 1};
      fx.particles.emit(p);
    }
  }
  if (impact) {
    impact->volume = 0.35f + 0.65f * strength;
    impact->play();
  }
  // Only enabled cameras that follow this car shake, by 0.3 to 1.
  for (FollowCamera* cam : scene().find_all<FollowCamera>())
    if (cam->target.get() == &object()) cam->add_shake(0.3f + 0.7f * strength);
}

}  // namespace eng
