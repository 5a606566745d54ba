// Where to go: the map views' geometry against the camera's, the edge markers, and the
// guidance as the gameplay scene lays it out in free roam and during a mission.
#include "content/features/guidance.h"

#include <gtest/gtest.h>

#include <cmath>

#include "content/scenes/scenes.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/user_settings.h"
#include "engine/vehicle/vehicle.h"
#include "game/GameController.h"
#include "tests/support/harness.h"

namespace {

using content::CameraPose;
using content::MapView;
using eng::Vec2;
using eng::Vec3;

Vec2 ahead(float yawDeg) {
  const float r = glm::radians(yawDeg);
  return {std::sin(r), std::cos(r)};
}

TEST(MapViewTest, AheadIsUpAndTheCamerasRightIsRightAtEveryHeading) {
  for (float yaw : {0.f, 37.f, 90.f, 180.f, -120.f}) {
    SCOPED_TRACE(yaw);
    const Vec2 f = ahead(yaw);
    const Vec2 carPos{30, -40};
    const MapView v{
        .centre = carPos, .up = f, .pixels_per_metre = 0.5f, .screen = {1000, 300}, .half_size = 90};
    const Vec2 front = v.to_screen(carPos + f * 20.f);
    EXPECT_NEAR(front.x, 1000, 1e-3);
    EXPECT_NEAR(front.y, 310, 1e-3);
    // The camera behind the car looking along f: a point it shows right of the middle
    // must be drawn right of the car on the map too (a mirrored map sends players the
    // wrong way at every junction).
    const CameraPose cam{.position = {carPos.x - f.x * 8, 3, carPos.y - f.y * 8}, .forward = {f.x, 0, f.y}};
    // The engine's right of a heading: +X when facing +Z.
    const Vec3 right = eng::quat_angle_axis(yaw, {0, 1, 0}) * Vec3(1, 0, 0);
    ASSERT_NEAR(glm::dot(right, cam.forward), 0, 1e-4);
    const Vec3 side = right * 15.f + Vec3(carPos.x, 0, carPos.y) + Vec3(f.x, 0, f.y) * 30.f;
    const content::ScreenSpot s = content::screen_spot(cam, side, 50);
    ASSERT_TRUE(s.on_screen);
    EXPECT_GT(s.at.x, 640);
    EXPECT_GT(v.to_screen({side.x, side.z}).x, 1000);
  }
}

TEST(MapViewTest, ClampKeepsOutsidePointsOnTheRimInTheirDirection) {
  const MapView disc{.screen = {100, 100}, .half_size = 50, .round = true};
  const MapView square{.screen = {100, 100}, .half_size = 50, .round = false};
  struct Case {
    const MapView* view;
    Vec2 p, want;
  } cases[] = {
      {&disc, {110, 100}, {110, 100}},  // inside: untouched
      {&disc, {400, 100}, {140, 100}},   {&disc, {100, -300}, {100, 60}},
      {&square, {400, 400}, {140, 140}}, {&square, {100, 130}, {100, 130}},
  };
  for (const Case& c : cases) {
    const Vec2 got = c.view->clamp(c.p, 10);
    EXPECT_NEAR(got.x, c.want.x, 1e-3) << c.p.x << "," << c.p.y;
    EXPECT_NEAR(got.y, c.want.y, 1e-3) << c.p.x << "," << c.p.y;
  }
}

TEST(MapViewTest, ClipCutsSegmentsAtTheRim) {
  const MapView disc{.screen = {0, 0}, .half_size = 10, .round = true};
  const MapView square{.screen = {0, 0}, .half_size = 10, .round = false};
  struct Case {
    const MapView* view;
    Vec2 a, b;
    bool in;
    Vec2 wantA, wantB;
  } cases[] = {
      {&disc, {-5, 0}, {5, 0}, true, {-5, 0}, {5, 0}},
      {&disc, {0, 0}, {30, 0}, true, {0, 0}, {10, 0}},
      {&disc, {-30, 0}, {30, 0}, true, {-10, 0}, {10, 0}},
      {&disc, {20, 20}, {30, 20}, false, {}, {}},
      {&square, {0, 0}, {30, 30}, true, {0, 0}, {10, 10}},
      {&square, {-30, 5}, {30, 5}, true, {-10, 5}, {10, 5}},
      {&square, {11, -30}, {11, 30}, false, {}, {}},
  };
  for (const Case& c : cases) {
    Vec2 a = c.a, b = c.b;
    ASSERT_EQ(c.view->clip(a, b), c.in) << c.a.x << "," << c.a.y;
    if (!c.in) continue;
    EXPECT_NEAR(glm::length(a - c.wantA), 0, 1e-3);
    EXPECT_NEAR(glm::length(b - c.wantB), 0, 1e-3);
  }
}

TEST(ScreenSpotTest, OffScreenPointsSitOnTheEdgeOnTheirSide) {
  const CameraPose cam{.position = {0, 2, 0}, .forward = {0, 0, 1}};
  const Vec3 right{1, 0, 0};  // facing +Z, the screen's right is +X
  struct Case {
    const char* what;
    Vec3 p;
    bool onScreen;
    int side;  // -1 left edge, 1 right edge, 2 bottom edge, 0 anywhere inside
  } cases[] = {
      {"ahead", {0, 2, 50}, true, 0},
      {"far right", right * 400.f + Vec3(0, 2, 20), false, 1},
      {"far left", -right * 400.f + Vec3(0, 2, 20), false, -1},
      {"behind", {0, 2, -50}, false, 2},
      {"behind and left", -right * 30.f + Vec3(0, 2, -50), false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const content::ScreenSpot s = content::screen_spot(cam, c.p, 60);
    EXPECT_EQ(s.on_screen, c.onScreen);
    EXPECT_GE(s.at.x, c.onScreen ? 0 : 60 - 1e-3);
    EXPECT_LE(s.at.x, c.onScreen ? 1280 : 1220 + 1e-3);
    EXPECT_GE(s.at.y, c.onScreen ? 0 : 60 - 1e-3);
    EXPECT_LE(s.at.y, c.onScreen ? 720 : 660 + 1e-3);
    const float edge = c.side == 1    ? s.at.x - 1220
                       : c.side == -1 ? s.at.x - 60
                       : c.side == 2  ? s.at.y - 60
                                      : s.at.x - 640;
    EXPECT_NEAR(edge, 0, 1e-2);
  }
}

TEST(DistanceTextTest, MetresThenKilometres) {
  const std::pair<float, const char*> cases[] = {
      {0, "0 m"}, {84.6f, "85 m"}, {999.4f, "999 m"}, {1240, "1.2 km"}, {-3, "0 m"}};
  for (const auto& [m, want] : cases) EXPECT_EQ(content::distance_text(m), want) << m;
}

TEST(ZoneLooksTest, EveryZoneHasItsOwnShapeInBothPalettes) {
  for (bool safe : {false, true}) {
    const auto looks = content::zone_looks(safe);
    EXPECT_NE(looks[0].sprite, looks[1].sprite);
    EXPECT_NE(looks[1].sprite, looks[2].sprite);
    EXPECT_NE(looks[0].sprite, looks[2].sprite);
  }
  EXPECT_NE(content::zone_looks(true)[2].color.b, content::zone_looks(false)[2].color.b);
}

class GuidanceScene : public ::testing::Test {
 protected:
  test::Harness h;
  GameController* gc = nullptr;
  content::Guidance* g = nullptr;

  void SetUp() override {
    content::add_scenes(h.game());
    h.game().load_scene_now(h.game().scene_index(content::kGameplayScene));
    gc = h.scene().find_first<GameController>();
    g = h.scene().find_first<content::Guidance>();
    ASSERT_NE(gc, nullptr);
    ASSERT_NE(g, nullptr);
    h.step(5);
  }
  eng::Object& any(const std::string& name) {
    eng::Object* o = h.scene().find_any(name);
    if (!o) {
      ADD_FAILURE() << "no object named " << name;
      std::abort();
    }
    return *o;
  }
  // Where a widget's middle is on the canvas, whatever it is anchored to.
  Vec2 at(const std::string& name) {
    const auto r = any(name).get<eng::RectTransform>()->canvas_rect();
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
  void tap(const std::string& key) {
    h.play_script("0 key " + key + "\n");
    h.step(2);
  }
  Vec3 carPos() { return gc->PlayerVehicle()->transform().position(); }
};

TEST_F(GuidanceScene, TheMinimapShowsTheRoadUnderTheCarAndTheZonesWhereTheyAre) {
  ASSERT_TRUE(any("Minimap").active_in_hierarchy());
  // The car drives on a road: a road piece is drawn at the minimap's middle.
  const Vec2 mid = at("Minimap");
  bool under = false;
  for (eng::Object* piece : any("MinimapLayer").transform().children())
    if (piece->name().rfind("Road", 0) == 0 && piece->active_self() &&
        glm::length(piece->get<eng::RectTransform>()->anchored_position - mid) < 8)
      under = true;
  EXPECT_TRUE(under);
  EXPECT_TRUE(any("Car").active_self());
  // Each zone's icon lies on the disc in the zone's direction from the car.
  const char* zones[3] = {"ZoneFIRE", "ZonePOWER", "ZoneSPHERE"};
  for (std::size_t z = 0; z < 3; ++z) {
    SCOPED_TRACE(zones[z]);
    eng::Object* icon = any("MinimapLayer").transform().find_child(zones[z]);
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(icon->active_self());
    const Vec2 drawn = icon->get<eng::RectTransform>()->anchored_position - mid;
    EXPECT_LE(glm::length(drawn), 95.f);
    const Vec3 cam = h.scene().find_first<eng::FollowCamera>()->transform().forward();
    const Vec2 f = glm::normalize(Vec2(cam.x, cam.z));
    const Vec2 to = g->zones[z] - Vec2(carPos().x, carPos().z);
    const Vec2 want = Vec2(glm::dot(to, Vec2(f.y, -f.x)), glm::dot(to, f));
    EXPECT_GT(glm::dot(glm::normalize(drawn), glm::normalize(want)), 0.99f);
  }
}

TEST_F(GuidanceScene, ZoneMarkersNameTheZoneAndItsDistance) {
  for (const char* name : {"FIRE", "POWER", "SPHERE"}) {
    eng::Object& m = any(std::string("ZoneMarker") + name);
    ASSERT_TRUE(m.active_self()) << name;
    const std::string text = m.transform().find_child("Text")->get<eng::Text>()->text();
    EXPECT_EQ(text.rfind(std::string(name) + "\n", 0), 0u) << text;
    EXPECT_NE(text.find(" m"), std::string::npos) << text;
  }
  // At the start two zones lie the same way: their markers must not cover each other.
  const char* names[3] = {"ZoneMarkerFIRE", "ZoneMarkerPOWER", "ZoneMarkerSPHERE"};
  for (int a = 0; a < 3; ++a)
    for (int b = a + 1; b < 3; ++b) {
      const Vec2 d = at(names[a]) - at(names[b]);
      EXPECT_FALSE(std::abs(d.x) < 120 && std::abs(d.y) < 80) << names[a] << " covers " << names[b];
    }
}

TEST_F(GuidanceScene, ZoneMarkersNeverCoverTheHudPanels) {
  // Whichever way the car faces, a marker at the screen's edge sits clear of the coins, the
  // ad count, the pause button and the drift panels.
  eng::Object* car = gc->PlayerVehicle();
  ASSERT_NE(car, nullptr);
  ASSERT_FALSE(g->keepClear.empty());
  int checked = 0;
  for (float yaw = 0; yaw < 360; yaw += 30) {
    car->transform().set_rotation(eng::quat_from_euler({0, yaw, 0}));
    h.step(60);
    for (const char* name : {"ZoneMarkerFIRE", "ZoneMarkerPOWER", "ZoneMarkerSPHERE"}) {
      eng::Object& m = any(name);
      if (!m.active_in_hierarchy()) continue;
      const Vec2 c = at(name);
      for (const auto& ref : g->keepClear) {
        if (!ref || !ref->active_in_hierarchy()) continue;
        const auto r = ref->get<eng::RectTransform>()->canvas_rect();
        EXPECT_FALSE(c.x + 60 > r.x && c.x - 60 < r.x + r.w && c.y + 40 > r.y && c.y - 40 < r.y + r.h)
            << name << " covers " << ref->name() << " with the car at " << yaw << " degrees";
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 20);
}

TEST_F(GuidanceScene, ZoneMarkersNeverCoverTheDriveButtonsTheMinimapOrEachOther) {
  // The phone's drive buttons along the bottom (shown headless), the minimap and the other
  // markers, whichever way the car faces.
  eng::Object* car = gc->PlayerVehicle();
  ASSERT_NE(car, nullptr);
  ASSERT_TRUE(any("TouchControls").active_in_hierarchy());
  const char* markers[3] = {"ZoneMarkerFIRE", "ZoneMarkerPOWER", "ZoneMarkerSPHERE"};
  int checked = 0;
  for (float yaw = 0; yaw < 360; yaw += 15) {
    car->transform().set_rotation(eng::quat_from_euler({0, yaw, 0}));
    h.step(60);
    for (int a = 0; a < 3; ++a) {
      eng::Object& m = any(markers[a]);
      if (!m.active_in_hierarchy()) continue;
      const Vec2 c = at(markers[a]);
      for (const char* name : {"SteerLeft", "SteerRight", "Throttle", "Brake", "Handbrake", "Minimap"}) {
        const auto r = any(name).get<eng::RectTransform>()->canvas_rect();
        EXPECT_FALSE(c.x + 60 > r.x && c.x - 60 < r.x + r.w && c.y + 40 > r.y && c.y - 40 < r.y + r.h)
            << markers[a] << " covers " << name << " with the car at " << yaw << " degrees";
      }
      for (int b = a + 1; b < 3; ++b) {
        if (!any(markers[b]).active_in_hierarchy()) continue;
        const Vec2 d = c - at(markers[b]);
        EXPECT_FALSE(std::abs(d.x) < 120 && std::abs(d.y) < 80)
            << markers[a] << " covers " << markers[b] << " with the car at " << yaw << " degrees";
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 40);
}

TEST_F(GuidanceScene, AZoneMarkerFadesWhileAWallHidesItsZoneFromTheCamera) {
  // The car 45 m short of the fire zone, facing it down the avenue: its marker stands over
  // the zone, whole. A wall across the road between them fades it (and only it); the wall
  // gone, it is whole again.
  eng::Object* car = gc->PlayerVehicle();
  ASSERT_NE(car, nullptr);
  const Vec2 fire = g->zones[0];
  car->transform().set_position({fire.x, 1, fire.y - 45});
  car->transform().set_rotation(eng::quat_from_euler({0, 0, 0}));
  h.step(60);
  eng::Object& marker = any("ZoneMarkerFIRE");
  ASSERT_TRUE(marker.active_in_hierarchy());
  const auto alphas = [&] {
    const float icon = marker.transform().find_child("Icon")->get<eng::Image>()->color.a;
    const float text = marker.transform().find_child("Text")->get<eng::Text>()->color().a;
    return std::pair{icon, text};
  };
  EXPECT_EQ(alphas(), std::pair(1.f, 1.f));

  eng::Object& wall = h.scene().create("TestWall");
  wall.transform().set_position({fire.x, 10, fire.y - 22});
  wall.add_with<eng::Collider>([](eng::Collider& c) { c.size = {40, 20, 2}; });
  h.step(30);
  EXPECT_EQ(alphas(), std::pair(content::Guidance::kHiddenZoneAlpha, content::Guidance::kHiddenZoneAlpha));
  for (const char* other : {"ZoneMarkerPOWER", "ZoneMarkerSPHERE"})
    EXPECT_EQ(any(other).transform().find_child("Icon")->get<eng::Image>()->color.a, 1.f) << other;

  wall.set_active(false);
  h.step(30);
  EXPECT_EQ(alphas(), std::pair(1.f, 1.f));
}

TEST_F(GuidanceScene, MOpensTheLargeMapOnlyInFreeRoam) {
  tap("M");
  EXPECT_TRUE(g->big_map_open());
  EXPECT_TRUE(any("BigMap").active_self());
  EXPECT_FALSE(any("Minimap").active_self());
  // The whole map fits: every zone lies inside the square.
  for (const char* z : {"ZoneFIRE", "ZonePOWER", "ZoneSPHERE"}) {
    const Vec2 p = any("BigMapLayer").transform().find_child(z)->get<eng::RectTransform>()->anchored_position;
    EXPECT_LT(std::abs(p.x - 640), 320) << z;
    EXPECT_LT(std::abs(p.y - 360), 320) << z;
  }
  tap("M");
  EXPECT_FALSE(g->big_map_open());
  EXPECT_TRUE(any("Minimap").active_self());

  // In a mission M does nothing, and the arrow and the course take over.
  gc->MissionType = 1;
  gc->StartMissionClick();
  ASSERT_TRUE(h.run_until([&] { return gc->isRunning; }, 12));
  tap("M");
  EXPECT_FALSE(g->big_map_open());
}

TEST_F(GuidanceScene, DuringAMissionTheArrowGivesTheDistanceToTheDueCheckpoint) {
  EXPECT_FALSE(any("CheckpointArrow").active_self());
  gc->MissionType = 2;
  gc->StartMissionClick();
  ASSERT_TRUE(h.run_until([&] { return gc->isRunning; }, 12));
  h.step(2);
  const auto next = g->next_checkpoint();
  ASSERT_TRUE(next.has_value());
  ASSERT_TRUE(any("CheckpointArrow").active_self());
  const float metres = glm::length(Vec2(next->x, next->z) - Vec2(carPos().x, carPos().z));
  EXPECT_EQ(any("ArrowDistance").get<eng::Text>()->text(), content::distance_text(metres));
  // The course line leaves the car; what is drawn of it stays on the disc.
  int bars = 0;
  const Vec2 mid = at("Minimap");
  for (eng::Object* piece : any("MinimapLayer").transform().children())
    if (piece->name().rfind("Course", 0) == 0 && piece->active_self()) {
      ++bars;
      const auto* rt = piece->get<eng::RectTransform>();
      EXPECT_LE(glm::length(rt->anchored_position - mid) + rt->size.x / 2, 95.5f) << piece->name();
    }
  EXPECT_GE(bars, 1);
  EXPECT_LE(bars, static_cast<int>(g->remaining_checkpoints().size()));
  EXPECT_TRUE(any("MinimapLayer").transform().find_child("NextCheckpoint")->active_self());
  // Zones are not offered during a mission.
  EXPECT_FALSE(any("ZoneMarkerFIRE").active_self());
}

}  // namespace

namespace {

TEST(GuidanceSettingsTest, TheSettingsFileChoosesPaletteMinimapAndSteering) {
  test::Harness h;
  auto settings = std::make_unique<eng::UserSettings>();
  settings->colour_blind_palette = true;
  settings->minimap = false;
  settings->steering_sensitivity = 2;
  h.game().set_service(std::move(settings));
  content::add_scenes(h.game());
  h.game().load_scene_now(h.game().scene_index(content::kGameplayScene));
  h.step(5);
  auto* gc = h.scene().find_first<GameController>();
  ASSERT_NE(gc, nullptr);
  EXPECT_FALSE(h.scene().find_any("Minimap")->active_self());
  const eng::Color shown =
      h.scene().find_any("ZoneMarkerSPHERE")->transform().find_child("Icon")->get<eng::Image>()->color;
  const eng::Color safe = content::zone_looks(true)[2].color;
  EXPECT_TRUE(shown.r == safe.r && shown.g == safe.g && shown.b == safe.b);
  EXPECT_FLOAT_EQ(gc->PlayerVehicle()->get<eng::Vehicle>()->steer_ramp.sensitivity, 2);
  // The large map still opens on M.
  h.play_script("0 key M\n");
  h.step(2);
  EXPECT_TRUE(h.scene().find_any("BigMap")->active_self());
}

}  // namespace
