#pragma once
// Steering from on/off sources (keys, the on-screen buttons): a key gives full lock at once,
// so a short tap spun the car. Its share eases in over a time that grows with speed, and
// back out quicker, so at speed a tap changes lane and a hold still turns fully at walking
// pace. Analogue sources (a stick, the wheel, tilt) are the player's own ramp and skip this.
namespace eng {

struct SteerRampDef {
  float in_seconds = 0.12f;        // zero to full at a standstill
  float in_seconds_at_top = 0.8f;  // at top speed
  float out_seconds = 0.1f;        // full back to zero, at any speed
  float share_at_top = 0.5f;       // the most a held key steers at top speed
  float sensitivity = 1;           // the player's setting: scales the ramp-in rate, 0.25..4
};

// The next value of a ramped steering share: current eases towards target (-1..1) over dt
// seconds at speed_share (speed / top speed, 0..1). Reversing first returns through zero at
// the out rate.
float ramp_steer(float current, float target, float speed_share, float dt, const SteerRampDef& def = {});

}  // namespace eng
