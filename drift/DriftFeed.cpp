#include "drift/DriftFeed.h"

#include <cmath>

#include "engine/core/game.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"

void DriftFeed::on_create() {
  manager_ = scene().find_first<DriftManager>();
  vehicle_ = object().get<eng::Vehicle>();
  if (!vehicle_) log("DriftFeed on '" + object().name() + "' has no Vehicle beside it: no drift is reported");
}

DriftManager* DriftFeed::liveManager() const {
  DriftManager* manager = manager_.get();
  if (!manager || !manager->is_active_and_enabled() || !vehicle_) return nullptr;
  return manager;
}

void DriftFeed::physics_step() {
  DriftManager* manager = liveManager();
  if (!manager) return;
  const eng::Wheel& rearRight = vehicle_->wheel(eng::WheelPos::RearRight);
  // A wheel in the air has no contact to slip on.
  const float slip = rearRight.grounded ? std::fabs(rearRight.sideways_slip) : 0.0f;
  // pinned() keeps its count every step, slipping or not.
  const bool isPinned = pinned();
  if (slip > kSlipThreshold && !isPinned) {
    sliding_ = true;
    manager->StartDrfit();
  } else {
    sliding_ = false;
    manager->StopDrift();
  }
}

bool DriftFeed::pinned() {
  if (vehicle_->speed_kmh() >= kPinnedKmh) {
    stepsSinceStanding_ = kPinnedSteps;
    return false;
  }
  if (touchesStanding())
    stepsSinceStanding_ = 0;
  else if (stepsSinceStanding_ < kPinnedSteps)
    ++stepsSinceStanding_;
  return stepsSinceStanding_ < kPinnedSteps;
}

bool DriftFeed::touchesStanding() const {
  const auto* world = scene().find_system<eng::PhysicsWorld>();
  const eng::RigidBody* body = vehicle_->body();
  if (!world || !body) return false;
  // A contact whose normal is mostly level is with something standing; the ground, a ramp
  // or a kerb the chassis rests on points up.
  for (const eng::Collision& c : world->touching(*body))
    if (std::abs(c.normal.y) < 0.6f) return true;
  return false;
}

void DriftFeed::update() {
  DriftManager* manager = liveManager();
  if (!manager) return;
  manager->isDriftingTemp = sliding_;
  manager->speed = vehicle_->speed_kmh();
  countAirTime();
}

void DriftFeed::countAirTime() {
  // Frames of a stopped game (an ad break) are no time in the air: the vehicle hangs where
  // it was and would otherwise earn a jump it never made.
  if (game().clock().delta() <= 0) return;
  // The count is of 60 Hz reference frames of game time, so 50 of them are the same jump
  // (5/6 s in the air) at any frame rate.
  const int frames = airFrames_.advance(game().clock().game_delta_ns());
  DriftManager* manager = manager_.get();
  for (std::size_t i = 0; i < airTime_.size(); ++i) {
    AirTimeWheel& air = airTime_[i];
    if (!air.AirTimeDetector) continue;
    if (vehicle_->wheels()[i].grounded) {
      air.AirTimeCount = 0;
      continue;
    }
    air.AirTimeCount += frames;
    if (air.AirTimeCount >= kAirTimeFrames && !manager->AirTime) {
      air.AirTimeCount = 0;
      // Run by the manager, not by this component: a vehicle swapped out mid-bonus must not
      // leave the bonus blocked forever.
      manager->start_sequence("AirTimeCollect", manager->AirTimeCollect());
    }
  }
}
