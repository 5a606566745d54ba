#pragma once
// The road network as a graph of points: consecutive points of a road are joined, and so
// are points of different roads that meet (junctions, the roundabout). Finds the shortest
// drive along the roads between two places, for the autopilot.
#include <vector>

#include "content/data/road.h"

namespace content {

class RoadGraph {
 public:
  explicit RoadGraph(const std::vector<Road>& roads, float junction_distance = 7.0f);

  // Dense (x, z) points from the road point nearest from to the one nearest to, along the
  // roads; empty when they are not connected.
  std::vector<eng::Vec2> path(eng::Vec2 from, eng::Vec2 to) const;
  std::size_t node_count() const { return nodes_.size(); }

 private:
  std::size_t nearest(eng::Vec2 p) const;
  struct Edge {
    std::size_t to;
    float cost;
  };
  std::vector<eng::Vec2> nodes_;
  std::vector<std::vector<Edge>> edges_;
};

}  // namespace content
