#pragma once
// The player's vehicle: a raycast vehicle with four wheels (front steering, rear drive) on a
// RigidBody, its tyres driven by slip (tyre.h) and its rear wheels by an engine, a gearbox
// and a differential (driveline.h), controlled by the Input's drive axes or the on-screen
// controls; and the following camera. The drift scoring reads wheel slip and contact from here (game code,
// through this public API).
#include <array>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/input/input.h"
#include "engine/vehicle/driveline.h"
#include "engine/vehicle/steer_ramp.h"
#include "engine/vehicle/tyre.h"

namespace eng {

class BlobShadow;
class RigidBody;

// Handling of one vehicle, from data.
struct VehicleDef {
  float mass = 1200;  // kg
  // N at the four contacts together with the pedal down; about 1 g for a car.
  float brake_force = 11500;
  float brake_front_share = 0.65f;  // of the brake force, on the front wheels
  float top_speed_kmh = 160;
  float max_steer_deg = 32;
  float grip = 1.0f;  // scales both tyres' friction (D)
  // A softer front than rear (lower B, its peak kept by a lower E): the car understeers
  // gently up to the limit.
  TyreParams tyre_front{.By = 8.5f, .Ey = -1};
  TyreParams tyre_rear;
  EngineDef engine;
  GearboxDef gearbox;  // drives the rear wheels
  DiffDef diff;
  float wheel_inertia = 1.2f;  // kg m^2, one wheel with its brake disc
  // Air drag, N per (m/s)^2; 0 derives it so the engine's force at the top speed in top gear
  // meets the drag and the rolling resistance there.
  float aero_drag = 0;
  Vec3 half_extents{0.9f, 0.45f, 2.1f};  // chassis box
  float wheel_radius = 0.38f;
  float suspension_rest = 0.35f;
  float track_half_width = 0.8f;  // wheel x offset
  float axle_front = 1.35f;       // wheel z offset of the front axle
  float axle_rear = -1.3f;        // of the rear axle (negative: behind)
  float wheel_y = -0.15f;         // connection height relative to the body
};

// Steering help for sliding, the player's setting.
enum class DriftAssist {
  Off = 0,     // the car as it is: an overdone slide spins
  Light = 1,   // some counter-steer from the car, a soft check on the yaw past a deep angle
  Strong = 2,  // most of the counter-steer, and the yaw held under a limit
};

enum class WheelPos { FrontLeft = 0, FrontRight = 1, RearLeft = 2, RearRight = 3 };

struct Wheel {
  // Contact with the ground after the last physics step.
  bool grounded = false;
  Vec3 contact_point{0, 0, 0};
  // |lateral speed of the contact point| / max(|speed at the contact|, 1 m/s); 0 without
  // contact, 0 at rest, 0 is pure grip.
  float sideways_slip = 0;
  float forward_slip = 0;
  // For drawing.
  Vec3 world_position{0, 0, 0};
  Quat world_rotation{1, 0, 0, 0};
  float steer_deg = 0;
  float spin_deg = 0;
  // The wheel's spin (rad/s, forward positive) and the load its tyre carries (N).
  float spin = 0;
  float load = 0;
};

// Touch buttons, on-screen steering wheel, tilt.
enum class InputMode { Buttons = 0, SteeringWheel = 1, Tilt = 2 };

// What the on-screen controls and the phone's tilt say, fed by the controls' widgets (or the
// window backend). The input mode picks which steering source counts: the left/right
// buttons, the wheel, or the tilt; the pedals and the handbrake button count in every mode.
struct TouchControls {
  bool gas = false;
  bool brake = false;  // brake, then reverse
  bool left = false;
  bool right = false;
  bool handbrake = false;
  float wheel = 0;  // on-screen steering wheel, -1 full left .. 1 full right
  float tilt = 0;   // device tilt, -1 .. 1
};

class Vehicle : public Component, public ArrowKeySteering {
 public:
  VehicleDef def;
  // When false the vehicle takes no input from the Input service (parked, showroom, AI).
  bool player_controlled = true;
  // How the keys' and the steering buttons' on/off steering eases in and out.
  SteerRampDef steer_ramp;
  DriftAssist assist = DriftAssist::Light;

  // Control the vehicle directly (AI drivers, tests); used when player_controlled is false.
  void set_controls(float throttle, float steer, bool handbrake);

  // The on-screen controls' state, summed with the keys and the gamepad when
  // player_controlled.
  void set_touch(const TouchControls& touch);
  const TouchControls& touch() const;

  // The object whose showing lets the player drive, typically the on-screen drive controls:
  // while it is not active in the hierarchy, or once it is destroyed, the keys, the gamepad
  // and the touch controls give no throttle, steering or handbrake, and the car coasts and
  // brakes as with no input. nullptr removes the gate (the player always drives).
  void set_input_gate(Object* gate);
  // Whether the player's input reaches the vehicle now (true without a gate).
  bool input_open() const;
  bool steers_with_arrow_keys() const override { return player_controlled && input_open(); }
  // The steering the vehicle was given at its last physics step, -1 full left .. 1 full
  // right, whatever its source (keys, pad, touch, tilt or direct control).
  float steering() const { return applied_steer_; }

  std::array<Wheel, 4>& wheels() { return wheels_; }
  const std::array<Wheel, 4>& wheels() const { return wheels_; }
  Wheel& wheel(WheelPos p) { return wheels_[static_cast<int>(p)]; }

  // Length of the body's velocity x 3.6.
  float speed_kmh() const;
  // The pedal of the last physics step: 1 full gas .. -1 full brake (reverse once stopped).
  float pedal() const { return pedal_; }
  // The throttle applied now, -1 (full brake or reverse) .. 1, from whichever source drives.
  float applied_throttle() const;
  RigidBody* body() const;
  // The engine's speed and the gear engaged (1 first .. top, -1 reverse), and how many
  // changes the gearbox has made, for the engine's sound.
  float engine_rpm() const { return engine_rpm_; }
  int gear() const { return gearbox_.gear; }
  int gear_changes() const { return gearbox_.shifts; }

  InputMode input_mode() const { return mode_; }
  // 0 buttons, 1 steering wheel, 2 tilt; any other value changes nothing.
  void set_input_mode(int mode);

  void on_create() override;
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;
  void physics_step() override;
  void late_update() override;

  struct Impl;

 private:
  struct Controls {
    float throttle, steer;  // steer: scripted, analogue and direct, used as they come
    bool handbrake;
    float keys = 0;  // on/off steering of the keys and the buttons, before its ramp
  };
  Controls current_controls() const;
  void update_shadow();

  std::array<Wheel, 4> wheels_{};
  InputMode mode_ = InputMode::Buttons;
  float throttle_ = 0, steer_ = 0;
  bool handbrake_ = false;
  float applied_steer_ = 0;
  float key_steer_ = 0;  // the keys' steering after its ramp
  Ref<Object> input_gate_;
  bool gated_ = false;  // a gate was set: its loss closes it rather than opening it
  float pedal_ = 0;
  float engine_rpm_ = 0;
  Gearbox gearbox_;
  std::shared_ptr<Impl> impl_;
  Ref<BlobShadow> shadow_;
};

// Keeps a target object in view from behind and above; the renderer draws through the
// Camera on the same object.
class FollowCamera : public Component {
 public:
  Ref<Object> target;
  float distance = 7.5f;
  float height = 3.0f;
  float look_height = 1.0f;
  float stiffness = 6.0f;  // 1/s, how fast the camera catches up
  // What drivers expect on top of the follow rules, drawn through the Camera and never
  // moving this object: the field of view widens with the target vehicle's speed, the
  // look-back action (held) shows the road behind, hard hits shake the view a little.
  float base_fov_deg = 60;
  float fov_widen_deg = 9;  // added at full_fov_kmh and above
  float full_fov_kmh = 160;
  bool shake_enabled = true;  // the player's setting
  static constexpr float kFullShakeMetres = 0.18f;
  float shake_metres = kFullShakeMetres;  // amplitude of a full-strength shake
  float shake_seconds = 0.35f;            // how long a full-strength shake takes to die out

  // A hit of that strength (0..1) shakes the view; stronger hits override weaker ones.
  void add_shake(float strength);
  // 0..1 shaking now (decays with real time so a pause does not freeze it mid-shake).
  float shake() const { return shake_; }
  // Walls between the target and the camera pull it in at once (it never sees through a
  // building), and it eases back out at this rate (1/s) once the view is clear.
  bool avoid_walls = true;
  float wall_margin = 0.4f;  // metres kept off the wall
  float pull_out_rate = 3.0f;

  void set_target(Object* object);
  // Jumps to the resting place behind the target (after a teleport).
  void snap();
  void late_update() override;
  void on_enable() override;
  void on_disable() override;
  // Metres from the look point to the camera that the walls leave free now.
  float free_length() const { return free_length_; }

 private:
  void apply_feel();
  float shake_ = 0;
  float shake_phase_ = 0;
  // Puts the camera at most free_length_ from the look point, along the line to wanted.
  void keep_clear(Vec3 wanted, float dt);
  float free_length_ = 1e9f;
  Vec3 chase_{0, 0, 0};  // where the camera would be with no walls
  bool chase_valid_ = false;
};

}  // namespace eng
