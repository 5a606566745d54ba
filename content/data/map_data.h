#pragma once
// The open map as data (data/gameplay.toml), read and checked before the scene is built.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "content/data/road.h"
#include "engine/core/math.h"

namespace content {

struct Placement {
  eng::Vec3 position;
  float yaw_deg = 0;  // about +Y, 0 faces +Z
};

struct BuildingArea {
  eng::Vec2 min, max;
  int count = 0;
  unsigned seed = 0;
  eng::Vec3 min_size, max_size;
};

struct RampDef {
  eng::Vec2 at;
  float facing = 0;
  eng::Vec3 size{8, 3, 14};
};

struct LevelDef {
  int type = 1;  // 1 fire, 2 power, 3 sphere
  std::string road;
  float from = 0;
  float length = 100;
  int checkpoints = 4;
  int direction = 1;
  float time = 60;
  int line = 0;  // where it stands in the data file, for messages
  // Derived: where the course starts and its checkpoints stand (start_at and end_at are
  // distances along the road).
  float start_at = 0, end_at = 0;
  Placement start;
  std::vector<Placement> points;
};

// How drifts score in this scene (the DriftManager's mode and road rule).
struct DriftSettings {
  int mode = 1;  // 0 Normal, 1 Power, 2 Delay, 3 DelayPower
  bool road_detection = true;
  float drift_time = 1;
};

struct MapData {
  DriftSettings drift;
  float size = 700;
  eng::Color ground_color, road_color;
  float boundary_height = 6;
  std::vector<Road> roads;
  std::vector<BuildingArea> buildings;
  std::vector<std::vector<eng::Vec2>> barriers;
  std::vector<RampDef> ramps;
  std::vector<Placement> spawns;   // nine
  std::array<Placement, 3> zones;  // fire, power, sphere
  std::vector<Placement> gifts;
  std::vector<Placement> rewards;
  std::array<std::vector<LevelDef>, 3> levels;  // nine each: fire, power, sphere

  const Road* road(const std::string& name) const;
};

// The road under a level from its start placement to a little past its last checkpoint, as
// dense (x, z) points in driving order.
std::vector<eng::Vec2> course_path(const MapData& map, const LevelDef& level);

// Reads and checks data/gameplay.toml (or path). Throws DataError.
MapData load_map_data();
MapData load_map_data(const std::filesystem::path& path);

}  // namespace content
