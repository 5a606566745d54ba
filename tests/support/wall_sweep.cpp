#include "tests/support/wall_sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "content/map_data.h"
#include "content/scenes.h"
#include "content/vehicles.h"
#include "engine/core/object.h"
#include "engine/core/presentation.h"
#include "engine/physics/physics.h"
#include "engine/platform/game_models.h"
#include "engine/store/store.h"
#include "engine/ui/ui_system.h"
#include "engine/vehicle/vehicle.h"
#include "game/GameController.h"
#include "keys/StoredKeys.h"

namespace test {

const char* wall_kind_name(WallKind kind) {
  switch (kind) {
    case WallKind::Boundary:
      return "boundary wall";
    case WallKind::Barrier:
      return "corner barrier";
    case WallKind::Building:
      return "building";
    case WallKind::RampBack:
      return "ramp's back";
  }
  return "?";
}

namespace {

using eng::Vec3;

constexpr double kFrame = 1.0 / 60.0;
constexpr float kRunUp = 12;            // metres from the car's nose to the face at launch
constexpr float kSettleSeconds = 0.8f;  // parked on its wheels before the launch
constexpr float kAfterHitSeconds = 1.2f;
constexpr float kFellBelow = -2;  // metres: under the ground slab
constexpr float kHitKmh = 10;     // slower touches are not counted as hits

// One face of a wall as a car meets it, at ground level.
struct Face {
  eng::Ref<eng::Object> object;  // the collider's
  Vec3 middle{0};                // of the face's foot
  Vec3 normal{0, 0, 1};          // horizontal, away from the wall
  Vec3 along{1, 0, 0};           // horizontal, along the face
  float half_width = 1;          // half the face's length
  float thickness = 1;           // of the wall behind the face
};

// The collision enters of the car it rides, as its other components get them.
class HitRecorder : public eng::Component {
 public:
  std::vector<eng::Collision> hits;
  void on_collision_enter(const eng::Collision& collision) override { hits.push_back(collision); }
};

Vec3 flat(Vec3 v) { return glm::normalize(Vec3(v.x, 0, v.z)); }

// The faces of a box collider, the one looking onto the nearest road (where a car comes
// from) first.
std::vector<Face> box_faces(eng::Object& o, const eng::Collider& c, const std::vector<content::Road>& roads) {
  const eng::Transform& t = o.transform();
  const Vec3 half = c.size * t.lossy_scale() * 0.5f;
  const Vec3 centre = t.transform_point(c.center);
  const Vec3 ex = flat(t.rotation() * Vec3(1, 0, 0)), ez = flat(t.rotation() * Vec3(0, 0, 1));
  struct Side {
    Vec3 normal, along;
    float depth, width;
  } sides[4] = {{ex, ez, half.x, half.z},
                {-ex, ez, half.x, half.z},
                {ez, ex, half.z, half.x},
                {-ez, ex, half.z, half.x}};
  std::vector<std::pair<float, Face>> ranked;
  for (const Side& s : sides) {
    Vec3 foot = centre + s.normal * s.depth;
    foot.y = 0;
    const Vec3 out = foot + s.normal * 12.f;
    ranked.push_back({content::distance_to_roads(roads, {out.x, out.z}),
                      Face{o, foot, s.normal, s.along, s.width, 2 * s.depth}});
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<Face> out;
  for (auto& [d, f] : ranked) out.push_back(f);
  return out;
}

// A ramp's back: the vertical face at the top of its slope, at local +z.
Face ramp_back(eng::Object& o, const eng::Collider& c) {
  Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (Vec3 v : c.mesh->vertices) lo = glm::min(lo, v), hi = glm::max(hi, v);
  const eng::Transform& t = o.transform();
  const Vec3 n = flat(t.rotation() * Vec3(0, 0, 1));
  Vec3 foot = t.transform_point({(lo.x + hi.x) / 2, 0, hi.z});
  foot.y = 0;
  return Face{o, foot, n, flat(t.rotation() * Vec3(1, 0, 0)), (hi.x - lo.x) / 2, hi.z - lo.z};
}

}  // namespace

struct WallSweep::Impl {
  eng::MemoryStore store;
  std::unique_ptr<eng::GameWithModels> game;
  std::vector<content::VehicleData> fleet;
  std::vector<eng::Ref<eng::Object>> cars;
  std::vector<Face> walls[4];
  std::vector<std::string> unswept;
  int current = -1;

  std::vector<Face>& of(WallKind kind) { return walls[static_cast<int>(kind)]; }
  void step(int frames) {
    for (int i = 0; i < frames; ++i) game->frame(eng::to_nanos(kFrame));
  }
  eng::Object& select(int vehicle);
  bool clear_run(const Face& face, Vec3 from, Vec3 to) const;
  // Where the car starts and which way it goes for a shot at face, when its run-up is clear:
  // the approach turned off the normal one way, else the other.
  std::optional<std::pair<Vec3, Vec3>> approach(const Face& face, float angle_deg, float offset,
                                                float half_length) const;
  void add(WallKind kind, std::vector<Face> candidates);
};

std::optional<std::pair<Vec3, Vec3>> WallSweep::Impl::approach(const Face& face, float angle_deg,
                                                               float offset, float half_length) const {
  const Vec3 aim = face.middle + face.along * std::clamp(offset, -face.half_width, face.half_width);
  for (float sign : {1.f, -1.f}) {
    const float a = glm::radians(angle_deg * sign);
    const Vec3 dir = -face.normal * std::cos(a) + face.along * std::sin(a);
    const Vec3 start = aim - dir * (kRunUp / std::max(std::cos(a), 0.2f) + half_length);
    if (clear_run(face, start, aim)) return std::pair{start, dir};
    if (angle_deg == 0) break;
  }
  return std::nullopt;
}

// The first face a car can reach head-on; a wall with none (a building boxed in by others)
// cannot be driven into at speed.
void WallSweep::Impl::add(WallKind kind, std::vector<Face> candidates) {
  for (const Face& f : candidates)
    if (approach(f, 0, 0, 3)) {
      of(kind).push_back(f);
      return;
    }
}

WallSweep::WallSweep() : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.game = std::make_unique<eng::GameWithModels>(m.store, eng::GameDef{.seed = 1});
  m.game->set_service(std::make_unique<eng::UiMeshes>()).build = false;
  m.game->set_service(std::make_unique<eng::Presentation>()).shown = false;
  content::add_scenes(*m.game);
  m.game->load_scene_now(m.game->scene_index(content::kGameplayScene));
  m.fleet = content::load_vehicles();
  const content::MapData map = content::load_map_data();
  eng::Scene& scene = m.game->scene();
  auto* gc = scene.find_first<GameController>();
  if (!gc) throw std::runtime_error("wall sweep: the gameplay scene has no GameController");
  m.cars = gc->AllCars;
  for (auto& car : m.cars) car->add<HitRecorder>();
  m.step(1);
  // Only the map and the car take part: no mission, ad break or pause starts under the
  // sweep (the controller's own car placing is done with its first frame).
  gc->object().set_active(false);
  for (eng::Collider* c : scene.find_all<eng::Collider>()) {
    eng::Object& o = c->object();
    if (c->is_trigger || c->attached_body()) continue;
    const std::string& name = o.name();
    if (name.rfind("Boundary", 0) == 0)
      m.add(WallKind::Boundary, box_faces(o, *c, map.roads));
    else if (name == "Barrier")
      m.add(WallKind::Barrier, box_faces(o, *c, map.roads));
    else if (name == "Building")
      m.add(WallKind::Building, box_faces(o, *c, map.roads));
    else if (name == "Ramp" && c->mesh)
      m.add(WallKind::RampBack, {ramp_back(o, *c)});
    else if (o.tag() != "Ground" && o.tag() != "Road")
      m.unswept.push_back(name);
  }
  for (WallKind k : kWallKinds)
    if (m.of(k).empty())
      throw std::runtime_error(std::string("wall sweep: the map has no ") + wall_kind_name(k));
}

WallSweep::~WallSweep() = default;

int WallSweep::vehicle_count() const { return static_cast<int>(impl_->cars.size()); }

std::string WallSweep::vehicle_name(int vehicle) const {
  return impl_->fleet.at(static_cast<std::size_t>(vehicle)).name;
}

float WallSweep::top_speed_kmh(int vehicle) const {
  return impl_->fleet.at(static_cast<std::size_t>(vehicle)).handling.top_speed_kmh;
}

const std::vector<std::string>& WallSweep::unswept_solids() const { return impl_->unswept; }

int WallSweep::wall_count(WallKind kind) const { return static_cast<int>(impl_->of(kind).size()); }

eng::Object& WallSweep::Impl::select(int vehicle) {
  eng::Object* car = cars.at(static_cast<std::size_t>(vehicle)).get();
  if (!car) throw std::runtime_error("wall sweep: vehicle " + std::to_string(vehicle) + " is gone");
  if (current != vehicle) {
    for (auto& other : cars)
      if (other && other.get() != car) other->set_active(false);
    store.set(keys::SelectedCar, vehicle);
    car->set_active(true);
    current = vehicle;
  }
  return *car;
}

bool WallSweep::Impl::clear_run(const Face& face, Vec3 from, Vec3 to) const {
  const auto* world = game->scene().find_system<eng::PhysicsWorld>();
  // Parked on open ground: a start inside another building would see through its walls.
  const auto below = world->raycast(from + Vec3(0, 30, 0), {0, -1, 0}, 60);
  if (!below || !(below->collider->object().tag() == "Ground" || below->collider->object().tag() == "Road"))
    return false;
  // The middle of the car meets the face; nothing else stands in the lane it sweeps.
  const Vec3 dir = to - from;
  const Vec3 side = glm::normalize(glm::cross(Vec3(0, 1, 0), dir)) * 1.2f;
  for (float h : {0.45f, 0.9f})
    for (float s : {-1.f, 0.f, 1.f}) {
      const auto hit = world->raycast(from + side * s + Vec3(0, h, 0), dir, glm::length(dir) + 1.f);
      const bool on_face = hit && &hit->collider->object() == face.object.get();
      if (s == 0 ? !on_face : (hit && !on_face)) return false;
    }
  return true;
}

WallShotResult WallSweep::shoot(const WallShot& shot) {
  Impl& m = *impl_;
  const auto& faces = m.of(shot.kind);
  const int count = static_cast<int>(faces.size());
  const Face& face = faces[static_cast<std::size_t>(((shot.wall % count) + count) % count)];
  WallShotResult out;
  {
    std::ostringstream what;
    what << vehicle_name(shot.vehicle) << " at " << shot.speed_kmh << " km/h into "
         << wall_kind_name(shot.kind) << " " << shot.wall << ", " << shot.angle_deg << " deg, " << shot.offset
         << " m off its middle";
    out.what = what.str();
  }
  eng::Object& car = m.select(shot.vehicle);
  auto* body = car.get<eng::RigidBody>();
  auto* vehicle = car.get<eng::Vehicle>();
  const float half_length = m.fleet[static_cast<std::size_t>(shot.vehicle)].handling.half_extents.z;
  const auto way = m.approach(face, shot.angle_deg, shot.offset, half_length);
  if (!way) {
    out.reached = false;
    return out;
  }
  const auto [start, dir] = *way;

  m.game->clock().set_time_scale(1);
  const auto* world = m.game->scene().find_system<eng::PhysicsWorld>();
  const auto ground = world->raycast(start + Vec3(0, 30, 0), {0, -1, 0}, 60);
  const Vec3 park{start.x, (ground ? ground->point.y : 0.f) + 0.8f, start.z};
  const eng::Quat facing = eng::quat_from_euler({0, glm::degrees(std::atan2(dir.x, dir.z)), 0});
  vehicle->player_controlled = false;
  vehicle->set_controls(0, 0, false);
  body->teleport(park, facing);
  body->set_velocity(Vec3(0));
  body->set_angular_velocity(Vec3(0));
  m.step(static_cast<int>(kSettleSeconds / kFrame));

  const float speed = shot.speed_kmh / 3.6f;
  body->set_velocity(dir * speed);
  body->set_angular_velocity(Vec3(0));
  vehicle->set_controls(1, 0, false);
  auto* recorder = car.get<HitRecorder>();
  recorder->hits.clear();
  const int most = static_cast<int>((kRunUp / std::max(speed, 1.f) + 3) / kFrame);
  const int after = static_cast<int>(kAfterHitSeconds / kFrame);
  int hit_at = -1;
  float last_kmh = shot.speed_kmh;
  out.deepest = -std::numeric_limits<float>::max();
  out.reached = false;
  for (int f = 0; f < most && (hit_at < 0 || f < hit_at + after); ++f) {
    m.step(1);
    const Vec3 p = body->world_center_of_mass();
    const float past = -glm::dot(p - face.middle, face.normal);
    // Slid off the end of the face and on past it: round the wall, not through it.
    const bool facing = std::abs(glm::dot(p - face.middle, face.along)) < face.half_width;
    if (facing) out.deepest = std::max(out.deepest, past);
    if ((facing && past > face.thickness / 2) || p.y < kFellBelow) out.passed = true;
    if (hit_at < 0) {
      for (const eng::Collision& c : world->touching(*body))
        if (c.other && &c.other->object() == face.object.get()) hit_at = f;
      if (hit_at >= 0) {
        out.reached = true;
        out.contact_kmh = last_kmh;
      }
    }
    last_kmh = glm::length(body->velocity()) * 3.6f;
  }
  vehicle->set_controls(0, 0, false);
  for (const eng::Collision& c : recorder->hits) {
    if (!c.other || &c.other->object() != face.object.get()) continue;
    // Settling back against the face after the hit is a touch, not a hit.
    if (c.relative_speed * 3.6f < kHitKmh) continue;
    if (out.hits++ == 0) {
      out.hit_kmh = c.relative_speed * 3.6f;
      out.hit_normal = c.normal;
    }
  }
  // Went through between two frames without a touch on record: passed all the same.
  if (out.passed) out.reached = true;
  return out;
}

std::vector<WallShot> WallSweep::standard_shots(int vehicle, float speed_factor) const {
  std::vector<WallShot> shots;
  const float speed = top_speed_kmh(vehicle) * speed_factor;
  const float half_length = impl_->fleet.at(static_cast<std::size_t>(vehicle)).handling.half_extents.z;
  for (WallKind kind : kWallKinds) {
    // Every wall of the small kinds; a spread of the buildings.
    const int count = wall_count(kind);
    const int walls = kind == WallKind::Building ? std::min(count, 10) : count;
    for (int w = 0; w < walls; ++w)
      for (float angle : {0.f, 20.f, 40.f, 60.f})
        for (float offset : {-2.f, 0.f, 2.f}) {
          const Face& face =
              impl_->walls[static_cast<int>(kind)][static_cast<std::size_t>(w * count / walls)];
          if (!impl_->approach(face, angle, offset, half_length)) continue;
          shots.push_back({.vehicle = vehicle,
                           .kind = kind,
                           .wall = w * count / walls,
                           .angle_deg = angle,
                           .offset = offset,
                           .speed_kmh = speed});
        }
  }
  return shots;
}

}  // namespace test
