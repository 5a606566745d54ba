// The window runtime's demo: a drivable car on a ground with a road, a ramp, a trigger zone
// and a wall, a speed label, and the engine and skid sounds, so the renderer, the input and
// the mixer can be tried before the game's own scenes are.
#include <cmath>
#include <cstdio>

#include "content/car_sounds.h"
#include "content/demo_parts.h"
#include "content/map_builder.h"
#include "content/player_settings.h"
#include "content/road.h"
#include "content/scene_fx.h"
#include "content/vehicles.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/game.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/physics/physics.h"
#include "engine/replay/state_hash.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"

namespace content {
namespace {

// A HUD rectangle anchored at the bottom left of the canvas: centre and size in reference pixels.
eng::Object& hud_box(eng::Object& parent, const std::string& name, eng::Vec2 centre, eng::Vec2 size) {
  auto& o = parent.scene().create(name, &parent);
  auto& r = o.add<eng::RectTransform>();
  r.anchor_min = r.anchor_max = {0, 0};
  r.anchored_position = centre;
  r.size = size;
  return o;
}

// The label sits on the same object as its rectangle, so hud_box's centre and size place it.
eng::Text& hud_label(eng::Object& parent, const std::string& name, eng::Vec2 centre, eng::Vec2 size,
                     const std::string& text, float font_size, eng::Color color) {
  auto& t = hud_box(parent, name, centre, size).add<eng::Text>();
  t.set_text(text);
  t.set_font_size(font_size);
  t.set_color(color);
  return t;
}

}  // namespace

// Builds the fixed surroundings first, then the car, the camera and the HUD. The order matters
// from the car on: sounds, effects, the follow camera and the speed label are each handed the car
// or its vehicle, which must exist by then.
void build_demo_scene(eng::Scene& scene) {
  auto& sun = scene.create("Sun").add<eng::SceneLight>();
  sun.fog_start = 90;
  sun.fog_end = 260;

  // The slab is 1 thick and centred at -0.5, which puts its top at height 0, the level the other
  // heights here are measured from.
  auto& ground = static_box(scene, nullptr, "Ground", {0, -0.5f, 0}, {400, 1, 400}, 0,
                            {0.42f, 0.62f, 0.3f, 1}, "Ground");
  ground.get<eng::MeshRenderer>()->materials[0].texture = "grass";

  // A straight run into a long left bend.
  Road road(RoadDef{
      .name = "Demo", .control = {{0, -120}, {0, -40}, {0, 40}, {-20, 100}, {-80, 130}}, .width = 12});
  // Raised 0.02 above the ground's top, since two surfaces in the same plane would flicker when
  // drawn.
  static_mesh(scene, nullptr, "Road", road.ribbon(0.02f),
              eng::Material{.name = "asphalt", .color = {0.32f, 0.32f, 0.35f, 1}, .texture = "asphalt"},
              "Road");
  static_mesh(scene, nullptr, "Ramp", ramp_mesh({6, 1.2f, 9}),
              eng::Material{.name = "ramp", .color = {0.95f, 0.75f, 0.15f, 1}, .texture = "stripes"}, "");

  auto& zone = scene.create("Zone");
  zone.set_tag("Zone");
  // Centred at half its height of 3, the zone stands on the ground and covers z from 43 to 47,
  // across 10 of the road's 12 units of width.
  zone.transform().set_position({0, 1.5f, 45});
  auto& zone_look = zone.add<eng::MeshRenderer>();
  zone_look.size = {10, 3, 4};
  // The look and the collider carry the same size separately, so a change to one must be made to
  // the other.
  zone_look.cast_shadows = false;
  zone_look.materials = {
      eng::Material{.name = "zone", .color = {1, 0.35f, 0.1f, 0.35f}, .emissive = {0.8f, 0.25f, 0.05f, 1}}};
  auto& zone_col = zone.add<eng::Collider>();
  zone_col.size = {10, 3, 4};
  // As a trigger it detects the car without blocking it, so the zone can stand across the road.
  zone_col.is_trigger = true;
  zone.add<DemoZone>();
  auto& glow = zone.add<eng::Animator>();
  // The state is listed before it is played by that same name; keep the two strings equal.
  glow.states = {"Enable Anim"};
  glow.play("Enable Anim");

  // The wall's near face is at x = 13.5, roughly 7.5 clear of the road's edge, and it runs along z
  // from 5 to 35.
  static_box(scene, nullptr, "Wall", {14, 1.5f, 20}, {1, 3, 30}, 0, {0.85f, 0.2f, 0.15f, 1}, "Wall");

  // The first vehicle supplies the mass, the hull, the handling and the look, so the list must
  // hold at least one.
  const std::vector<VehicleData> fleet = load_vehicles();
  auto& car = scene.create("Car");
  car.set_tag("Player");
  // Starts above the road's straight run and drops onto it, with the bend ahead toward +Z.
  car.transform().set_position({0, 1.2f, -60});
  auto& body = car.add<eng::RigidBody>();
  body.mass = fleet[0].handling.mass;
  body.set_linear_drag(0.05f);
  body.interpolate = true;
  auto& hull = car.add<eng::Collider>();
  // The data holds half extents while the collider takes full sizes, hence the doubling.
  hull.size = fleet[0].handling.half_extents * 2.f;
  // Handling and assist are set together in the callback. Without a UserSettings service the
  // assist keeps the component's default.
  auto& vehicle = car.add_with<eng::Vehicle>([&](eng::Vehicle& v) {
    v.def = fleet[0].handling;
    if (const auto* settings = scene.game().find_service<eng::UserSettings>())
      v.assist = drift_assist(*settings);
  });
  build_vehicle_look(car, fleet[0]);

  add_car_sounds(vehicle);
  add_vehicle_fx(vehicle);
  add_scene_fx(scene);

  auto& cam = scene.create("Main Camera");
  cam.set_tag(std::string(eng::kUnrecordedTag));  // only seen: see the gameplay camera
  // 8 behind the car's start and 2.8 above it, so the follow camera begins close to its subject.
  cam.transform().set_position({0, 4, -68});
  cam.add<eng::Camera>();
  auto& follow = cam.add<eng::FollowCamera>();
  apply_camera_settings(follow);
  follow.set_target(&car);

  auto& hud = scene.create("HUD");
  hud.add<eng::Canvas>();
  // The panel and the speed label share one rectangle, centred at 1140, 60 and 220 by 80; move or
  // resize them together.
  auto& panel = hud_box(hud, "Speed Panel", {1140, 60}, {220, 80}).add<eng::Image>();
  panel.sprite = "rounded";
  panel.color = {0.05f, 0.07f, 0.1f, 0.7f};
  auto& speed = hud_label(hud, "Speed", {1140, 60}, {220, 80}, "0 km/h", 40, eng::kWhite);
  hud_label(hud, "Help", {640, 690}, {1000, 40}, "Arrows/WASD or a gamepad to drive, Space for the handbrake",
            22, {1, 1, 1, 0.85f});
  // Holds the link between the vehicle and the text; until it writes a speed the label shows the
  // "0 km/h" given above.
  auto& label_updater = hud.add<DemoSpeedLabel>();
  label_updater.car = vehicle;
  label_updater.label = speed;
}

}  // namespace content
