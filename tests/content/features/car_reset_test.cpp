// The reset key: back on the road in free roam, back at the last checkpoint in a mission.
#include "content/features/car_reset.h"

#include <gtest/gtest.h>

#include <cmath>

#include "content/scenes/scenes.h"
#include "engine/physics/physics.h"
#include "game/Checkpint_Manager.h"
#include "game/GameController.h"
#include "tests/support/harness.h"

namespace {

using eng::Vec2;
using eng::Vec3;

TEST(NearestRoadPlacementTest, OnTheNearestRoadFacingTheWayTheCarWasHeaded) {
  std::vector<content::Road> roads;
  roads.emplace_back(content::RoadDef{.name = "north", .control = {{0, 0}, {0, 50}, {0, 100}}});
  roads.emplace_back(content::RoadDef{.name = "east", .control = {{40, 200}, {90, 200}, {140, 200}}});
  struct Case {
    const char* what;
    Vec2 at, heading;
    Vec2 want;
    // Degrees, with 0 facing +z and -90 facing -x. In the cases it follows the road's own line, on
    // the side the heading leans to: {0.2, -1} beside the north road gives exactly 180.
    float yaw;
  } cases[] = {
      {"beside the north road, heading north", {6, 50}, {0, 1}, {0, 50}, 0},
      {"beside it, heading south", {-6, 50}, {0.2f, -1}, {0, 50}, 180},
      {"nearer the east road, heading west", {90, 190}, {-1, 0}, {90, 200}, -90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto p = content::nearest_road_placement(roads, c.at, c.heading);
    ASSERT_TRUE(p.has_value());
    EXPECT_NEAR(p->position.x, c.want.x, 1.5f);
    EXPECT_NEAR(p->position.z, c.want.y, 1.5f);
    // Angles a full turn apart are the same, so the difference is wrapped: a yaw of -179 against a
    // wanted 180 gives -359, which becomes 1.
    EXPECT_NEAR(std::remainder(p->yaw_deg - c.yaw, 360.f), 0, 3);
  }
  // With no roads there is nothing to snap to, and the result is empty.
  EXPECT_FALSE(content::nearest_road_placement({}, {0, 0}, {0, 1}).has_value());
}

// Loads the real gameplay scene for each test and offers helpers to wreck the car and press the
// reset key.
class CarResetScene : public ::testing::Test {
 protected:
  test::Harness h;
  GameController* gc = nullptr;
  content::CarReset* reset = nullptr;

  void SetUp() override {
    content::add_scenes(h.game());
    h.game().load_scene_now(h.game().scene_index(content::kGameplayScene));
    gc = h.scene().find_first<GameController>();
    reset = h.scene().find_first<content::CarReset>();
    // Both pointers are used without a check from here on, so a scene that lacks either must stop
    // the test.
    ASSERT_TRUE(gc && reset);
    h.step(5);
  }
  eng::Object& car() { return *gc->PlayerVehicle(); }
  void pressR() {
    h.play_script("0 key R\n");
    h.step(2);
  }
  // Upside down, off the road.
  void wreck(Vec3 at) {
    // Moves the rigid body, not only the transform, so the physics carries on from the new pose.
    // The 180 degree turn puts the car on its roof.
    car().get<eng::RigidBody>()->teleport(at, eng::quat_from_euler({180, 30, 0}));
    h.step(30);
  }
  // Drops the height: world z becomes the y of the Vec2, the layout that the road functions use.
  Vec2 planar(const eng::Object& o) { return {o.transform().position().x, o.transform().position().z}; }
};

TEST_F(CarResetScene, InFreeRoamTheCarLandsUprightOnTheNearestRoadAlongIt) {
  const Vec3 start = car().transform().position();
  wreck(start + Vec3(25, 1, 0));
  ASSERT_LT(car().transform().up().y, 0);
  pressR();
  EXPECT_EQ(reset->resets(), 1);
  EXPECT_TRUE(h.logged("Car reset"));
  // Gives the car a second or so to drop and settle before its pose is judged.
  h.step(60);
  EXPECT_GT(car().transform().up().y, 0.97f);
  const auto& roads = reset->roads;
  const Vec2 p = planar(car());
  EXPECT_LT(content::distance_to_roads(roads, p), 1.5f);
  // Along the road it stands on.
  float along = 0;
  // Looks only at road points within 3 units of the car and keeps the best match. The absolute
  // value accepts either direction along the road, as this test does not fix which way the car
  // faces.
  for (const content::Road& r : roads)
    if (r.distance_to(p) < 1.5f)
      for (std::size_t i = 0; i + 1 < r.points().size(); ++i)
        if (glm::length(r.points()[i] - p) < 3) {
          const Vec2 d = glm::normalize(r.points()[i + 1] - r.points()[i]);
          const Vec3 f = car().transform().forward();
          along = std::max(along, std::abs(glm::dot(d, glm::normalize(Vec2(f.x, f.z)))));
        }
  EXPECT_GT(along, 0.95f);
  // Under a panel the key does nothing.
  ASSERT_TRUE(h.click("PGame"));
  pressR();
  EXPECT_EQ(reset->resets(), 1);
}

TEST_F(CarResetScene, InAMissionTheCarGoesBackToTheLastCheckpointFacingTheNext) {
  gc->MissionType = 3;
  gc->StartMissionClick();
  ASSERT_TRUE(h.run_until([&] { return gc->isRunning; }, 12));
  auto* cm = h.scene().find_first<Checkpint_Manager>();
  ASSERT_NE(cm, nullptr);
  // The second half reads Checkpoint[0] and Checkpoint[1], so two are the minimum.
  ASSERT_GE(cm->Checkpoint.size(), 2u);
  const eng::Object* start = h.scene().find(cm->object().name() + " Start");
  ASSERT_NE(start, nullptr);
  // Thirty units away, so ending within 0.5 of the start can only come from the reset.
  wreck(car().transform().position() + Vec3(0, 1, 30));
  pressR();
  EXPECT_LT(glm::length(planar(car()) - planar(*start)), 0.5f) << "none passed: the level's start";

  // Called directly to save driving there. The due index moves from 0 to 1, which makes checkpoint
  // 0 the place to return to and checkpoint 1 the one to face.
  cm->GetCheckpoint();  // the first checkpoint passed
  ASSERT_EQ(cm->due_checkpoint(), 1);
  wreck(car().transform().position() + Vec3(10, 1, 10));
  pressR();
  const Vec2 first = planar(*cm->Checkpoint[0]);
  EXPECT_LT(glm::length(planar(car()) - first), 0.5f);
  const Vec2 toNext = glm::normalize(planar(*cm->Checkpoint[1]) - first);
  const Vec3 f = car().transform().forward();
  // A dot product above 0.99 allows about 8 degrees between the car's nose and the line to the
  // next checkpoint.
  EXPECT_GT(glm::dot(glm::normalize(Vec2(f.x, f.z)), toNext), 0.99f);
  EXPECT_TRUE(gc->isRunning);
}

}  // namespace
