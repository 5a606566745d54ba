#pragma once
// The vehicle's report to the drift scoring. Sits on the vehicle object next to
// eng::Vehicle and reads its wheels through the engine's public API: the engine knows
// nothing of drifts, this is where the game decides which wheel and which threshold count.
//
// Every physics step the rear right wheel's sideways slip decides whether the vehicle
// slides (and so starts or stops a drift), unless the car is pinned; every frame the slide and the speed are
// written into the DriftManager, and each wheel marked AirTimeDetector counts its 60 Hz reference frames in
// the air toward the air-time bonus (the marks and counts are game state and live here, per wheel, not on the
// engine's wheels).
#include <array>
#include <cstddef>

#include "drift/DriftManager.h"
#include "engine/core/clock.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/vehicle/vehicle.h"

// One wheel's part in the air-time bonus.
struct AirTimeWheel {
  // Set by the scene: this wheel feeds the air-time bonus.
  bool AirTimeDetector = false;
  // Frames without ground contact, counted while AirTimeDetector is set.
  int AirTimeCount = 0;
};

class DriftFeed : public eng::Component {
 public:
  // |sideways slip| of the rear right wheel above which the vehicle counts as sliding.
  static constexpr float kSlipThreshold = 0.25f;
  // Below this speed (km/h) a car pressed against something standing (a wall, a building,
  // a barrier, another car) is pinned, not sliding. The slip is the contact's sideways
  // speed over its whole speed, the latter floored at 1 m/s, so at walking pace a few
  // tenths of a m/s read as a deep slide: a car held against a building with the throttle
  // down shuffles its spinning rear wheels sideways at a few km/h and would run a drift's
  // multiplier for as long as it stays there. The slow end of a free slide (a handbrake
  // turn that nearly stops the car) still counts: only the contact tells the two apart.
  static constexpr float kPinnedKmh = 10.0f;
  // Physics steps (0.02 s each) a pinned car stays pinned after its last touch: it bounces
  // off the wall and back a few times a second, and each free step between would start the
  // drift again before its stop was due.
  static constexpr int kPinnedSteps = 50;
  // 60 Hz reference frames a detecting wheel must spend off the ground to earn the air-time
  // bonus.
  static constexpr int kAirTimeFrames = 50;

  AirTimeWheel& airTime(eng::WheelPos pos) { return airTime_[static_cast<std::size_t>(pos)]; }
  const AirTimeWheel& airTime(eng::WheelPos pos) const { return airTime_[static_cast<std::size_t>(pos)]; }

  // The vehicle slid at the last physics step.
  bool sliding() const { return sliding_; }

  void on_create() override;
  void physics_step() override;
  void update() override;

 private:
  // Feeding stops while the manager is switched off, so it is never asked to start a
  // sequence it cannot run.
  DriftManager* liveManager() const;
  // Slower than kPinnedKmh and, within the last kPinnedSteps physics steps at that speed,
  // touching something standing. Called once a physics step.
  bool pinned();
  bool touchesStanding() const;
  void countAirTime();

  eng::Ref<DriftManager> manager_;
  eng::Ref<eng::Vehicle> vehicle_;
  bool sliding_ = false;
  int stepsSinceStanding_ = kPinnedSteps;  // physics steps, slow ones only
  eng::TickCounter airFrames_;
  std::array<AirTimeWheel, 4> airTime_{};  // by eng::WheelPos
};
