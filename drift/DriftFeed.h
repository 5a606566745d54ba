#pragma once
// The vehicle's report to the drift scoring. Sits on the vehicle object next to
// eng::Vehicle and reads its wheels through the engine's public API: the engine knows
// nothing of drifts, this is where the game decides which wheel and which threshold count.
//
// Every physics step the rear right wheel's sideways slip decides whether the vehicle
// slides (and so starts or stops a drift); every frame the slide and the speed are written
// into the DriftManager, and each wheel marked AirTimeDetector counts its 60 Hz reference
// frames in the air toward the air-time bonus.
#include "drift/DriftManager.h"
#include "engine/core/clock.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/vehicle/vehicle.h"

class DriftFeed : public eng::Component {
 public:
  // |sideways slip| of the rear right wheel above which the vehicle counts as sliding.
  static constexpr float kSlipThreshold = 0.25f;
  // 60 Hz reference frames a detecting wheel must spend off the ground to earn the air-time
  // bonus.
  static constexpr int kAirTimeFrames = 50;

  // The vehicle slid at the last physics step.
  bool sliding() const { return sliding_; }

  void on_create() override;
  void physics_step() override;
  void update() override;

 private:
  // Feeding stops while the manager is switched off, so it is never asked to start a
  // sequence it cannot run.
  DriftManager* liveManager() const;
  void countAirTime();

  eng::Ref<DriftManager> manager_;
  eng::Ref<eng::Vehicle> vehicle_;
  bool sliding_ = false;
  eng::TickCounter airFrames_;
};
