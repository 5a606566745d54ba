#pragma once
// The handling bench's standard manoeuvres, each a function of one vehicle that drives it
// on the rig (bench/handling_rig.h) and returns its figures. Every run starts from a freshly
// loaded scene, so each figure depends only on the vehicle and the run's own parameters.
#include <cmath>
#include <limits>

namespace handling {

inline constexpr float kNone = std::numeric_limits<float>::quiet_NaN();

// Every later run's car gets this drift assist (0 off, 1 light, 2 strong); -1, the default,
// keeps the one the gameplay scene gave it.
void set_assist(int assist);

// Full throttle from rest on the pad.
struct Acceleration {
  float to_100_s = kNone;  // 0-100 km/h; NaN when never reached
  float top_kmh = 0;       // once the speed stops growing
};
Acceleration accelerate(int vehicle);

// From a steady 100 km/h, full brake pedal, wheel straight: metres to a standstill.
float braking_distance(int vehicle);

// Round a 40 m radius circle with the speed raised slowly until the car can no longer hold
// the line.
struct Skidpad {
  float max_g = 0;                // largest lateral acceleration held on the circle (0.5 s mean)
  float understeer = kNone;       // deg/g: road-wheel steer angle against lateral g
  float limit_build_deg = kNone;  // front slip angle at 98 % of the maximum less that at half of it
};
Skidpad skidpad(int vehicle);

// The drift hold at one target angle: a driver grid (entry speeds x gains), each run a
// handbrake flick into a left-hand slide and then the driver's loop for up to 8 s. A run
// holds when the slip angle stays within 10 degrees of the target for 3 s.
struct DriftHold {
  int runs = 0;
  int held = 0;
  float speed_change = kNone;  // km/h per second while held: median over the runs that held
};
// counter-steer as a PD loop on the slip angle, throttle as a P loop
DriftHold drift_hold_pd(int vehicle, float target_deg, bool quick);
// on/off keys (W, A, D, Space), through the keys' steering ramp, as on a keyboard
DriftHold drift_hold_keys(int vehicle, float target_deg, bool quick);

// The same 25 degree slide at 80 km/h, then full against no throttle with the wheel held.
struct ThrottleAuthority {
  float slip_deg = kNone;      // slip angle with full throttle less with none, 0.6 s in
  float speed_change = kNone;  // km/h per second, full less none, over the 0.6 s
};
ThrottleAuthority throttle_authority(int vehicle);

// At top speed: D for 0.6 s, then A for 0.6 s, then the wheel straight. Seconds from the
// release of A until the yaw rate stays under 0.05 rad/s for half a second.
float lane_change(int vehicle, float top_kmh);

}  // namespace handling
