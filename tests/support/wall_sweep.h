#pragma once
// Fast cars against the walls of the real map. A WallSweep loads the "Gameplay" scene
// headless once; each shot picks a vehicle as the garage would (the scene's own car object,
// built as the scene builds it), parks it facing one wall of the map, lets it settle on its
// wheels, launches it at a speed (the body's velocity, so the result does not depend on the
// engine or the driveline) and holds full throttle until well after the hit, then says
// whether the car got through: beyond the wall, over it, or under the map.
//
//   test::WallSweep sweep;
//   for (const test::WallShot& shot : sweep.standard_shots(vehicle))
//     if (sweep.shoot(shot).passed) ++passes;
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace test {

// The kinds of wall the map has: the boundary round the map, the barriers on the outside of
// the circuit's tight corners, the buildings, and the ramps' vertical back faces.
enum class WallKind { Boundary, Barrier, Building, RampBack };
inline constexpr WallKind kWallKinds[] = {WallKind::Boundary, WallKind::Barrier, WallKind::Building,
                                          WallKind::RampBack};
const char* wall_kind_name(WallKind kind);

struct WallShot {
  int vehicle = 0;  // garage index
  WallKind kind = WallKind::Boundary;
  int wall = 0;           // which wall of the kind, wrapping round their count
  float angle_deg = 0;    // between the approach and the face's normal: 0 is head-on
  float offset = 0;       // metres along the face from its middle
  float speed_kmh = 100;  // launch speed
};

struct WallShotResult {
  // The car's centre got beyond the wall's middle (over it or through it) or under the map;
  // sliding along the face and off its end is no pass.
  bool passed = false;
  bool reached = true;    // it touched the wall (nothing stood in the run-up)
  float contact_kmh = 0;  // its speed on the frame before it touched
  // The collision enters faster than 10 km/h the car's components had from the wall (what
  // the wall penalty, the sparks and the impact sound read): how many, and the first one's
  // speed and normal.
  int hits = 0;
  float hit_kmh = 0;
  eng::Vec3 hit_normal{0, 0, 0};
  float deepest = 0;  // metres its centre came past the near face, in front of it, at most
  std::string what;   // the shot in words, for messages
};

class WallSweep {
 public:
  WallSweep();
  ~WallSweep();
  WallSweep(const WallSweep&) = delete;
  WallSweep& operator=(const WallSweep&) = delete;

  int vehicle_count() const;
  std::string vehicle_name(int vehicle) const;
  float top_speed_kmh(int vehicle) const;
  int wall_count(WallKind kind) const;
  // The names of the map's static solids that are none of the kinds above and not the
  // ground or a road: a kind of wall the sweep does not know yet.
  const std::vector<std::string>& unswept_solids() const;

  WallShotResult shoot(const WallShot& shot);

  // The sweep every vehicle is held to: every boundary wall, barrier and ramp and ten of the
  // buildings, head-on and at 20, 40 and 60 degrees, at the middle of the face and 2 m to
  // either side, at speed_factor times the vehicle's top speed.
  std::vector<WallShot> standard_shots(int vehicle, float speed_factor = 1.1f) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace test
