/*
 * Turns the roads' points into an undirected weighted graph and answers route queries on it with
 * Dijkstra's algorithm. The constructor does all the building: it chains each road's points, then
 * links nearby points of different roads, each edge costing its length. A query snaps both places
 * to their nearest nodes, searches outward from the start, and follows the predecessor links back
 * from the goal.
 */
#include "content/bot/road_graph.h"

#include <algorithm>
#include <limits>
#include <queue>

namespace content {

RoadGraph::RoadGraph(const std::vector<Road>& roads, float junction_distance) {
  std::vector<std::size_t> road_of;
  for (std::size_t r = 0; r < roads.size(); ++r) {
    const auto& pts = roads[r].points();
    const std::size_t first = nodes_.size();
    for (std::size_t i = 0; i < pts.size(); ++i) {
      nodes_.push_back(pts[i]);
      road_of.push_back(r);
    }
    // join writes to the lists of both ends, so they must exist before this road's points are
    // chained.
    edges_.resize(nodes_.size());
    auto join = [&](std::size_t a, std::size_t b) {
      const float c = glm::length(nodes_[a] - nodes_[b]);
      edges_[a].push_back({b, c});
      edges_[b].push_back({a, c});
    };
    for (std::size_t i = first; i + 1 < nodes_.size(); ++i) join(i, i + 1);
    // Two points are already joined by the chain, so a closing edge needs at least three.
    if (roads[r].def().closed && pts.size() > 2) join(nodes_.size() - 1, first);
  }
  // Junctions: a grid of buckets keeps this linear in the number of points.
  const float cell = junction_distance;
  // Cells are as wide as the junction distance, so points close enough to link lie at most one
  // cell apart on each axis. floor keeps -3 and 3 in separate 7 m cells (-1 and 0), where
  // truncation would merge them.
  auto key = [&](eng::Vec2 p) {
    return std::pair<long, long>{static_cast<long>(std::floor(p.x / cell)),
                                 static_cast<long>(std::floor(p.y / cell))};
  };
  std::vector<std::pair<std::pair<long, long>, std::size_t>> buckets;
  for (std::size_t i = 0; i < nodes_.size(); ++i) buckets.push_back({key(nodes_[i]), i});
  std::sort(buckets.begin(), buckets.end());
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const auto [kx, kz] = key(nodes_[i]);
    for (long dx = -1; dx <= 1; ++dx)
      for (long dz = -1; dz <= 1; ++dz) {
        const std::pair<long, long> k{kx + dx, kz + dz};
        // Entries sort by cell, then index, so index 0 finds the first point of the cell.
        auto it = std::lower_bound(buckets.begin(), buckets.end(), std::make_pair(k, std::size_t{0}));
        for (; it != buckets.end() && it->first == k; ++it) {
          const std::size_t j = it->second;
          // Requiring j above i links each pair once.
          if (j <= i || road_of[j] == road_of[i]) continue;
          const float d = glm::length(nodes_[i] - nodes_[j]);
          if (d <= junction_distance) {
            edges_[i].push_back({j, d});
            edges_[j].push_back({i, d});
          }
        }
      }
  }
}

std::size_t RoadGraph::nearest(eng::Vec2 p) const {
  std::size_t best = 0;
  float bestD = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const float d = glm::length(nodes_[i] - p);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

std::vector<eng::Vec2> RoadGraph::path(eng::Vec2 from, eng::Vec2 to) const {
  if (nodes_.empty()) return {};
  const std::size_t s = nearest(from), t = nearest(to);
  std::vector<float> dist(nodes_.size(), std::numeric_limits<float>::max());
  std::vector<std::size_t> prev(nodes_.size(), std::numeric_limits<std::size_t>::max());
  using Item = std::pair<float, std::size_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  dist[s] = 0;
  open.push({0, s});
  while (!open.empty()) {
    auto [d, u] = open.top();
    open.pop();
    // A cheaper route pushes a new entry and leaves the old one queued; this drops the outdated
    // ones.
    if (d > dist[u]) continue;
    if (u == t) break;
    for (const Edge& e : edges_[u])
      if (d + e.cost < dist[e.to]) {
        dist[e.to] = d + e.cost;
        prev[e.to] = u;
        open.push({dist[e.to], e.to});
      }
  }
  if (s != t && prev[t] == std::numeric_limits<std::size_t>::max()) return {};
  std::vector<eng::Vec2> out;
  for (std::size_t u = t; u != std::numeric_limits<std::size_t>::max(); u = prev[u]) {
    out.push_back(nodes_[u]);
    if (u == s) break;
  }
  std::reverse(out.begin(), out.end());
  // The destination itself ends the path, even off the road.
  out.push_back(to);
  return out;
}

}  // namespace content
