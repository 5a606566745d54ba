/*
 * Loads the gameplay scene without a display, lets its controller spawn the chosen car, then
 * drives and measures that car in fixed frames. The constructor throws unless it finds the car
 * with its Vehicle and RigidBody, so the other methods use the cached pointers without testing
 * them. A run places the car, sets controls or keys, and calls step(), after which the readers
 * give the new state. On the pad, step() may shift the car back towards the centre, and offset_
 * carries the sum of those shifts so that position() stays continuous. The step cost is timed
 * apart, by calling the physics stages directly.
 */
#include "bench/handling_rig.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "engine/core/game.h"
#include "engine/core/object.h"
#include "engine/core/presentation.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/platform/game_models.h"
#include "engine/ui/ui_system.h"
#include "engine/vehicle/vehicle.h"
#include "game/GameController.h"
#include "keys/StoredKeys.h"

namespace handling {
namespace {

constexpr float kPadHalf = 2000.f;  // m: the pad is 4 km square
constexpr float kTile = 1000.f;     // m the car is moved back by past kTile from the centre

// Removes the part of v along up; this is exact only when up has unit length.
eng::Vec3 planar(eng::Vec3 v, eng::Vec3 up) { return v - up * glm::dot(v, up); }

}  // namespace

Rig::Rig(int vehicle, bool pad) : pad_(pad) {
  game_ = std::make_unique<eng::GameWithModels>(store_, eng::GameDef{.seed = 1});
  game_->log().set_echo(false);
  // The headless loop, as the tests run it: no label meshes, no pictures.
  game_->set_service(std::make_unique<eng::UiMeshes>()).build = false;
  game_->set_service(std::make_unique<eng::Presentation>()).shown = false;
  // Must be set before the frame below, in which the controller spawns the car from this choice.
  store_.set(keys::SelectedCar, vehicle);
  content::add_scenes(*game_);
  game_->load_scene_now(game_->scene_index(content::kGameplayScene));
  eng::Scene& scene = game_->scene();
  if (pad_) {
    eng::Object& o = scene.create("HandlingPad");
    o.set_tag("Road");
    // The box is 2 m thick and centred 1 m below kPadHeight, so its top face lies exactly at
    // kPadHeight.
    o.transform().set_position({0, kPadHeight - 1, 0});
    o.add_with<eng::Collider>([](eng::Collider& c) { c.size = {kPadHalf * 2, 2, kPadHalf * 2}; });
  }
  auto* gc = scene.find_first<GameController>();
  if (!gc) throw std::runtime_error("the gameplay scene has no GameController");
  game_->frame(eng::to_nanos(kStep));  // first-frame starts: the controller spawns the car
  car_ = gc->PlayerVehicle();
  if (!car_ || !car_->active_in_hierarchy())
    throw std::runtime_error("vehicle " + std::to_string(vehicle) + " is not in play");
  vehicle_ = car_->get<eng::Vehicle>();
  body_ = car_->get<eng::RigidBody>();
  if (!vehicle_ || !body_) throw std::runtime_error("the player's car has no Vehicle or RigidBody");
  if (pad_) place({0, 0, 0}, 0, 0);
}

Rig::~Rig() = default;

eng::Game& Rig::game() { return *game_; }

void Rig::place(eng::Vec3 at, float yaw_deg, float speed_kmh) {
  const eng::Vec3 base = pad_ ? eng::Vec3(0, kPadHeight, 0) : eng::Vec3(0);
  // A new placement starts its own coordinates; shifts left from an earlier run would otherwise be
  // added to position().
  offset_ = eng::Vec3(0);
  // The wheels hang at their rest length: the body rides that high above the ground.
  const eng::VehicleDef& d = vehicle_->def;
  // With wheel_y -0.1, rest length 0.3 and radius 0.35, the body origin starts 0.75 m above the
  // ground.
  const float ride = -d.wheel_y + d.suspension_rest + d.wheel_radius;
  const eng::Quat rot = eng::quat_angle_axis(yaw_deg, eng::Vec3(0, 1, 0));
  body_->teleport(base + at + eng::Vec3(0, ride, 0), rot);
  body_->set_velocity(rot * eng::Vec3(0, 0, speed_kmh / 3.6f));
  body_->set_angular_velocity(eng::Vec3(0));
}

void Rig::drive(float throttle, float steer, bool handbrake) {
  vehicle_->player_controlled = false;
  vehicle_->set_controls(throttle, steer, handbrake);
}

void Rig::keys(bool w, bool s, bool a, bool d, bool space) {
  vehicle_->player_controlled = true;
  const eng::Key names[5] = {eng::Key::W, eng::Key::S, eng::Key::A, eng::Key::D, eng::Key::Space};
  const bool want[5] = {w, s, a, d, space};
  for (int i = 0; i < 5; ++i) {
    // Only changes are sent, so a key held over many calls gets one press and, later, one release.
    if (want[i] == keys_[i]) continue;
    if (want[i])
      game_->input().press(names[i]);
    else
      game_->input().release(names[i]);
    keys_[i] = want[i];
  }
}

void Rig::step() {
  game_->frame(eng::to_nanos(kStep));
  ++steps_;
  if (!pad_) return;
  const eng::Vec3 p = body_->world_center_of_mass();
  eng::Vec3 shift(0);
  // At x = 1003 the shift is 1000 and the car lands at 3; at -1003 it lands at -3. The pad looks
  // the same there, and its edge is still 1000 m beyond the threshold.
  if (std::fabs(p.x) > kTile) shift.x = std::copysign(kTile, p.x);
  if (std::fabs(p.z) > kTile) shift.z = std::copysign(kTile, p.z);
  if (shift == eng::Vec3(0)) return;
  const eng::Transform& t = car_->transform();
  body_->teleport(t.position() - shift, t.rotation());
  offset_ += shift;
}

float Rig::speed_kmh() const {
  const eng::Vec3 up = car_->transform().up();
  return glm::length(planar(body_->velocity(), up)) * 3.6f;
}

float Rig::forward_kmh() const { return glm::dot(body_->velocity(), car_->transform().forward()) * 3.6f; }

float Rig::slip_deg() const {
  const eng::Transform& t = car_->transform();
  const eng::Vec3 v = planar(body_->velocity(), t.up());
  // Below 1 m/s the direction of travel is mostly noise, so the angle counts as zero.
  if (glm::length(v) < 1.f) return 0;
  return glm::degrees(std::atan2(glm::dot(v, t.right()), glm::dot(v, t.forward())));
}

float Rig::yaw_rate() const {
  // The engine's right is +x and forward +z: a positive turn about up swings the nose right.
  return glm::dot(body_->angular_velocity(), car_->transform().up());
}

float Rig::course_deg() const {
  const eng::Vec3 v = body_->velocity();
  // With x first, 0 is +z and 90 is +x, in world axes whatever way the car points.
  return glm::degrees(std::atan2(v.x, v.z));
}

float Rig::front_slip_deg() const {
  const eng::Transform& t = car_->transform();
  float sum = 0;
  int n = 0;
  for (int i = 0; i < 2; ++i) {
    const eng::Wheel& w = vehicle_->wheels()[static_cast<std::size_t>(i)];
    if (!w.grounded) continue;
    // Velocity at the contact point includes the car's yaw, which the body's own velocity leaves
    // out.
    const eng::Vec3 v = planar(body_->point_velocity(w.contact_point), t.up());
    if (glm::length(v) < 1.f) continue;
    const eng::Vec3 heading = eng::quat_angle_axis(w.steer_deg, t.up()) * t.forward();
    const float across = glm::dot(v, glm::normalize(glm::cross(t.up(), heading)));
    // Magnitudes are averaged, so slips of opposite sign at the two wheels can't cancel.
    sum += std::fabs(glm::degrees(std::atan2(across, glm::dot(v, heading))));
    ++n;
  }
  return n ? sum / static_cast<float>(n) : 0.f;
}

float Rig::front_steer_deg() const {
  const auto& w = vehicle_->wheels();
  return 0.5f * (w[0].steer_deg + w[1].steer_deg);
}

eng::Vec3 Rig::position() const {
  const eng::Vec3 p = car_->transform().position() + offset_;
  return pad_ ? p - eng::Vec3(0, kPadHeight, 0) : p;
}

float Rig::heading_deg() const {
  const eng::Vec3 f = car_->transform().forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

// An up.y of 0.5 is a tilt of 60 degrees from vertical.
bool Rig::upright() const { return car_->transform().up().y > 0.5f; }

double step_cost_us(int vehicle, int steps) {
  Rig rig(vehicle);
  eng::PhysicsWorld& world = rig.game().scene().system<eng::PhysicsWorld>();
  eng::Vehicle& v = rig.vehicle();
  const float dt = rig.game().clock().fixed_delta();
  // A wide circle at a steady throttle: the tyres work, the car stays on the pad.
  rig.drive(0.7f, 0.25f, false);
  // Two seconds of ordinary frames let the car settle into the circle before timing; the timed
  // loop bypasses step(), so no shifting back happens there.
  for (int i = 0; i < 100; ++i) rig.step();
  std::vector<double> blocks;
  constexpr int kBlock = 100;
  // Whole blocks only: 250 steps give 2 blocks, and fewer than 100 still give 1, so the median has
  // a value.
  for (int b = 0; b < std::max(steps / kBlock, 1); ++b) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlock; ++i) {
      world.before_physics();
      v.physics_step();
      world.fixed_step(dt);
      world.after_physics(1);
    }
    blocks.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / kBlock);
  }
  std::sort(blocks.begin(), blocks.end());
  return blocks[blocks.size() / 2];
}

}  // namespace handling
