#pragma once
// The autopilot: plays the game the way a player would, for the headless demo and the
// end-to-end test. It rides along on an object kept across scene loads and acts on the scene
// that is loaded: in the menu it presses play and selects an owned vehicle; in the gameplay
// scene it drives along the roads to a mission zone (sliding through the corners for drift
// points on the way), starts the mission, drives the course
// through every checkpoint, then plays that type's next level or (every other time) leaves
// for free roam and heads for the next zone.
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"

class GameController;
namespace eng {
class Vehicle;
}

namespace content {

struct MapData;
class RoadGraph;
class CourseDriver;

class Autopilot : public eng::Component {
 public:
  Autopilot();
  ~Autopilot() override;

  // Missions completed and failed so far.
  int completed() const { return completed_; }
  int failed() const { return failed_; }

  void on_create() override;
  void update() override;

 private:
  enum class Phase {
    ToZone,        // driving to the next mission zone
    Stopping,      // in the zone, braking before pressing start
    WaitingStart,  // the start sequence and countdown run
    Course,        // driving the course
    Outcome,       // on the outcome panels
  };

  void menu();
  void gameplay();
  bool press(const std::string& name);
  void set_phase(Phase p);

  std::unique_ptr<MapData> map_;
  std::unique_ptr<RoadGraph> graph_;
  // Found once, not searched for every frame; empty again when the scene or car goes.
  eng::Ref<GameController> controller_;
  eng::Ref<eng::Object> car_;
  eng::Ref<CourseDriver> driver_;
  eng::Ref<eng::Vehicle> vehicle_;
  std::string scene_;
  float scene_time_ = 0;
  float phase_time_ = 0;
  Phase phase_ = Phase::ToZone;
  int next_zone_ = 0;
  int completed_ = 0;
  int failed_ = 0;
  int garage_presses_ = 0;
  float review_time_ = 0;  // real seconds the review panel has been up
  float card_time_ = 0;    // and the store's rating card
  float ad_time_ = 0;      // and a full-screen ad
};

}  // namespace content
