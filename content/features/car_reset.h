#pragma once
// The reset key (R, or the pad's Y): a car pinned on a wall or on its roof is put back on
// the road. Outside a mission it goes to the nearest road point, upright, facing along the
// road the way it was heading; inside one, to the last checkpoint passed (the level's start
// before the first), facing the due checkpoint. Not while a panel or the countdown is up.
#include <optional>
#include <vector>

#include "content/data/map_data.h"
#include "content/data/road.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

class GameController;

namespace content {

// The nearest point on any road to at, facing along the road the way heading (world x, z)
// points more; nullopt without roads. Its height is 0: the caller finds the ground.
std::optional<Placement> nearest_road_placement(const std::vector<Road>& roads, eng::Vec2 at,
                                                eng::Vec2 heading);

class CarReset : public eng::Component {
 public:
  eng::Ref<GameController> controller;
  std::vector<Road> roads;
  float lift = 0.8f;  // metres above the ground the car is dropped from

  // How many resets were carried out.
  int resets() const { return resets_; }
  // Puts the car back as the key does; false when a reset is not allowed now.
  bool ResetCar();

  void update() override;

 private:
  std::optional<Placement> missionPlacement() const;
  float groundAt(eng::Vec2 p) const;
  int resets_ = 0;
};

}  // namespace content
