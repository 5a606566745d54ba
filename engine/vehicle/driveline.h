#pragma once
// What turns the driven wheels: an engine with a torque curve, an automatic gearbox and a
// differential. The vehicle steps the wheels' spin; this part says what torque the engine
// gives at a speed and which gear the box wants.
#include <vector>

#include "engine/core/math.h"

namespace eng {

struct EngineDef {
  // (rpm, N m) at full throttle, rising rpm; linear between the points, flat past the ends.
  std::vector<Vec2> torque_curve{{1000, 94}, {3000, 120}, {4500, 130}, {6000, 122}, {7000, 107}};
  float idle_rpm = 900;
  float redline_rpm = 7000;  // the rev limiter cuts the torque over the last 3 % below it
  float inertia = 0.15f;     // kg m^2, crank and flywheel
  // The closed throttle's drag at the redline as a share of the peak torque (engine braking);
  // it falls linearly to a third of that at idle.
  float engine_brake = 0.55f;
};

struct GearboxDef {
  std::vector<float> ratios{3.3f, 2.1f, 1.5f, 1.15f, 0.92f};  // first to top
  float reverse = 3.3f;
  // Axle ratio; 0 derives it from the top speed, which the top gear then reaches just below
  // the rev limiter.
  float final_drive = 0;
  float shift_seconds = 0.15f;     // the clutch is open this long at each change
  float efficiency = 0.9f;         // share of the engine's torque that reaches the wheels
  float shift_up_share = 0.92f;    // of the redline, the automatic's change up
  float shift_down_share = 0.45f;  // and down, both judged by the driven wheels' speed
  // After a change the box holds its gear this long, unless the engine would leave its range
  // (the limiter, near idle): a wheel spinning up and gripping again in a slide never makes
  // it hunt between two gears.
  float hold_seconds = 1.0f;
  float slide_rev_share = 0.65f;  // see slide_gear
};

// How the driven axle shares its torque between its wheels.
enum class DiffType {
  Open,     // equal torque: the lighter-loaded wheel spins up
  Limited,  // a clutch pack resists a speed difference up to preload + lock x input torque
  Locked,   // one axle: both wheels turn together
};

struct DiffDef {
  DiffType type = DiffType::Limited;
  float preload = 150;  // N m
  float lock = 0.5f;    // share of the input torque the clutch pack can carry across
};

// The gear a driver holds through a slide at a road speed (rpm_per_ratio: the driven wheels'
// rpm through the final drive, at the road's speed): the lowest, so the most torque, that
// keeps the revs under slide_rev_share of the redline, so the wheels can spin up well past
// the road's speed before the limiter and the throttle swings the tail; top when none does.
int slide_gear(const GearboxDef& def, const EngineDef& engine, float rpm_per_ratio);

// Full-throttle torque (N m) at rpm, from the curve, before the rev limiter.
float curve_torque(const EngineDef& def, float rpm);
// The curve's highest torque.
float peak_torque(const EngineDef& def);
// The engine's torque at rpm and throttle (0..1): the curve times the throttle, less the
// closed throttle's drag, cut by the rev limiter near the redline.
float engine_torque(const EngineDef& def, float rpm, float throttle);

// The automatic gearbox: the gear it is in, the change it is making.
struct Gearbox {
  int gear = 1;        // 1 .. ratios.size(); -1 reverse
  float shifting = 0;  // seconds left with the clutch open
  float held = 0;      // seconds since the last change
  int shifts = 0;      // changes made since the start, for the sound to follow

  // Chooses the gear for the engine speed the driven wheels give (rpm_per_ratio: their rpm
  // through the final drive, i.e. rpm at a gear ratio of 1), and counts the clutch down.
  // reverse: the driver asks to go backwards; hold: in a slide, the gear to hold (see
  // slide_gear), 0 otherwise.
  void update(const GearboxDef& def, const EngineDef& engine, float rpm_per_ratio, float throttle,
              bool reverse, float dt, int hold = 0);
  // Ratio of the gear engaged, including the final drive; negative in reverse.
  float ratio(const GearboxDef& def, float final_drive) const;
};

}  // namespace eng
