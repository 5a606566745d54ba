/*
 * Builds a headless gameplay scene in code and returns its controller, ready for a mission test to
 * drive. Small helpers each create one kind of object; build() installs the platform services,
 * then loads a scene whose lambda creates the objects and ties them to the controller's fields.
 * Positions keep cars, courses, start spots and mission zones apart, so a car meets a trigger only
 * when a test brings it there. The lookups at the end find objects by the name strings given here,
 * so renaming an object means changing the tests that ask for it.
 */
#include "tests/game/gameplay_fixture.h"

#include <gtest/gtest.h>

#include "ads/AdsScript.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/simulated/services.h"
#include "engine/vehicle/vehicle.h"
#include "game/Checkpint_Manager.h"
#include "game/OfferCountdown.h"
#include "game/PlayerVehicleBehavior.h"
#include "game/Player_Car_Collider.h"
#include "game/RewardedVideoCounter.h"

namespace gameplay_test {

namespace {

eng::Object& node(eng::Scene& s, std::string name, bool active = true, eng::Object* parent = nullptr) {
  eng::Object& o = s.create(std::move(name), parent);
  o.set_active(active);
  return o;
}

eng::Object& spot(eng::Scene& s, std::string name, eng::Vec3 position, float yawDeg = 0) {
  eng::Object& o = node(s, std::move(name));
  o.transform().set_position(position);
  o.transform().set_euler({0, yawDeg, 0});
  return o;
}

eng::Text& label(eng::Scene& s, std::string name, std::string initial, eng::Object* parent = nullptr) {
  eng::Text& t = node(s, std::move(name), true, parent).add<eng::Text>();
  t.set_text(std::move(initial));
  return t;
}

// Gives a 4 x 4 x 4 trigger and returns it, so a caller can resize it at once, as the cars do.
eng::Collider& addTrigger(eng::Object& o) {
  auto& c = o.add<eng::Collider>();
  c.is_trigger = true;
  c.size = {4, 4, 4};
  return c;
}

// Name and tag are separate handles: a test asks for "FireZone", while the object carries the tag
// "FireMission".
eng::Object& zone(eng::Scene& s, std::string name, std::string tag, eng::Vec3 position) {
  eng::Object& o = spot(s, std::move(name), position);
  o.set_tag(std::move(tag));
  addTrigger(o);
  return o;
}

// A course object with n checkpoints, each with its look, animator, marker and trigger.
eng::Object& course(eng::Scene& s, const std::string& name, int n, bool powerBox, eng::Vec3 origin) {
  eng::Object& level = node(s, name);
  auto& cm = level.add<Checkpint_Manager>();
  cm.isPowerBoxMode = powerBox;
  cm.ActiveCheckMat = eng::Material{.name = "active"};
  cm.PreActiveMat = eng::Material{.name = "pre-active"};
  for (int i = 0; i < n; ++i) {
    eng::Object& cp = node(s, name + "/cp" + std::to_string(i), true, &level);
    // Checkpoints stand 20 apart along z from the origin: a course of five from z 2020 ends at
    // 2100.
    cp.transform().set_position(origin + eng::Vec3(0, 0, 20.0f * static_cast<float>(i)));
    cp.set_tag("check");
    cp.add<eng::MeshRenderer>().materials = {eng::Material{.name = "scene"}};
    cp.add<eng::Animator>().states = {"Post Check color", "Enable Anim"};
    addTrigger(cp);
    // The course name is part of each child's name, which keeps names such as "Fire3/cp1/marker"
    // unique for lookups by name.
    node(s, name + "/cp" + std::to_string(i) + "/marker", true, &cp);
  }
  level.set_active(false);  // levels wait for their mission start
  return level;
}

}  // namespace

GameController& build(test::Harness& h, const SceneDef& def) {
  eng::LaunchOptions options;
  options.headless = true;
  options.offline = def.offline;
  eng::install_platform_services(h.game(), options);
  // Set by the lambda below through a reference capture, so h.load must have run the lambda before
  // the return dereferences it.
  GameController* controller = nullptr;
  h.load(
      [&](eng::Scene& s) {
        if (def.withAds) {
          auto& ads = node(s, "AdManager").add<AdsScript>();
          ads.TestAD = true;
          ads.Vantor_AD_ID = def.secondaryGameId;
        }
        node(s, "Btn_Click").add<eng::AudioSource>().clip = "click";
        node(s, "GetCheckpointSound").add<eng::AudioSource>().clip = "checkpoint";

        auto& gc = node(s, "GameController").add<GameController>();
        controller = &gc;

        if (def.drivable) {
          // Its top 0.8 m below the spots, where a car rests on its wheels.
          eng::Object& ground = node(s, "Ground");
          // A box of height 1 centred at y -1.3 has its top at -1.3 + 0.5 = -0.8.
          ground.transform().set_position({0, -1.3f, 0});
          ground.add<eng::Collider>().size = {10000, 1, 10000};
        }
        for (int i = 0; i < def.cars; ++i) {
          eng::Object& car =
              spot(s, "Car" + std::to_string(i), {0, 0, -100.0f - 10.0f * static_cast<float>(i)});
          auto& body = car.add<eng::RigidBody>();
          // Gravity goes with the ground: a scene that is not drivable has no ground, and its cars
          // would fall.
          body.use_gravity = def.drivable;
          addTrigger(car).size = {2, 1, 4};
          // Drivable wins when both flags are set, and then player_controlled keeps its default;
          // withVehicle alone turns it off. With neither flag the car has no eng::Vehicle.
          if (def.drivable)
            car.add<eng::Vehicle>();
          else if (def.withVehicle)
            car.add<eng::Vehicle>().player_controlled = false;
          car.add<PlayerVehicleBehavior>();
          car.add<Player_Car_Collider>();
          gc.AllCars.emplace_back(car);
        }
        for (int i = 0; i < 9; ++i) {
          // Level i has its own lane at x = 1000 + 100 * i, so level 8 is at 1800, with the start
          // spot at z 0 and checkpoints at z 20 and 40. The three lists filled here run in
          // parallel: one index must give the course, its start and its time.
          const auto x = 1000.0f + 100.0f * static_cast<float>(i);
          gc.AllFireLevels.emplace_back(course(s, "Fire" + std::to_string(i), 2, false, {x, 0, 20}));
          gc.AllFireLevelPos.emplace_back(spot(s, "FirePos" + std::to_string(i), {x, 0, 0}, 90));
          gc.FireLevelTime.push_back(i == 0 ? def.fireTime : 60.0f);
        }
        gc.AllPowerLevels.emplace_back(course(s, "Power0", 5, true, {0, 0, 2020}));
        gc.AllPowerLevelPos.emplace_back(spot(s, "PowerPos0", {0, 0, 2000}));
        gc.PowerLevelTime.push_back(120);
        // course() adds its checkpoints as direct children in order, so children 1 and 2 are the
        // second and third checkpoint; activating the course alone does not show them.
        eng::Object& sphere = course(s, "Sphere0", 3, false, {0, 0, 3020});
        // The scene shows the first checkpoint of this course only.
        for (int i = 1; i < 3; ++i) sphere.transform().child(i)->set_active(false);
        gc.AllSphereLevels.emplace_back(sphere);
        gc.AllSphereLevelPos.emplace_back(spot(s, "SpherePos0", {0, 0, 3000}));
        gc.SphereLevelTime.push_back(75);

        gc.LevelInfoFire = node(s, "LevelInfoFire", false);
        gc.LevelInfoPower = node(s, "LevelInfoPower", false);
        gc.LevelInfoSphere = node(s, "LevelInfoSphere", false);
        for (const char* name : {"CheckFadeFire", "CheckFadePower", "CheckFadeSphere"})
          gc.CheckFades.emplace_back(node(s, name, false));
        gc.MissionObject = node(s, "MissionObject", false);
        for (int i = 0; i < 9; ++i)
          gc.AllMissionPos.emplace_back(
              spot(s, "Spawn" + std::to_string(i), {10.0f * static_cast<float>(i), 0, 500}, 45));

        gc.TimerObj = node(s, "TimerObj");
        gc.CheckObj = node(s, "CheckObj");
        gc.GetCoinsAnimObj = node(s, "GetCoinsAnimObj", false);
        eng::Object& offer = node(s, "RewardedADForCoinsPanel", false);
        offer.add<RewardedVideoCounter>().GC = gc;
        offer.add<OfferCountdown>().CountText = label(s, "OfferCountText", "", &offer);
        gc.RewardedADForCoinsPanel = offer;
        gc.LoadingForAd = node(s, "LoadingForAd", false);
        gc.DummyADPanel = node(s, "DummyADPanel", false);
        // These labels hang under TimerObj and CheckObj, which must therefore be assigned before
        // this point, and hiding either object hides its labels too.
        gc.TimerText = label(s, "TimerText", "00:00:00", &*gc.TimerObj);
        gc.TotalCheckText = label(s, "TotalCheckText", "00", &*gc.CheckObj);
        gc.GetCheckText = label(s, "GetCheckText", "00", &*gc.CheckObj);
        gc.InGameCoinsText = label(s, "InGameCoinsText", "0");
        // On a canvas, so the tests press it as a player does.
        eng::Button& startButton = test::ui_button(test::ui_canvas(s, "Hud"), "StartMissionBtn", {640, 100});
        // The handler holds the controller by reference; both live in the same scene, and a press
        // on the button ends in StartMissionClick.
        startButton.on_click.add([&gc] { gc.StartMissionClick(); });
        eng::Object& startBtn = startButton.object();
        gc.StartMissionBtn = startBtn;
        gc.MissionActiveLoading = node(s, "MissionActiveLoading", false);
        gc.AllControls = node(s, "AllControls");
        gc.CompleteNotice = node(s, "CompleteNotice", false);
        gc.CompletePanel = node(s, "CompletePanel", false);
        gc.FailNotice = node(s, "FailNotice", false);
        gc.FailedPanel = node(s, "FailedPanel", false);
        gc.uiPause = node(s, "uiPause", false);
        gc.UiAppReviewObject = node(s, "UiAppReviewObject", false);
        gc.Counter1 = node(s, "Counter1", false);
        gc.Counter2 = node(s, "Counter2", false);
        gc.Counter3 = node(s, "Counter3", false);
        gc.CounterGo = node(s, "CounterGo", false);
        gc.CoinsParicles = node(s, "CoinsParicles", false);
        gc.CoinsFade = node(s, "CoinsFade", false);
        gc.TimeLeftText = label(s, "TimeLeftText", "");
        gc.MissionRewardText = label(s, "MissionRewardText", "");
        gc.CheckpointRewardText = label(s, "CheckpointRewardText", "");
        gc.TotalText = label(s, "TotalText", "");
        gc.AdtimerText = label(s, "AdtimerText", "");

        // The zones stand 100 apart at z 1000 with triggers 4 wide, so a car can be in just one at
        // a time.
        zone(s, "FireZone", "FireMission", {0, 0, 1000});
        zone(s, "PowerZone", "PowerMission", {100, 0, 1000});
        zone(s, "ShockZone", "ShockMission", {200, 0, 1000});
        zone(s, "Gift", "Gift", {300, 0, 1000});
        zone(s, "Reward", "RewardObj", {400, 0, 1000});
      },
      "Gameplay");
  return *controller;
}

eng::Object& object(test::Harness& h, std::string_view name) {
  eng::Object* o = h.scene().find_any(name);
  if (!o) {
    ADD_FAILURE() << "no object named " << name;
    // The return type is a reference, so there is nothing to hand back here; the abort ends the
    // whole test process after the failure is recorded.
    std::abort();
  }
  return *o;
}

// Reads the state in the hierarchy, so an active label under a hidden panel counts as not shown.
bool shown(test::Harness& h, std::string_view name) { return object(h, name).active_in_hierarchy(); }

// An unset reference gives a marker text, so a comparison fails with a readable message instead of
// dereferencing nothing.
std::string text(const eng::Ref<eng::Text>& label) { return label ? label->text() : "<no label>"; }

eng::Collider& trigger(test::Harness& h, std::string_view name) {
  auto* c = object(h, name).get<eng::Collider>();
  if (!c) {
    ADD_FAILURE() << name << " has no collider";
    std::abort();
  }
  return *c;
}

double realNow(test::Harness& h) { return eng::to_seconds(h.game().clock().real_ns()); }

}  // namespace gameplay_test
