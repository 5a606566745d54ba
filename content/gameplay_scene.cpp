// The "Gameplay" scene: the open map, the fifteen player vehicles, the mission zones and
// pickups, the 27 levels with their courses, the controller, the drift scoring and the HUD,
// all built from data/gameplay.toml and data/vehicles.toml.
#include <cmath>

#include "content/car_reset.h"
#include "content/car_sounds.h"
#include "content/gameplay_hud.h"
#include "content/ghost.h"
#include "content/guidance.h"
#include "content/hit_rumble.h"
#include "content/hud_readouts.h"
#include "content/map_builder.h"
#include "content/map_data.h"
#include "content/models.h"
#include "content/player_link.h"
#include "content/player_settings.h"
#include "content/scene_fx.h"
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
#include "engine/replay/state_hash.h"
#include "engine/store/store.h"
#include "engine/vehicle/vehicle.h"
#include "game/Checkpint_Manager.h"
#include "game/GameController.h"
#include "game/PlayerVehicleBehavior.h"
#include "game/Player_Car_Collider.h"
#include "keys/StoredKeys.h"

namespace content {
namespace {

eng::Material look(const std::string& name, eng::Color color, eng::Color emissive) {
  return eng::Material{.name = name, .color = color, .emissive = emissive};
}

void set_placement(eng::Object& o, const Placement& p, float lift) {
  o.transform().set_position(p.position + eng::Vec3(0, lift, 0));
  o.transform().set_euler({0, p.yaw_deg, 0});
}

eng::Object& trigger_box(eng::Scene& scene, eng::Object* parent, const std::string& name,
                         const std::string& tag, eng::Vec3 size) {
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

eng::Object& child_mesh(eng::Object& parent, const std::string& name, eng::MeshShape shape, eng::Vec3 size,
                        eng::Vec3 at, const eng::Material& m) {
  auto& o = parent.scene().create(name, &parent);
  o.transform().set_local_position(at);
  mesh(o, shape, size, m);
  return o;
}

// Draws o as the model NAME (a child named "Look", scaled, tinted) in place of its
// primitive, when the game draws models. The primitive's renderer stays on the object,
// switched off, so game code that reads it still finds it. Returns the model's object.
eng::Object* dress(eng::Object& o, const std::string& name, eng::Vec3 scale,
                   const std::vector<Tint>& tints = {}, bool hideOwn = true) {
  const eng::Model* m = find_model(o.game(), name);
  if (!m) return nullptr;
  if (auto* own = o.get<eng::MeshRenderer>(); own && hideOwn) own->set_enabled(false);
  eng::Object& look = place_model(o, *m, tints);
  look.transform().set_local_scale(scale);
  return &look;
}

// Switches off the renderer of the model node named part under look (a part the game's
// own tinted primitive stands in for).
void hide_part(eng::Object* look, std::string_view part) {
  if (!look) return;
  eng::Object* node = look->name() == part ? look : find_descendant(*look, part);
  if (auto* r = node ? node->get<eng::MeshRenderer>() : nullptr) r->set_enabled(false);
}

// The checkpoint marker's gold coin.
void dress_marker(eng::Object& marker, float size) { dress(marker, "coin", eng::Vec3(size)); }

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
    if (settings) {
      v.steer_ramp.sensitivity = settings->steering_sensitivity;
      v.assist = drift_assist(*settings);
    }
    car.add<PlayerVehicleBehavior>();
    car.add<Player_Car_Collider>();
    car.add<DriftCollision>();
    auto& feed = car.add<DriftFeed>();
    feed.airTime(eng::WheelPos::RearLeft).AirTimeDetector = true;
    feed.airTime(eng::WheelPos::RearRight).AirTimeDetector = true;
    car.add<HitRumble>();
    add_car_sounds(v);
    add_vehicle_fx(v);
    build_vehicle_look(car, data);
    auto& volume = trigger_box(scene, &car, "TriggerVolume", "Player",
                               data.handling.half_extents * 2.f + eng::Vec3(0.2f));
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
    auto& marker = child_mesh(cp, "Marker", eng::MeshShape::Box, {1.2f, 1.2f, 1.2f}, {0, 5.2f, 0}, gold);
    marker.add<RotateMe>().ySpeed = 2;
    dress_marker(marker, 1.5f);
    // The arch model spans a 15 m opening; the flame curtain between stays the game's.
    if (auto* arch = dress(cp, "arch", {w / 15.f, 1, 1}, {}, false)) {
      arch->set_name("Arch");
      return cp;
    }
    const eng::Material stone = look("arch", {0.25f, 0.22f, 0.2f, 1}, {0.35f, 0.08f, 0, 1});
    child_mesh(cp, "PillarL", eng::MeshShape::Box, {0.9f, 6.6f, 0.9f}, {-w / 2, 0.3f, 0}, stone);
    child_mesh(cp, "PillarR", eng::MeshShape::Box, {0.9f, 6.6f, 0.9f}, {w / 2, 0.3f, 0}, stone);
    child_mesh(cp, "Beam", eng::MeshShape::Box, {w + 0.9f, 0.9f, 0.9f}, {0, 3.4f, 0}, stone);
  } else if (type == 2) {  // power box on the road
    set_placement(cp, at, 1.3f);
    mesh(cp, eng::MeshShape::Box, {2.6f, 2.6f, 2.6f}, preActive);
    trig.size = {5, 4, 5};
    auto& marker = child_mesh(cp, "Marker", eng::MeshShape::Cylinder, {0.6f, 3.5f, 0.6f}, {0, 3.6f, 0}, gold);
    marker.add<RotateMe>().ySpeed = 1.5f;
    dress_marker(marker, 1.5f);
    // Frame and stripes round the game's tinted box, which stands in for the panels.
    hide_part(dress(cp, "power_box", eng::Vec3(1), {}, false), "Power Box");
  } else {  // floating sphere
    set_placement(cp, at, 3.2f);
    mesh(cp, eng::MeshShape::Sphere, {5, 5, 5}, preActive);
    trig.shape = eng::ColliderShape::Sphere;
    trig.radius = 3.4f;
    auto& marker = child_mesh(cp, "Marker", eng::MeshShape::Sphere, {1.4f, 1.4f, 1.4f}, {0, 4.2f, 0}, gold);
    marker.add<RotateMe>().ySpeed = 1;
    dress_marker(marker, 1.6f);
    // A ring round the game's tinted orb.
    hide_part(dress(cp, "energy_sphere", eng::Vec3(5), {}, false), "Sphere");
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
    mesh(zone, eng::MeshShape::Cylinder, {14, 6, 14},
         look(tags[i], c, {c.r * 0.6f, c.g * 0.6f, c.b * 0.6f, 1}));
    auto& beacon = child_mesh(zone, "Beacon", eng::MeshShape::Cylinder, {1.2f, 30, 1.2f}, {0, 15, 0},
                              look("beacon", {c.r, c.g, c.b, 0.5f}, {c.r, c.g, c.b, 1}));
    (void)beacon;
    auto& icon = child_mesh(zone, "Icon", eng::MeshShape::Box, {2.5f, 2.5f, 2.5f}, {0, 6, 0},
                            look("icon", {c.r, c.g, c.b, 1}, {c.r, c.g, c.b, 1}));
    icon.add<RotateMe>().ySpeed = 1;
    icon.add<eng::Animator>().default_state = "Pulse";
    // A start gate at the zone's mouth, on the ground (the zone floats 3 m up).
    if (auto* gate = dress(zone, "checkpoint_gate", eng::Vec3(1), {}, false))
      gate->transform().set_local_position({0, -3, 0});
  }
  auto& pickups = scene.create("Pickups");
  // A spinning box with a spherical trigger, tagged for the vehicle's trigger handler; spin in
  // degrees per 60 Hz frame (1.5 is 90 degrees a second). Pickups and markers turn 60 to 120
  // degrees a second: at a multiple of 90 degrees a frame a box shows the same face every
  // frame and looks still.
  auto pickup = [&](const std::string& tag, std::size_t i, const Placement& at, float size, float lift,
                    float radius, const eng::Material& m, float spin) -> eng::Object& {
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
  for (std::size_t i = 0; i < map.gifts.size(); ++i) {
    auto& gift = pickup("Gift", i, map.gifts[i], 1.2f, 1.3f, 1.6f,
                        look("gift", {1, 0.82f, 0.15f, 1}, {0.5f, 0.35f, 0, 1}), 1.5f);
    dress(gift, "gift", eng::Vec3(1.2f), {{"paper", {1, 0.82f, 0.15f, 1}}});
  }
  for (std::size_t i = 0; i < map.rewards.size(); ++i) {
    auto& reward = pickup("RewardObj", i, map.rewards[i], 1.8f, 1.5f, 1.8f,
                          look("reward", {0.2f, 0.85f, 0.35f, 1}, {0.05f, 0.4f, 0.1f, 1}), 1.2f);
    auto& ribbon = child_mesh(reward, "Ribbon", eng::MeshShape::Box, {1.9f, 0.35f, 1.9f}, {0, 0.3f, 0},
                              look("ribbon", {1, 0.85f, 0.2f, 1}, {0.4f, 0.3f, 0, 1}));
    if (dress(reward, "gift", eng::Vec3(1.8f),
              {{"paper", {0.2f, 0.85f, 0.35f, 1}}, {"ribbon", {1, 0.85f, 0.2f, 1}}}))
      ribbon.get<eng::MeshRenderer>()->set_enabled(false);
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
  gcObject.add<GhostRun>();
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

  // Only seen, never read by play: left out of the state hash, so a run that shows nothing
  // may skip the camera's wall check.
  auto& camera = scene.create("MainCamera");
  camera.set_tag(std::string(eng::kUnrecordedTag));
  auto& cam = camera.add<eng::Camera>();
  cam.far_clip = 650;
  auto& follow = camera.add<eng::FollowCamera>();
  apply_camera_settings(follow);
  add_scene_fx(scene);
  add_music(scene, "music_drive");
  gcObject.add<MissionFxCues>().controller = gc;

  // The probe starts on the vehicle the controller will pick; PlayerLink keeps it there.
  const std::int32_t selected = scene.game().store().get(keys::SelectedCar);
  const auto& firstCar = gc.AllCars[selected >= 0 && selected < static_cast<std::int32_t>(gc.AllCars.size())
                                        ? static_cast<std::size_t>(selected)
                                        : 0];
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
