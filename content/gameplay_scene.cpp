// The "Gameplay" scene: the open map, the fifteen player vehicles, the mission zones and
// pickups, the 27 levels with their courses, the controller, the drift scoring and the HUD,
// all built from data/gameplay.toml and data/vehicles.toml.
#include <cmath>

#include "content/car_reset.h"
#include "content/car_sounds.h"
#include "content/gameplay_hud.h"
#include "content/guidance.h"
#include "content/hud_readouts.h"
#include "content/hit_rumble.h"
#include "content/map_builder.h"
#include "content/map_data.h"
#include "content/scenes.h"
#include "content/text_scale.h"
#include "content/vehicles.h"
#include "drift/DriftCollision.h"
#include "drift/DriftFeed.h"
#include "drift/DriftManager.h"
#include "effects/RotateMe.h"
#include "engine/anim/animator.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/physics/physics.h"
#include "engine/platform/user_settings.h"
#include "engine/vehicle/vehicle.h"
#include "game/StoredKeys.h"
#include "game/Checkpint_Manager.h"
#include "game/GameController.h"
#include "game/PlayerVehicleBehavior.h"
#include "game/Player_Car_Collider.h"

namespace content {
namespace {

// Keeps the camera and the drift probe on whichever vehicle the controller has active.
class PlayerLink : public eng::Component {
 public:
  eng::Ref<GameController> controller;
  eng::Ref<eng::FollowCamera> camera;
  eng::Ref<DriftManager> drift;

  void late_update() override {
    if (!controller) return;
    eng::Object* car = controller->PlayerVehicle();
    if (!car || !car->active_in_hierarchy()) return;
    const eng::Vec3 at = car->transform().position();
    // A new car, or the car placed somewhere else (a spawn spot, a level's start): the
    // camera jumps with it instead of flying across the map.
    if (camera && (camera->target.get() != car || glm::length(at - last_) > 15.f)) {
      camera->set_target(car);
      camera->snap();
    }
    last_ = at;
    if (drift)
      if (eng::Object* spot = car->transform().find_child("RaycastSpot"); spot && drift->raycastSpot.get() != spot)
        drift->raycastSpot = spot;
  }

 private:
  eng::Vec3 last_{0, 0, 0};
};

eng::Material look(const std::string& name, eng::Color color, eng::Color emissive) {
  return eng::Material{.name = name, .color = color, .emissive = emissive};
}

void set_placement(eng::Object& o, const Placement& p, float lift) {
  o.transform().set_position(p.position + eng::Vec3(0, lift, 0));
  o.transform().set_euler({0, p.yaw_deg, 0});
}

eng::Object& trigger_box(eng::Scene& scene, eng::Object* parent, const std::string& name, const std::string& tag,
                         eng::Vec3 size) {
  auto& o = scene.create(name, parent);
  o.set_tag(tag);
  o.set_layer(eng::kIgnoreRaycastLayer);
  auto& c = o.add<eng::Collider>();
  c.shape = eng::ColliderShape::Box;
  c.size = size;
  c.is_trigger = true;
  return o;
}

eng::MeshRenderer& mesh(eng::Object& o, eng::MeshShape shape, eng::Vec3 size, const eng::Material& m) {
  auto& r = o.add<eng::MeshRenderer>();
  r.shape = shape;
  r.size = size;
  r.materials = {m};
  return r;
}

eng::Object& child_mesh(eng::Object& parent, const std::string& name, eng::MeshShape shape, eng::Vec3 size, eng::Vec3 at,
                        const eng::Material& m) {
  auto& o = parent.scene().create(name, &parent);
  o.transform().set_local_position(at);
  mesh(o, shape, size, m);
  return o;
}

// The player vehicles, inactive until the controller picks one.
std::vector<eng::Ref<eng::Object>> build_cars(eng::Scene& scene, const std::vector<VehicleData>& fleet) {
  std::vector<eng::Ref<eng::Object>> cars;
  auto& root = scene.create("Cars");
  const auto* settings = scene.game().find_service<eng::UserSettings>();
  for (std::size_t i = 0; i < fleet.size(); ++i) {
    const VehicleData& data = fleet[i];
    auto& car = scene.create("Car" + std::to_string(i), &root);
    car.set_tag("Player");
    // Rays skip the car: the drift probe leaves from inside the body.
    car.set_layer(eng::kIgnoreRaycastLayer);
    auto& body = car.add<eng::RigidBody>();
    body.mass = data.handling.mass;
    body.center_of_mass = {0, -data.handling.half_extents.y * 0.6f, 0};
    body.set_linear_drag(0.01f);
    body.interpolate = true;  // drawn smoothly between the 50 Hz physics steps
    auto& chassis = car.add<eng::Collider>();
    chassis.size = data.handling.half_extents * 2.f;
    auto& v = car.add<eng::Vehicle>();
    v.def = data.handling;
    if (settings) v.steer_ramp.sensitivity = settings->steering_sensitivity;
    v.wheel(eng::WheelPos::RearLeft).AirTimeDetector = true;
    v.wheel(eng::WheelPos::RearRight).AirTimeDetector = true;
    car.add<PlayerVehicleBehavior>();
    car.add<Player_Car_Collider>();
    car.add<DriftCollision>();
    car.add<DriftFeed>();
    car.add<HitRumble>();
    add_car_sounds(v);
    build_vehicle_look(car, data);
    auto& volume = trigger_box(scene, &car, "TriggerVolume", "Player", data.handling.half_extents * 2.f + eng::Vec3(0.2f));
    (void)volume;
    // The road probe rides under the chassis, its up axis away from the ground.
    scene.create("RaycastSpot", &car).transform().set_local_position({0, -data.handling.half_extents.y, 0});
    car.set_active(false);
    cars.push_back(car);
  }
  return cars;
}

// One checkpoint of a course: its look (the first material), an animator with the two
// states, a marker as its first child and a trigger tagged "check".
eng::Object& build_checkpoint(eng::Scene& scene, eng::Object& level, int type, int index, const Placement& at,
                              float roadWidth, const eng::Material& preActive) {
  auto& cp = scene.create("Checkpoint" + std::to_string(index), &level);
  cp.set_tag("check");
  cp.set_layer(eng::kIgnoreRaycastLayer);
  auto& anim = cp.add<eng::Animator>();
  anim.states = {"Post Check color", "Enable Anim"};
  auto& trig = cp.add<eng::Collider>();
  trig.is_trigger = true;
  const eng::Material gold = look("marker", {1, 0.85f, 0.2f, 1}, {0.8f, 0.6f, 0.1f, 1});
  if (type == 1) {  // fire arch across the road
    const float w = roadWidth + 3;
    set_placement(cp, at, 3.0f);
    mesh(cp, eng::MeshShape::Box, {w, 6, 0.3f}, preActive);
    trig.size = {w, 6, 2.5f};
    child_mesh(cp, "Marker", eng::MeshShape::Box, {1.2f, 1.2f, 1.2f}, {0, 5.2f, 0}, gold).add<RotateMe>().ySpeed = 120;
    const eng::Material stone = look("arch", {0.25f, 0.22f, 0.2f, 1}, {0.35f, 0.08f, 0, 1});
    child_mesh(cp, "PillarL", eng::MeshShape::Box, {0.9f, 6.6f, 0.9f}, {-w / 2, 0.3f, 0}, stone);
    child_mesh(cp, "PillarR", eng::MeshShape::Box, {0.9f, 6.6f, 0.9f}, {w / 2, 0.3f, 0}, stone);
    child_mesh(cp, "Beam", eng::MeshShape::Box, {w + 0.9f, 0.9f, 0.9f}, {0, 3.4f, 0}, stone);
  } else if (type == 2) {  // power box on the road
    set_placement(cp, at, 1.3f);
    mesh(cp, eng::MeshShape::Box, {2.6f, 2.6f, 2.6f}, preActive);
    trig.size = {5, 4, 5};
    child_mesh(cp, "Marker", eng::MeshShape::Cylinder, {0.6f, 3.5f, 0.6f}, {0, 3.6f, 0}, gold).add<RotateMe>().ySpeed = 90;
  } else {  // floating sphere
    set_placement(cp, at, 3.2f);
    mesh(cp, eng::MeshShape::Sphere, {5, 5, 5}, preActive);
    trig.shape = eng::ColliderShape::Sphere;
    trig.radius = 3.4f;
    child_mesh(cp, "Marker", eng::MeshShape::Sphere, {1.4f, 1.4f, 1.4f}, {0, 4.2f, 0}, gold).add<RotateMe>().ySpeed = 60;
  }
  return cp;
}

void build_levels(eng::Scene& scene, const MapData& map, GameController& gc) {
  struct TypeRefs {
    const char* name;
    std::vector<eng::Ref<eng::Object>>* levels;
    std::vector<eng::Ref<eng::Object>>* placements;
    std::vector<float>* times;
    eng::Material active, preActive;
  };
  TypeRefs types[3] = {
      {"Fire", &gc.AllFireLevels, &gc.AllFireLevelPos, &gc.FireLevelTime,
       look("ActiveCheckMat", {1, 0.45f, 0.1f, 0.55f}, {1, 0.35f, 0.05f, 1}),
       look("PreActiveMat", {1, 0.7f, 0.3f, 0.25f}, {0.3f, 0.1f, 0, 1})},
      {"Power", &gc.AllPowerLevels, &gc.AllPowerLevelPos, &gc.PowerLevelTime,
       look("ActiveCheckMat", {0.2f, 0.8f, 1, 1}, {0.1f, 0.6f, 1, 1}),
       look("PreActiveMat", {0.5f, 0.6f, 0.7f, 1}, {0.05f, 0.1f, 0.15f, 1})},
      {"Sphere", &gc.AllSphereLevels, &gc.AllSphereLevelPos, &gc.SphereLevelTime,
       look("ActiveCheckMat", {0.75f, 0.4f, 1, 0.6f}, {0.5f, 0.2f, 1, 1}),
       look("PreActiveMat", {0.8f, 0.7f, 1, 0.3f}, {0.15f, 0.05f, 0.3f, 1})},
  };
  auto& root = scene.create("Levels");
  for (int t = 0; t < 3; ++t) {
    const TypeRefs& tr = types[t];
    for (std::size_t i = 0; i < map.levels[static_cast<std::size_t>(t)].size(); ++i) {
      const LevelDef& lv = map.levels[static_cast<std::size_t>(t)][i];
      const std::string name = std::string("Level ") + tr.name + " " + std::to_string(i);
      auto& level = scene.create(name, &root);
      auto& cm = level.add<Checkpint_Manager>();
      cm.isPowerBoxMode = t == 1;
      cm.ActiveCheckMat = tr.active;
      cm.PreActiveMat = tr.preActive;
      const float width = map.road(lv.road) ? map.road(lv.road)->def().width : 12.f;
      for (std::size_t k = 0; k < lv.points.size(); ++k) {
        auto& cp = build_checkpoint(scene, level, t + 1, static_cast<int>(k), lv.points[k], width,
                                    k == 0 ? tr.active : tr.preActive);
        // Outside the power-box courses the scene shows only the checkpoint that is due.
        if (t != 1 && k > 0) cp.set_active(false);
      }
      level.set_active(false);
      auto& start = scene.create(name + " Start", &root);
      set_placement(start, lv.start, 0.8f);
      tr.levels->push_back(level);
      tr.placements->push_back(start);
      tr.times->push_back(lv.time);
    }
  }
}

void build_zones_and_pickups(eng::Scene& scene, const MapData& map, GameController& gc) {
  auto& markers = scene.create("MissionObject");
  gc.MissionObject = markers;
  const char* tags[3] = {"FireMission", "PowerMission", "ShockMission"};
  const eng::Color colors[3] = {{1, 0.35f, 0.1f, 0.35f}, {0.2f, 0.75f, 1, 0.35f}, {0.7f, 0.35f, 1, 0.35f}};
  for (int i = 0; i < 3; ++i) {
    auto& zone = trigger_box(scene, &markers, tags[i], tags[i], {16, 6, 16});
    set_placement(zone, map.zones[static_cast<std::size_t>(i)], 3);
    const eng::Color c = colors[i];
    mesh(zone, eng::MeshShape::Cylinder, {14, 6, 14}, look(tags[i], c, {c.r * 0.6f, c.g * 0.6f, c.b * 0.6f, 1}));
    auto& beacon = child_mesh(zone, "Beacon", eng::MeshShape::Cylinder, {1.2f, 30, 1.2f}, {0, 15, 0},
                              look("beacon", {c.r, c.g, c.b, 0.5f}, {c.r, c.g, c.b, 1}));
    (void)beacon;
    auto& icon = child_mesh(zone, "Icon", eng::MeshShape::Box, {2.5f, 2.5f, 2.5f}, {0, 6, 0},
                            look("icon", {c.r, c.g, c.b, 1}, {c.r, c.g, c.b, 1}));
    icon.add<RotateMe>().ySpeed = 60;
    icon.add<eng::Animator>().default_state = "Pulse";
  }
  auto& pickups = scene.create("Pickups");
  // A spinning box with a spherical trigger, tagged for the vehicle's trigger handler.
  auto pickup = [&](const std::string& tag, std::size_t i, const Placement& at, float size, float lift, float radius,
                    const eng::Material& m, float spin) -> eng::Object& {
    auto& o = scene.create(tag + std::to_string(i), &pickups);
    o.set_tag(tag);
    o.set_layer(eng::kIgnoreRaycastLayer);
    set_placement(o, at, lift);
    auto& c = o.add<eng::Collider>();
    c.shape = eng::ColliderShape::Sphere;
    c.radius = radius;
    c.is_trigger = true;
    mesh(o, eng::MeshShape::Box, {size, size, size}, m);
    o.add<RotateMe>().ySpeed = spin;
    return o;
  };
  for (std::size_t i = 0; i < map.gifts.size(); ++i)
    pickup("Gift", i, map.gifts[i], 1.2f, 1.3f, 1.6f, look("gift", {1, 0.82f, 0.15f, 1}, {0.5f, 0.35f, 0, 1}), 90);
  for (std::size_t i = 0; i < map.rewards.size(); ++i) {
    auto& reward = pickup("RewardObj", i, map.rewards[i], 1.8f, 1.5f, 1.8f, look("reward", {0.2f, 0.85f, 0.35f, 1}, {0.05f, 0.4f, 0.1f, 1}), 70);
    child_mesh(reward, "Ribbon", eng::MeshShape::Box, {1.9f, 0.35f, 1.9f}, {0, 0.3f, 0},
               look("ribbon", {1, 0.85f, 0.2f, 1}, {0.4f, 0.3f, 0, 1}));
  }
  auto& spawns = scene.create("Spawns");
  for (std::size_t i = 0; i < map.spawns.size(); ++i) {
    auto& s = scene.create("Spawn" + std::to_string(i), &spawns);
    set_placement(s, map.spawns[i], 0.8f);
    gc.AllMissionPos.push_back(s);
  }
}

}  // namespace

void build_gameplay_scene(eng::Scene& scene) {
  const MapData map = load_map_data();
  const std::vector<VehicleData> vehicles = load_vehicles();

  // The controller first: its set-up (when the scene goes live) places the chosen vehicle.
  auto& gcObject = scene.create("GameController");
  auto& gc = gcObject.add<GameController>();
  auto& driftObject = scene.create("DriftManager");
  auto& drift = driftObject.add<DriftManager>();
  drift.driftMode = static_cast<DriftMode>(map.drift.mode);
  drift.roadDetection = map.drift.road_detection;
  drift.driftTime = map.drift.drift_time;

  build_map(scene, map);
  gc.AllCars = build_cars(scene, vehicles);
  build_levels(scene, map, gc);
  build_zones_and_pickups(scene, map, gc);
  build_gameplay_hud(scene, gc, drift);
  build_guidance(scene, gc, map);
  build_hud_readouts(scene, gc, drift);

  auto& camera = scene.create("MainCamera");
  auto& cam = camera.add<eng::Camera>();
  cam.far_clip = 650;
  auto& follow = camera.add<eng::FollowCamera>();

  // The probe starts on the vehicle the controller will pick; PlayerLink keeps it there.
  const std::int32_t selected = scene.game().store().get(keys::SelectedCar);
  const auto& firstCar = gc.AllCars[selected >= 0 && selected < static_cast<std::int32_t>(gc.AllCars.size()) ? static_cast<std::size_t>(selected) : 0];
  drift.raycastSpot = firstCar->transform().find_child("RaycastSpot");

  auto& reset = gcObject.add<CarReset>();
  reset.controller = gc;
  reset.roads = map.roads;

  auto& link = gcObject.add<PlayerLink>();
  link.controller = gc;
  link.camera = follow;
  link.drift = drift;
  apply_text_scale(scene);
}

void validate_gameplay_data() {
  load_map_data();
  load_vehicles();
}

}  // namespace content
