/*
 * Checks the shipped map and vehicle data, and the loader's answer to faulty files. The shipped
 * data is loaded and tested for counts, road connections and prices. The faulty files are either
 * short texts or the shipped gameplay.toml with one passage replaced; both go through a scratch
 * folder, and the DataError they raise is searched for the expected words. A last test builds a
 * small closed road directly, without any file.
 */
#include "content/map_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "content/road_graph.h"
#include "content/scenes.h"
#include "content/vehicles.h"
#include "tests/engine/store/scratch_dir.h"

namespace {

// Writing the same name again replaces the earlier file, so the cases of a test can share one name
// as long as each is loaded before the next is written.
std::filesystem::path write_temp(const std::string& name, const std::string& text) {
  // One folder for every file of this process, removed when the process ends.
  static const test::ScratchDir dir;
  const auto path = dir / name;
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the path is returned.
  std::ofstream(path) << text;
  return path;
}

TEST(MapData, ShippedMapHasEveryPieceTheGameNeeds) {
  const content::MapData m = content::load_map_data();
  EXPECT_GE(m.size, 600);
  EXPECT_EQ(m.spawns.size(), 9u);
  EXPECT_GE(m.gifts.size(), 25u);
  EXPECT_EQ(m.rewards.size(), 5u);
  for (const auto& type : m.levels) {
    // Stops the test on a wrong count, because the level tests elsewhere index nine levels of each
    // type.
    ASSERT_EQ(type.size(), 9u);
    for (const auto& lv : type) EXPECT_EQ(lv.points.size(), static_cast<std::size_t>(lv.checkpoints));
  }
  // Every power course has at least the two boxes its opening state shows.
  for (const auto& lv : m.levels[1]) EXPECT_GE(lv.checkpoints, 2);
}

TEST(MapData, EveryPlaceIsReachableAlongTheRoads) {
  const content::MapData m = content::load_map_data();
  const content::RoadGraph g(m.roads);
  // Roads are flat, so a place's x and z become the two coordinates and its height is dropped.
  const eng::Vec2 hub{m.spawns[0].position.x, m.spawns[0].position.z};
  std::vector<content::Placement> places(m.spawns.begin(), m.spawns.end());
  places.insert(places.end(), m.zones.begin(), m.zones.end());
  for (const auto& type : m.levels)
    for (const auto& lv : type) places.push_back(lv.start);
  // The hub is itself the first spawn, so a path from a place to itself must not come back empty
  // either.
  for (const auto& p : places) {
    const auto path = g.path(hub, {p.position.x, p.position.z});
    EXPECT_FALSE(path.empty()) << "no road to (" << p.position.x << ", " << p.position.z << ")";
  }
}

struct BadData {
  const char* what;
  std::string text;
  const char* expect;  // part of the message
};

TEST(MapData, BadDataNamesTheFileTheLineAndTheFault) {
  const std::string minimal_map =
      "[map]\nsize = 700\nground_color = [0.3, 0.5, 0.3]\nroad_color = [0.2, 0.2, 0.2]\nboundary_height = "
      "6\n";
  const BadData cases[] = {
      {"unknown field", minimal_map + "colour = 1\n", "line 6: unknown field 'colour'"},
      {"not toml", "[map\n", "line 1"},
      {"missing field", "[map]\nsize = 700\n", "missing field 'ground_color'"},
      {"bad type", "[map]\nsize = \"big\"\n", "map.size: must be a number"},
      {"out of range", "[map]\nsize = 10\n", "map.size: must be between"},
      {"no roads", minimal_map + "[drift]\nmode = \"Power\"\n", "missing field 'road'"},
      {"bad drift mode", minimal_map + "[drift]\nmode = \"Fast\"\n",
       "drift.mode: must be Normal, Power, Delay or DelayPower"},
  };
  // Each message has to carry the full path as well as the fault. Only DataError is caught, so
  // another kind of exception fails the test.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = write_temp("bad.toml", c.text);
    try {
      content::load_map_data(path);
      ADD_FAILURE() << "loaded";
    } catch (const content::DataError& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find(path.string()), std::string::npos) << msg;
      EXPECT_NE(msg.find(c.expect), std::string::npos) << msg;
    }
  }
  // A missing file must raise the same exception type as a faulty one.
  try {
    content::load_map_data("/nonexistent/gameplay.toml");
    ADD_FAILURE() << "loaded a missing file";
  } catch (const content::DataError& e) {
    EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos);
  }
}

TEST(MapData, CourseProblemsAreCaught) {
  // Loads the untouched file first: if the shipped data is itself at fault, the test ends here and
  // not in one of the altered cases.
  const content::MapData good = content::load_map_data();
  (void)good;
  // Cut the shipped file down: a power course of one box, and a level without checkpoints.
  std::ifstream in(content::data_dir() / "gameplay.toml");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  struct Case {
    const char* from;
    const char* to;
    const char* expect;
  } cases[] = {
      {"road = \"drift_pad\"\nfrom = 10\nlength = 160\ncheckpoints = 4",
       "road = \"drift_pad\"\nfrom = 10\nlength = 160\ncheckpoints = 1",
       "a power-box course needs at least two checkpoints"},
      {"road = \"east_avenue\"\nfrom = 40\nlength = 190\ncheckpoints = 4",
       "road = \"east_avenue\"\nfrom = 40\nlength = 190\ncheckpoints = 0",
       "a level needs at least one checkpoint"},
      {"road = \"east_avenue\"\nfrom = 40\nlength = 190", "road = \"east_avenue\"\nfrom = 40\nlength = 900",
       "runs past the end"},
      {"road = \"east_avenue\"\nfrom = 40", "road = \"nowhere\"\nfrom = 40", "no road named 'nowhere'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expect);
    // Each case starts from a fresh copy, so a file holds just one fault.
    std::string t = text;
    const auto at = t.find(c.from);
    // The passages must match gameplay.toml letter for letter, line breaks included. When those
    // courses are edited in the data, this check fails until the table is updated too.
    ASSERT_NE(at, std::string::npos);
    t.replace(at, std::string(c.from).size(), c.to);
    const auto path = write_temp("gameplay.toml", t);
    try {
      content::load_map_data(path);
      ADD_FAILURE() << "loaded";
    } catch (const content::DataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
      // The faults here lie in what the values mean, not in the syntax, yet the message must still
      // point to a line.
      EXPECT_NE(std::string(e.what()).find(" line "), std::string::npos) << e.what();
    }
  }
}

TEST(Vehicles, FifteenVehiclesFirstFreePricesRising) {
  const auto v = content::load_vehicles();
  ASSERT_EQ(v.size(), 15u);
  EXPECT_EQ(v[0].price, 0);
  // Strictly rising: two vehicles at the same price fail.
  for (std::size_t i = 1; i < v.size(); ++i) EXPECT_GT(v[i].price, v[i - 1].price) << v[i].name;
}

TEST(Road, PointsAlongAClosedLoopWrap) {
  content::Road r({.name = "square", .control = {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, .closed = true},
                  1.0f);
  // On a closed road, the full length leads back to the start and a negative distance counts back
  // from the end, so -10 and length - 10 are the same point.
  EXPECT_NEAR(glm::length(r.point_at(r.length()) - r.point_at(0)), 0, 0.5f);
  EXPECT_NEAR(glm::length(r.point_at(-10) - r.point_at(r.length() - 10)), 0, 0.5f);
  // The square's outline measures 400 with straight sides, and 300 without the side that closes
  // it.
  EXPECT_GT(r.length(), 300);
  const auto mesh = r.ribbon(0.05f);
  EXPECT_EQ(mesh->vertices.size(), r.points().size() * 2);
  // Two triangles for each point, the last point included: its pair joins the end of the ribbon to
  // the start. An open strip would have six indices fewer.
  EXPECT_EQ(mesh->indices.size(), r.points().size() * 6);
}

}  // namespace
