/*
 * Builds the MapData of the game from the TOML data file. load_map_data opens the file and passes
 * the root table through one reader per section, each filling its part of the same MapData. Later
 * readers look roads up by name and turn distances along them into placements, so the roads must
 * be complete first. Levels get their start, end and checkpoints derived from a road and a few
 * numbers, and course_path later samples that stretch into points to drive along. Any bad value
 * ends the load with a DataError.
 */
#include "content/data/map_data.h"

#include <algorithm>

#include "content/data/data_file.h"

namespace content {
namespace {

constexpr float kStartBack = 18;  // the start placement stands this far before checkpoint 0

// Road points are planar, so their y becomes the world z and the height is 0.
Placement on_road(const Road& r, float at, int direction = 1) {
  const eng::Vec2 p = r.point_at(at);
  return {{p.x, 0, p.y}, r.yaw_at(at, direction)};
}

const Road& road_named(const MapData& m, const Table& t, const std::string& key) {
  const std::string name = t.string(key);
  const Road* r = m.road(name);
  if (!r) t.fail(key, "no road named '" + name + "'");
  return *r;
}

// Reads the whole entry and finishes the table itself, so a section using it cannot hold fields
// beyond road and at. Only an open road limits at to its length.
Placement road_place(const MapData& m, const Table& t) {
  const Road& r = road_named(m, t, "road");
  const float at = static_cast<float>(t.number_in("at", 0, 1e5));
  if (!r.def().closed && at > r.length()) t.fail("at", "lies past the end of road '" + r.def().name + "'");
  t.finish();
  return on_road(r, at);
}

// Checkpoints are evenly spaced, the first one step after from and the last at the end. With from
// 100, length 300, 3 checkpoints and direction 1, the start is at 82 and the points at 200, 300
// and 400; with from 400 and direction -1, the start is at 418 and the points at 300, 200 and 100.
// The caller must have checked that checkpoints is at least 1, as the step divides by it.
void derive_course(const MapData& m, LevelDef& lv, const Table& t) {
  const Road& r = road_named(m, t, "road");
  const float step = lv.length / static_cast<float>(lv.checkpoints);
  if (!r.def().closed) {
    // The half metre of slack lets a length rounded up in the data still fit the road.
    const float end = lv.direction > 0 ? lv.from + lv.length : lv.from - lv.length;
    if (end < 0 || end > r.length() + 0.5f)
      t.fail("length", "runs past the end of road '" + r.def().name + "' (" +
                           std::to_string(static_cast<int>(r.length())) + " m)");
  }
  const float sign = static_cast<float>(lv.direction);
  // On an open road the start is held within the road: from 10 going forward gives 0, not -8. On a
  // closed road the distance is passed on as it is, even when negative.
  float startAt = lv.from;
  if (!r.def().closed)
    startAt = std::max(0.f, std::min(r.length(), lv.from - sign * kStartBack));
  else
    startAt = lv.from - sign * kStartBack;
  lv.start = on_road(r, startAt, lv.direction);
  lv.start_at = startAt;
  lv.end_at = lv.from + sign * lv.length;
  for (int i = 1; i <= lv.checkpoints; ++i)
    lv.points.push_back(on_road(r, lv.from + sign * step * static_cast<float>(i), lv.direction));
}

}  // namespace

// Samples every 2 m from the start placement to 25 m past the level's end, or to the road's end if
// an open road stops sooner. A start at 82 and an end at 400 give 172 points, from 82 to 424. An
// unknown road gives an empty path. It relies on start_at and end_at from derive_course.
std::vector<eng::Vec2> course_path(const MapData& map, const LevelDef& level) {
  std::vector<eng::Vec2> out;
  const Road* r = map.road(level.road);
  if (!r) return out;
  const float sign = static_cast<float>(level.direction);
  float end = level.end_at + sign * 25;
  if (!r->def().closed) end = std::clamp(end, 0.f, r->length());
  const float span = std::abs(end - level.start_at);
  for (float d = 0; d <= span; d += 2) out.push_back(r->point_at(level.start_at + sign * d));
  return out;
}

// Returns a pointer into the roads vector, so it must not be kept while roads are still being
// added. Null means no such name.
const Road* MapData::road(const std::string& name) const {
  for (const Road& r : roads)
    if (r.def().name == name) return &r;
  return nullptr;
}

namespace {

// [map]: the map's size, colours and boundary.
void read_map(const Table& root, MapData& m) {
  const Table map = root.table("map");
  m.size = static_cast<float>(map.number_in("size", 600, 4000));
  m.ground_color = map.color("ground_color");
  m.road_color = map.color("road_color");
  m.boundary_height = static_cast<float>(map.number_in("boundary_height", 1, 50));
  map.finish();
}

// [drift]: the drift scoring's mode and timing.
void read_drift(const Table& root, MapData& m) {
  const Table d = root.table("drift");
  const std::string mode = d.string("mode");
  const char* modes[4] = {"Normal", "Power", "Delay", "DelayPower"};
  // The mode is stored as its index in modes, so the order of that list matters: "Delay" becomes
  // 2. The -1 stays only when no name matched.
  m.drift.mode = -1;
  for (int i = 0; i < 4; ++i)
    if (mode == modes[i]) m.drift.mode = i;
  if (m.drift.mode < 0) d.fail("mode", "must be Normal, Power, Delay or DelayPower");
  m.drift.road_detection = d.boolean_or("road_detection", true);
  m.drift.drift_time = static_cast<float>(d.number_in_or("drift_time", 0.1, 10, 1));
  d.finish();
}

// [[road]]: at least one; names unique, points inside the map.
void read_roads(const Table& root, MapData& m) {
  for (const Table& t : root.tables("road", 1)) {
    RoadDef d;
    d.name = t.string("name");
    // Each road joins m.roads before the next entry is read, so this also catches duplicates
    // within the file.
    if (m.road(d.name)) t.fail("name", "a road named '" + d.name + "' already exists");
    d.closed = t.boolean_or("closed", false);
    d.width = static_cast<float>(t.number_in("width", 4, 40));
    d.control = t.points("points", d.closed ? 3 : 2);
    // The map is centred on the origin: a size of 1000 allows -500 to 500 on each axis. This needs
    // read_map to have run.
    for (eng::Vec2 p : d.control)
      if (std::abs(p.x) > m.size / 2 || std::abs(p.y) > m.size / 2)
        t.fail("points", "a point lies outside the map");
    t.finish();
    m.roads.emplace_back(std::move(d));
  }
}

// [[buildings]]: areas filled with generated buildings.
void read_buildings(const Table& root, MapData& m) {
  for (const Table& t : root.tables("buildings")) {
    BuildingArea a;
    auto area = t.points("area", 2);
    if (area.size() != 2) t.fail("area", "must be two corners [[x0, z0], [x1, z1]]");
    // Taken per axis, so any two opposite corners will do: [10, 50] and [40, 20] give min (10, 20)
    // and max (40, 50).
    a.min = glm::min(area[0], area[1]);
    a.max = glm::max(area[0], area[1]);
    a.count = static_cast<int>(t.integer_in("count", 0, 500));
    a.seed = static_cast<unsigned>(t.integer_in("seed", 0, 1'000'000));
    a.min_size = t.vec3("min_size");
    a.max_size = t.vec3("max_size");
    t.finish();
    m.buildings.push_back(a);
  }
}

// [[barrier]]: walls, never across a road.
void read_barriers(const Table& root, MapData& m) {
  for (const Table& t : root.tables("barrier")) {
    auto pts = t.points("points", 2);
    // A barrier across a road would block every course that uses it.
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
      for (int k = 0; k <= 8; ++k) {
        // Nine samples per segment, both ends included, so a 40 m wall is tested every 5 m.
        const eng::Vec2 p = pts[i] + (pts[i + 1] - pts[i]) * (static_cast<float>(k) / 8.f);
        if (distance_to_roads(m.roads, p) < 1.5f)
          t.fail("points", "the barrier stands on a road near [" + std::to_string(static_cast<int>(p.x)) +
                               ", " + std::to_string(static_cast<int>(p.y)) + "]");
      }
    m.barriers.push_back(std::move(pts));
    t.finish();
  }
}

// [[ramp]]: jumps.
void read_ramps(const Table& root, MapData& m) {
  for (const Table& t : root.tables("ramp")) {
    RampDef r;
    r.at = t.vec2("at");
    r.facing = static_cast<float>(t.number("facing"));
    r.size = t.vec3("size");
    t.finish();
    m.ramps.push_back(r);
  }
}

// [[spawn]]: the free-roam spawn spots, up to nine.
void read_spawns(const Table& root, MapData& m) {
  // The 9 is a minimum: fewer entries stop the load, and further ones are added too.
  const auto spawns = root.tables("spawn", 9);
  for (const Table& t : spawns) m.spawns.push_back(road_place(m, t));
}

// [zones]: where each mission type starts.
void read_zones(const Table& root, MapData& m) {
  const Table zones = root.table("zones");
  const char* names[3] = {"fire", "power", "sphere"};
  // Slots 0, 1 and 2 follow the order of names, the same order read_levels uses for its types.
  for (int i = 0; i < 3; ++i) m.zones[static_cast<std::size_t>(i)] = road_place(m, zones.table(names[i]));
  zones.finish();
}

// [[gifts]]: rows of gift coins along a road.
void read_gifts(const Table& root, MapData& m) {
  for (const Table& t : root.tables("gifts")) {
    const Road& r = road_named(m, t, "road");
    const float from = static_cast<float>(t.number_in("from", 0, 1e5));
    const float every = static_cast<float>(t.number_in("every", 5, 1e5));
    const int count = static_cast<int>(t.integer_in("count", 1, 200));
    for (int i = 0; i < count; ++i) {
      // Positions start at from itself: from 100, every 20 and count 3 give 100, 120 and 140.
      const float at = from + every * static_cast<float>(i);
      if (!r.def().closed && at > r.length())
        t.fail("count", "gifts run past the end of road '" + r.def().name + "'");
      m.gifts.push_back(on_road(r, at));
    }
    t.finish();
  }
}

// [[rewards]]: the coin-offer pickups.
void read_rewards(const Table& root, MapData& m) {
  for (const Table& t : root.tables("rewards")) m.rewards.push_back(road_place(m, t));
}

// [[fire]], [[power]], [[sphere]]: nine levels of each mission type, each course derived from
// its road.
void read_levels(const Table& root, MapData& m) {
  const char* types[3] = {"fire", "power", "sphere"};
  for (int type = 0; type < 3; ++type) {
    // tables rejects fewer than nine and the test below rejects more.
    const auto levels = root.tables(types[type], 9);
    if (levels.size() != 9)
      root.fail(types[type], "needs exactly 9 levels, found " + std::to_string(levels.size()));
    for (const Table& t : levels) {
      LevelDef lv;
      // Types are numbered from 1 in the level but from 0 in m.levels.
      lv.type = type + 1;
      lv.road = t.string("road");
      lv.from = static_cast<float>(t.number_in("from", 0, 1e5));
      lv.length = static_cast<float>(t.number_in("length", 10, 1e5));
      lv.checkpoints = static_cast<int>(t.integer("checkpoints"));
      if (lv.checkpoints < 1) t.fail("checkpoints", "a level needs at least one checkpoint");
      if (type == 1 && lv.checkpoints < 2)
        t.fail("checkpoints", "a power-box course needs at least two checkpoints");
      if (lv.checkpoints > 60) t.fail("checkpoints", "at most 60 checkpoints");
      lv.direction = t.has("direction") ? static_cast<int>(t.integer_in("direction", -1, 1))
                                        : (t.number_or("direction", 1), 1);
      // The range check lets 0 through, and with it every checkpoint would land on from.
      if (lv.direction == 0) t.fail("direction", "must be 1 (along the road) or -1 (against it)");
      lv.time = static_cast<float>(t.number_in("time", 5, 3600));
      lv.line = t.line();
      // Runs after the checks above, since it divides by checkpoints and multiplies by direction.
      // It takes the table too, so that its errors can name the line.
      derive_course(m, lv, t);
      t.finish();
      m.levels[static_cast<std::size_t>(type)].push_back(std::move(lv));
    }
  }
}

}  // namespace

MapData load_map_data() { return load_map_data(data_dir() / "gameplay.toml"); }

MapData load_map_data(const std::filesystem::path& path) {
  // Held until the end of the function because root and its child tables point into this document.
  const DataFile file = DataFile::load(path);
  const Table root = file.root();
  MapData m;
  // In this order: the roads first, as what follows is placed on them or kept off them.
  read_map(root, m);
  read_drift(root, m);
  read_roads(root, m);
  read_buildings(root, m);
  read_barriers(root, m);
  read_ramps(root, m);
  read_spawns(root, m);
  read_zones(root, m);
  read_gifts(root, m);
  read_rewards(root, m);
  read_levels(root, m);
  // Comes last so that a top-level section no reader asked for, such as a misspelt one, stops the
  // load.
  root.finish();
  return m;
}

}  // namespace content
