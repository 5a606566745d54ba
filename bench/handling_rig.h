#pragma once
// The handling bench's test track: the real "Gameplay" scene, loaded with one vehicle
// selected, so the car is built by the scene's own code from data/vehicles.toml in the
// scene's own physics world, with every component the player's car carries. For the flat
// manoeuvres a wide asphalt pad (a box tagged "Road") is added high above the map, out of
// reach of everything on it, and the car is put there; the wall sweep uses the map itself.
// Each run loads the scene afresh, so a run's figures depend on its own inputs only.
#include <memory>

#include "engine/core/math.h"
#include "engine/input/keys.h"
#include "engine/store/store.h"

namespace eng {
class Game;
class GameWithModels;
class Object;
class RigidBody;
class Vehicle;
}  // namespace eng

namespace handling {

inline constexpr float kStep = 0.02f;  // s: one frame, one physics step
inline constexpr float kG = 9.81f;
inline constexpr float kPadHeight = 500.f;  // m above the map's ground

class Rig {
 public:
  // Loads the gameplay scene with that vehicle (0..14) selected and, with pad, puts it at rest
  // on the asphalt pad facing +z.
  Rig(int vehicle, bool pad = true);
  ~Rig();

  eng::Game& game();
  eng::Vehicle& vehicle() { return *vehicle_; }
  eng::RigidBody& body() { return *body_; }
  eng::Object& car() { return *car_; }

  // Puts the car at that place (pad coordinates when on the pad: y is added to the pad's
  // top) with the heading yaw (degrees, 0 = +z) at speed along it, wheels straight.
  void place(eng::Vec3 at, float yaw_deg, float speed_kmh);

  // Direct control (an AI's, no key ramp), or the player's keys (the keys' steering ramp
  // and the key bindings apply, as on a keyboard).
  void drive(float throttle, float steer, bool handbrake);
  void keys(bool w, bool s, bool a, bool d, bool space);

  // One frame of kStep real seconds (one physics step). On the pad a car far from its
  // centre is moved back by whole tiles of the pad, keeping its motion, so long runs never
  // reach the edge.
  void step();
  double time() const { return steps_ * static_cast<double>(kStep); }

  // What the manoeuvres read, all from the body and the wheels through public API.
  float speed_kmh() const;        // planar
  float forward_kmh() const;      // along the heading, signed
  float slip_deg() const;         // body slip angle, + when the velocity points right of the heading
  float yaw_rate() const;         // rad/s about up, + turning right
  float course_deg() const;       // where the velocity points, 0 = +z, + to the right
  float front_slip_deg() const;   // mean |slip angle| of the front wheels on the ground
  float front_steer_deg() const;  // mean road-wheel steer angle of the front wheels
  eng::Vec3 position() const;     // pad coordinates on the pad
  float heading_deg() const;      // 0 = +z, + turning right
  bool upright() const;

 private:
  eng::MemoryStore store_;
  std::unique_ptr<eng::GameWithModels> game_;
  eng::Object* car_ = nullptr;
  eng::Vehicle* vehicle_ = nullptr;
  eng::RigidBody* body_ = nullptr;
  bool pad_ = false;
  eng::Vec3 offset_{0};  // pad tiles the car was moved back by
  long steps_ = 0;
  bool keys_[5] = {};
};

// The cost of one physics step of the vehicle on the pad (its own step and the world's, as
// the frame runs them), in microseconds: the median of blocks of 100 steps, driving a wide
// circle. Compiled against an older tree too (bench/handling_cost_bench.cpp), so it reads
// only what every tree has.
double step_cost_us(int vehicle, int steps);

}  // namespace handling
