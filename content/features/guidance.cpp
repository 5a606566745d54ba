#include "content/features/guidance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>

#include "content/features/control_prompts.h"
#include "content/ui_kit/ui_kit.h"
#include "engine/core/game.h"
#include "engine/core/presentation.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/user_settings.h"
#include "engine/replay/state_hash.h"
#include "engine/ui/gui.h"
#include "engine/vehicle/vehicle.h"
#include "game/Checkpint_Manager.h"
#include "game/GameController.h"

namespace content {
namespace {

constexpr float kSegmentMetres = 10;     // road pieces drawn on the maps
constexpr float kMiniRadiusPx = 95;      // the minimap disc
constexpr float kMiniMetres = 160;       // world metres from the car to the disc's edge
const eng::Vec2 kMiniCentre{1150, 370};  // right side, between the drift panel and DRIFT
constexpr float kBigHalfPx = 320;
constexpr float kMarkerMargin = 70;  // zone markers stay this far inside the edge
constexpr float kMarkerW = 120, kMarkerH = 84;
constexpr float kMarkerLowest = 160;
constexpr float kZoneAnchorY = 8;   // metres: where a zone marker points, over the zone's middle
constexpr float kZoneHalfSize = 8;  // metres: the zone's trigger reaches this far from its middle
const eng::Color kMapBack{0.05f, 0.06f, 0.09f, 0.72f};
const eng::Color kMapRoad{0.78f, 0.8f, 0.86f, 0.9f};
const eng::Color kCourse{1, 0.83f, 0.2f, 0.95f};

eng::Vec2 planar(eng::Vec3 v) { return {v.x, v.z}; }

float yaw_of(eng::Vec3 forward) { return glm::degrees(std::atan2(forward.x, forward.z)); }

eng::Vec2 heading(float yawDeg) {
  const float r = glm::radians(yawDeg);
  return {std::sin(r), std::cos(r)};
}

// Places a pooled image as a bar from a to b, thick reference pixels across.
void bar(eng::Image& img, eng::Vec2 a, eng::Vec2 b, float thick) {
  auto* rt = img.object().get<eng::RectTransform>();
  const eng::Vec2 d = b - a;
  rt->anchored_position = (a + b) * 0.5f;
  rt->size = {std::max(glm::length(d), 1.f), thick};
  img.transform().set_local_euler({0, 0, glm::degrees(std::atan2(d.y, d.x))});
}

void place(eng::Image& img, eng::Vec2 at, float turnDeg = 0) {
  img.object().get<eng::RectTransform>()->anchored_position = at;
  img.transform().set_local_euler({0, 0, turnDeg});
}

void show(const eng::Ref<eng::Image>& img, bool on) {
  if (img && img->object().active_self() != on) img->object().set_active(on);
}
void show(const eng::Ref<eng::Object>& o, bool on) {
  if (o && o->active_self() != on) o->set_active(on);
}

eng::Image& pooled(eng::Object& parent, const std::string& name, eng::Color color, const std::string& sprite,
                   eng::Vec2 size) {
  auto& img = ui::image(parent, name, {0, 0, size.x, size.y}, color, sprite);
  img.raycast_target = false;
  img.object().set_active(false);
  return img;
}

}  // namespace

eng::Vec2 MapView::to_screen(eng::Vec2 world) const {
  const eng::Vec2 d = world - centre;
  const eng::Vec2 right{up.y, -up.x};
  return screen + eng::Vec2(glm::dot(d, right), glm::dot(d, up)) * pixels_per_metre;
}

bool MapView::contains(eng::Vec2 p, float margin) const {
  const eng::Vec2 d = p - screen;
  const float lim = half_size - margin;
  if (round) return glm::dot(d, d) <= lim * lim;
  return std::abs(d.x) <= lim && std::abs(d.y) <= lim;
}

eng::Vec2 MapView::clamp(eng::Vec2 p, float margin) const {
  if (contains(p, margin)) return p;
  const eng::Vec2 d = p - screen;
  const float lim = half_size - margin;
  if (round) return screen + glm::normalize(d) * lim;
  return screen + glm::clamp(d, eng::Vec2(-lim), eng::Vec2(lim));
}

bool MapView::clip(eng::Vec2& a, eng::Vec2& b) const {
  const eng::Vec2 d = b - a;
  float t0 = 0, t1 = 1;
  if (round) {
    // |a - screen + t d| = half_size: the two roots bound the inside part.
    const eng::Vec2 m = a - screen;
    const float qa = glm::dot(d, d), qb = 2 * glm::dot(m, d), qc = glm::dot(m, m) - half_size * half_size;
    if (qa < 1e-6f) return qc <= 0;
    const float disc = qb * qb - 4 * qa * qc;
    if (disc <= 0) return false;
    const float r = std::sqrt(disc);
    t0 = std::max(t0, (-qb - r) / (2 * qa));
    t1 = std::min(t1, (-qb + r) / (2 * qa));
  } else {
    // Liang-Barsky against the square.
    const float p[4] = {-d.x, d.x, -d.y, d.y};
    const float q[4] = {a.x - (screen.x - half_size), (screen.x + half_size) - a.x,
                        a.y - (screen.y - half_size), (screen.y + half_size) - a.y};
    for (int i = 0; i < 4; ++i) {
      if (std::abs(p[i]) < 1e-6f) {
        if (q[i] < 0) return false;
        continue;
      }
      const float t = q[i] / p[i];
      if (p[i] < 0)
        t0 = std::max(t0, t);
      else
        t1 = std::min(t1, t);
    }
  }
  if (t0 >= t1) return false;
  const eng::Vec2 start = a;
  a = start + d * t0;
  b = start + d * t1;
  return true;
}

ScreenSpot screen_spot(const CameraPose& camera, eng::Vec3 world, float margin) {
  // The world is left-handed (facing +Z, +X is right): GL's right-handed look-at is
  // mirrored in x, as the renderer does.
  const eng::Mat4 view = glm::scale(eng::Mat4(1), eng::Vec3(-1, 1, 1)) *
                         glm::lookAt(camera.position, camera.position + camera.forward, camera.up);
  const eng::Mat4 proj = glm::perspective(glm::radians(camera.fov_deg), camera.aspect, 0.3f, 5000.f);
  const glm::vec4 clip = proj * view * glm::vec4(world, 1);
  const eng::Vec2 half = camera.canvas / 2.f;
  ScreenSpot s;
  if (clip.w > 1e-3f) {
    const eng::Vec2 ndc{clip.x / clip.w, clip.y / clip.w};
    s.at = half + ndc * half;
    if (std::abs(ndc.x) <= 1 && std::abs(ndc.y) <= 1) return s;
  }
  // Off screen: from the middle towards the point (behind the camera the projection flips,
  // so the direction is taken from the camera's own axes instead).
  const eng::Vec3 to = world - camera.position;
  const eng::Vec3 right = glm::normalize(glm::cross(camera.up, camera.forward));
  eng::Vec2 dir{glm::dot(to, right), glm::dot(to, camera.up)};
  if (clip.w > 1e-3f) dir = s.at - half;
  if (glm::length(dir) < 1e-4f) dir = {0, -1};
  dir = glm::normalize(dir);
  // Scale the direction until it meets the rectangle margin pixels inside the edge.
  const eng::Vec2 lim = half - eng::Vec2(margin);
  const float t = std::min(std::abs(dir.x) > 1e-5f ? lim.x / std::abs(dir.x) : 1e9f,
                           std::abs(dir.y) > 1e-5f ? lim.y / std::abs(dir.y) : 1e9f);
  s.at = half + dir * t;
  s.on_screen = false;
  s.edge_angle_deg = glm::degrees(std::atan2(dir.y, dir.x));
  return s;
}

std::string distance_text(float metres) {
  char buf[32];
  if (metres < 1000)
    std::snprintf(buf, sizeof buf, "%d m", static_cast<int>(std::lround(std::max(metres, 0.f))));
  else
    std::snprintf(buf, sizeof buf, "%.1f km", static_cast<double>(metres) / 1000.0);
  return buf;
}

std::array<ZoneLook, 3> zone_looks(bool colourBlindSafe) {
  // Shapes: a triangle for fire, a square for power, a disc for the spheres. The safe
  // colours are from the Okabe-Ito set: vermilion, blue and yellow stay apart under
  // protanopia, deuteranopia and tritanopia alike.
  if (colourBlindSafe)
    return {{{"FIRE", {0.84f, 0.37f, 0.0f, 1}, "warning"},
             {"POWER", {0.0f, 0.45f, 0.70f, 1}, "rounded"},
             {"SPHERE", {0.94f, 0.89f, 0.26f, 1}, "circle"}}};
  return {{{"FIRE", {1, 0.42f, 0.15f, 1}, "warning"},
           {"POWER", {0.25f, 0.78f, 1, 1}, "rounded"},
           {"SPHERE", {0.75f, 0.45f, 1, 1}, "circle"}}};
}

std::optional<eng::Vec3> Guidance::next_checkpoint() const {
  const auto left = remaining_checkpoints();
  if (left.empty()) return std::nullopt;
  return left.front();
}

std::vector<eng::Vec3> Guidance::remaining_checkpoints() const {
  if (!controller || !controller->isRunning) return {};
  return remainingOf(activeCourse());
}

std::vector<eng::Vec3> Guidance::remainingOf(const Checkpint_Manager* cm) const {
  std::vector<eng::Vec3> out;
  if (!controller || !controller->isRunning || !cm || cm->complete()) return out;
  for (std::size_t i = static_cast<std::size_t>(std::max(cm->due_checkpoint(), 0)); i < cm->Checkpoint.size();
       ++i)
    if (cm->Checkpoint[i]) out.push_back(cm->Checkpoint[i]->transform().position());
  return out;
}

const Checkpint_Manager* Guidance::activeCourse() const {
  // The controller's 27 levels rather than a walk over the whole scene, every frame.
  if (!controller) return nullptr;
  for (const auto* levels :
       {&controller->AllFireLevels, &controller->AllPowerLevels, &controller->AllSphereLevels})
    for (const auto& level : *levels)
      if (level && level->active_in_hierarchy())
        if (const auto* cm = level->get<Checkpint_Manager>(); cm && cm->is_active_and_enabled()) return cm;
  return nullptr;
}

std::optional<CameraPose> Guidance::cameraPose() const {
  if (!camera_) camera_ = scene().find_first<eng::FollowCamera>();
  const eng::FollowCamera* follow = camera_.get();
  if (!follow) return std::nullopt;
  const eng::Transform& t = follow->transform();
  CameraPose p;
  p.position = t.position();
  p.forward = t.forward();
  p.up = t.up();
  if (const auto* cam = follow->object().get<eng::Camera>()) p.fov_deg = cam->fov_deg;
  const eng::Gui& gui = game().gui();
  p.aspect = gui.screen_height() > 0
                 ? static_cast<float>(gui.screen_width()) / static_cast<float>(gui.screen_height())
                 : 16.f / 9.f;
  const eng::CanvasSpace canvas = eng::canvas_space(game());
  p.canvas = {canvas.width, canvas.height};
  return p;
}

void Guidance::layout(Pool& pool, const MapView& view, eng::Vec2 car, float carYawDeg, bool zonesShown,
                      const std::vector<eng::Vec3>& left) {
  // Every piece is cut at the view's edge, so none pokes past the rim. A segment whose
  // middle is further from the view's middle than the view's reach plus half its length
  // cannot reach into it; a metre more keeps the cut exactly where the exact test puts it.
  const float reach = view.half_size * (view.round ? 1.f : std::sqrt(2.f)) / view.pixels_per_metre + 1;
  const std::size_t n = std::min(pool.roads.size(), roadSegments.size());
  if (segMid_.size() != roadSegments.size()) {
    segMid_.clear();
    segHalf_.clear();
    for (const auto& seg : roadSegments) {
      segMid_.push_back((seg[0] + seg[1]) * 0.5f);
      segHalf_.push_back(glm::length(seg[1] - seg[0]) * 0.5f);
    }
  }
  pool.roadShown.resize(n, 1);  // unknown at first: the first pass hides what is out
  for (std::size_t i = 0; i < n; ++i) {
    const eng::Vec2 d = segMid_[i] - view.centre;
    const float r = reach + segHalf_[i];
    bool in = false;
    eng::Vec2 a, b;
    if (glm::dot(d, d) <= r * r) {
      a = view.to_screen(roadSegments[i][0]);
      b = view.to_screen(roadSegments[i][1]);
      in = view.clip(a, b);
    }
    if (!in && !pool.roadShown[i]) continue;
    eng::Image* img = pool.roads[i].get();
    if (!img) continue;
    show(pool.roads[i], in);
    pool.roadShown[i] = in;
    if (in) bar(*img, a, b, std::max(roadWidths[i] * view.pixels_per_metre, 3.f));
  }
  for (std::size_t z = 0; z < 3; ++z) {
    show(pool.zones[z], zonesShown);
    if (zonesShown && pool.zones[z]) place(*pool.zones[z], view.clamp(view.to_screen(zones[z]), 10));
  }
  // The course: the car to the due checkpoint, then on through the rest.
  std::vector<eng::Vec2> line;
  if (!left.empty()) line.push_back(car);
  for (const eng::Vec3& c : left) line.push_back(planar(c));
  for (std::size_t i = 0; i < pool.course.size(); ++i) {
    eng::Vec2 a, b;
    bool on = i + 1 < line.size();
    if (on) {
      a = view.to_screen(line[i]);
      b = view.to_screen(line[i + 1]);
      on = view.clip(a, b);
    }
    show(pool.course[i], on);
    if (on) bar(*pool.course[i], a, b, 3);
  }
  show(pool.checkpoint, !left.empty());
  if (!left.empty() && pool.checkpoint) {
    place(*pool.checkpoint, view.clamp(view.to_screen(planar(left.front())), 10));
  }
  show(pool.car, true);
  if (pool.car) {
    // The arrow sprite points right; a heading-up view shows the car pointing up.
    const eng::Vec2 fwd = heading(carYawDeg);
    const eng::Vec2 right{view.up.y, -view.up.x};
    place(*pool.car, view.to_screen(car),
          glm::degrees(std::atan2(glm::dot(fwd, view.up), glm::dot(fwd, right))));
  }
}

float Guidance::belowPanels(eng::Vec2 at) const {
  // Panels hang from the top of the screen: a marker that would cover one sits just under
  // it (and under any panel it then meets), never higher.
  for (int pass = 0; pass < 3; ++pass) {
    bool moved = false;
    for (const auto& ref : keepClear) {
      const eng::Object* o = ref.get();
      const auto* rt = o ? o->get<eng::RectTransform>() : nullptr;
      if (!rt || !o->active_in_hierarchy()) continue;
      const auto r = rt->canvas_rect();
      const bool covers = at.x + kMarkerW / 2 > r.x && at.x - kMarkerW / 2 < r.x + r.w &&
                          at.y + kMarkerH / 2 > r.y && at.y - kMarkerH / 2 < r.y + r.h;
      if (covers) {
        at.y = std::max(r.y - kMarkerH / 2 - 2, kMarkerLowest);
        moved = true;
      }
    }
    if (!moved) break;
  }
  return at.y;
}

namespace {

bool markerCovers(eng::Vec2 at, const eng::RectTransform::Rect& r) {
  return at.x + kMarkerW / 2 > r.x && at.x - kMarkerW / 2 < r.x + r.w && at.y + kMarkerH / 2 > r.y &&
         at.y - kMarkerH / 2 < r.y + r.h;
}

}  // namespace

eng::Vec2 Guidance::settleMarker(eng::Vec2 at) const {
  // Each move may lead onto another control: a few passes, until none moves it.
  for (int pass = 0; pass < 4; ++pass) {
    const eng::Vec2 was = at;
    for (const auto& ref : keepAbove) {
      const eng::Object* o = ref.get();
      const auto* rt = o ? o->get<eng::RectTransform>() : nullptr;
      if (!rt || !o->active_in_hierarchy()) continue;
      const auto r = rt->canvas_rect();
      if (markerCovers(at, r)) at.y = r.y + r.h + kMarkerH / 2 + 2;
    }
    // Never over the minimap: a marker that would cover it moves past its left side.
    if (const eng::Object* m = minimap.get(); m && m->active_in_hierarchy())
      if (const auto* rt = m->get<eng::RectTransform>()) {
        const auto r = rt->canvas_rect();
        if (markerCovers(at, r)) at.x = r.x - kMarkerW / 2 - 2;
      }
    at.y = belowPanels(at);
    if (at == was) break;
  }
  return at;
}

eng::Vec2 Guidance::minimapCentre() const {
  // The disc holds on to the right edge: on a wider window it moves out with it.
  if (minimap)
    if (const auto* r = minimap->get<eng::RectTransform>()) {
      const auto cr = r->canvas_rect();
      return {cr.x + cr.w / 2, cr.y + cr.h / 2};
    }
  return kMiniCentre;
}

bool Guidance::hiddenFromCamera(const CameraPose& cam, eng::Vec3 anchor, float zoneReach) const {
  const auto* world = scene().find_system<eng::PhysicsWorld>();
  if (!world) return false;
  const eng::Vec3 to = anchor - cam.position;
  const float reach = glm::length(to) - zoneReach;
  if (reach <= 0) return false;
  // Drawn frames only, and picture_only: the ray changes nothing the simulation sees.
  eng::RaycastFilter filter{.hit_triggers = false, .picture_only = true};
  if (const eng::Object* car = controller ? controller->PlayerVehicle() : nullptr)
    if (const auto* vehicle = car->get<eng::Vehicle>()) filter.ignore = vehicle->body();
  const auto hit = world->raycast(cam.position, to / glm::length(to), reach, filter);
  // Cars come and go in front of the camera; only the map's own standing parts hide a zone.
  return hit && hit->collider && !hit->collider->attached_body();
}

void Guidance::fadeMarker(std::size_t z, bool hidden) {
  float& alpha = markerAlpha_[z];
  const float want = hidden ? kHiddenZoneAlpha : 1.f;
  const float step = kZoneFadePerSecond * game().clock().unscaled_delta();
  alpha = want > alpha ? std::min(want, alpha + step) : std::max(want, alpha - step);
  if (!zoneMarkers[z]) return;
  if (eng::Object* icon = zoneMarkers[z]->transform().find_child("Icon"))
    if (auto* img = icon->get<eng::Image>()) img->color.a = alpha;
  if (eng::Text* text = zoneMarkerTexts[z].get()) {
    eng::Color c = text->color();
    if (c.a != alpha) {
      c.a = alpha;
      text->set_color(c);
    }
  }
}

void Guidance::layoutMarkers(const std::optional<CameraPose>& cam, eng::Vec3 car, bool zonesShown,
                             const std::optional<eng::Vec3>& next) {
  std::array<eng::Vec2, 3> placed{};
  for (std::size_t z = 0; z < 3; ++z) {
    const bool on = zonesShown && cam && !bigOpen_;
    show(zoneMarkers[z], on);
    if (!on || !zoneMarkers[z]) continue;
    const eng::Vec3 zone{zones[z].x, kZoneAnchorY, zones[z].y};
    ScreenSpot s = screen_spot(*cam, zone, kMarkerMargin);
    // A marker on the edge points the way to a zone out of view; one over the zone itself
    // fades while the map stands between it and the camera.
    fadeMarker(z, s.on_screen && hiddenFromCamera(*cam, zone, kZoneHalfSize));
    // Above the speedometer and the drive buttons along the bottom.
    s.at.y = std::max(s.at.y, kMarkerLowest);
    s.at = settleMarker(s.at);
    // Two zones in the same direction: the later marker steps towards the screen's middle
    // so both names stay readable.
    const auto clear = [&](eng::Vec2 p) {
      for (std::size_t k = 0; k < z; ++k)
        if (std::abs(p.x - placed[k].x) < kMarkerW && std::abs(p.y - placed[k].y) < kMarkerH) return false;
      return true;
    };
    // The nearest free place along the edge: one marker height at a time, either way.
    const eng::Vec2 wanted = s.at;
    for (int k = 1; k < 8 && !clear(s.at); ++k) {
      const float dy = kMarkerH * static_cast<float>((k + 1) / 2) * (k % 2 ? 1.f : -1.f);
      s.at =
          settleMarker({wanted.x, std::clamp(wanted.y + dy, kMarkerLowest, cam->canvas.y - kMarkerMargin)});
    }
    placed[z] = s.at;
    zoneMarkers[z]->get<eng::RectTransform>()->anchored_position = s.at;
    if (zoneMarkerTexts[z])
      zoneMarkerTexts[z]->set_text(zone_looks(colourBlindSafe)[z].name + "\n" +
                                   distance_text(glm::length(planar(zone) - planar(car))));
  }
  const bool on = next && cam && !bigOpen_;
  show(arrow, on);
  if (!on || !arrow) return;
  // Over the car, turned so that up on the screen is straight ahead of the camera.
  // Just above the roof: the camera looks at about a metre over the car's middle.
  const ScreenSpot over = screen_spot(*cam, car + eng::Vec3(0, 1.2f, 0), 60);
  arrow->get<eng::RectTransform>()->anchored_position = over.at + eng::Vec2(0, 75);
  const eng::Vec2 to = planar(*next) - planar(car);
  const float bearing = yaw_of({to.x, 0, to.y}) - yaw_of(cam->forward);
  if (eng::Object* pointer = arrow->transform().find_child("ArrowPointer"))
    pointer->transform().set_local_euler({0, 0, 90 - bearing});
  if (arrowText) arrowText->set_text(distance_text(glm::length(to)));
}

void Guidance::update() {
  if (!controller) return;
  const eng::Object* carObj = controller->PlayerVehicle();
  const bool driving = carObj && carObj->active_in_hierarchy() && controller->AllControls &&
                       controller->AllControls->active_in_hierarchy();
  const Checkpint_Manager* course = activeCourse();
  const bool inMission = controller->isRunning || course != nullptr;
  if (game().input().action_down(eng::Action::BigMap) && driving && !inMission) bigOpen_ = !bigOpen_;
  if (!driving || inMission) bigOpen_ = false;
  // The maps and markers are only seen: a run that shows nothing lays none of them out (the
  // canvas is left out of the state hash).
  if (!eng::frames_shown(game())) return;
  lay_out();
}

void Guidance::lay_out() {
  if (!controller) return;
  const eng::Object* carObj = controller->PlayerVehicle();
  const bool driving = carObj && carObj->active_in_hierarchy() && controller->AllControls &&
                       controller->AllControls->active_in_hierarchy();
  const Checkpint_Manager* course = activeCourse();
  if (!lookApplied_ || lookCB_ != colourBlindSafe) {
    const auto looks = zone_looks(colourBlindSafe);
    for (Pool* p : {&mini_, &big_})
      for (std::size_t z = 0; z < 3; ++z)
        if (p->zones[z]) p->zones[z]->color = looks[z].color;
    for (std::size_t z = 0; z < 3; ++z)
      if (zoneMarkers[z])
        if (auto* img = zoneMarkers[z]->transform().find_child("Icon"))
          img->get<eng::Image>()->color = looks[z].color;
    lookApplied_ = true;
    lookCB_ = colourBlindSafe;
  }
  show(minimap, driving && !bigOpen_ && minimapShown);
  show(mini_.root, driving && !bigOpen_ && minimapShown);
  show(bigMap, driving && bigOpen_);
  show(big_.root, driving && bigOpen_);
  const auto cam = cameraPose();
  if (!driving) {
    layoutMarkers(std::nullopt, {}, false, std::nullopt);
    return;
  }
  const std::vector<eng::Vec3> left = remainingOf(course);
  const std::optional<eng::Vec3> next = left.empty() ? std::nullopt : std::optional(left.front());
  const eng::Vec3 carPos = carObj->transform().position();
  const float yaw = yaw_of(carObj->transform().forward());
  const bool zonesShown = controller->MissionObject && controller->MissionObject->active_in_hierarchy();
  if (bigOpen_) {
    MapView v{.centre = {0, 0},
              .up = {0, 1},
              .pixels_per_metre = 2 * (kBigHalfPx - 10) / std::max(mapSize, 1.f),
              .screen = cam ? cam->canvas / 2.f : eng::Vec2(640, 360),
              .half_size = kBigHalfPx,
              .round = false};
    layout(big_, v, planar(carPos), yaw, zonesShown, left);
  } else {
    // Heading-up: the camera's heading, so the minimap turns the way the screen does.
    const float upYaw = cam ? yaw_of(cam->forward) : yaw;
    MapView v{.centre = planar(carPos),
              .up = heading(upYaw),
              .pixels_per_metre = kMiniRadiusPx / kMiniMetres,
              .screen = minimapCentre(),
              .half_size = kMiniRadiusPx,
              .round = true};
    layout(mini_, v, planar(carPos), yaw, zonesShown, left);
  }
  layoutMarkers(cam, carPos, zonesShown, next);
}

void build_guidance(eng::Scene& scene, GameController& gc, const MapData& map) {
  auto& canvas = ui::canvas(scene, "GuidanceHUD", -1);
  canvas.set_tag(std::string(eng::kUnrecordedTag));
  auto& g = canvas.add<Guidance>();
  g.controller = gc;
  g.mapSize = map.size;
  if (const auto* s = scene.game().find_service<eng::UserSettings>()) {
    g.colourBlindSafe = s->colour_blind_palette;
    g.minimapShown = s->minimap;
  }
  for (std::size_t z = 0; z < 3; ++z) g.zones[z] = planar(map.zones[z].position);
  for (const Road& road : map.roads) {
    const auto& pts = road.points();
    if (pts.size() < 2) continue;
    const std::size_t step = std::max<std::size_t>(1, static_cast<std::size_t>(kSegmentMetres / 2));
    std::size_t last = 0;
    for (std::size_t i = step; i < pts.size() + step - 1; i += step) {
      const std::size_t k = std::min(i, pts.size() - 1);
      g.roadSegments.push_back({pts[last], pts[k]});
      g.roadWidths.push_back(road.def().width);
      last = k;
      if (k == pts.size() - 1) break;
    }
    if (road.def().closed) {
      g.roadSegments.push_back({pts.back(), pts.front()});
      g.roadWidths.push_back(road.def().width);
    }
  }
  std::size_t courseBars = 1;
  for (const auto& type : map.levels)
    for (const LevelDef& lv : type) courseBars = std::max(courseBars, lv.points.size() + 1);

  const auto looks = zone_looks(false);
  auto makePool = [&](Guidance::Pool& pool, eng::Object& root, float iconPx) {
    pool.root = root;
    for (std::size_t i = 0; i < g.roadSegments.size(); ++i)
      pool.roads.emplace_back(pooled(root, "Road" + std::to_string(i), kMapRoad, "", {10, 4}));
    for (std::size_t i = 0; i < courseBars; ++i)
      pool.course.emplace_back(pooled(root, "Course" + std::to_string(i), kCourse, "", {10, 3}));
    for (std::size_t z = 0; z < 3; ++z)
      pool.zones[z] = pooled(root, "Zone" + looks[z].name, looks[z].color, looks[z].sprite, {iconPx, iconPx});
    pool.checkpoint = pooled(root, "NextCheckpoint", kCourse, "flag", {iconPx, iconPx});
    pool.car = pooled(root, "Car", eng::kWhite, "arrow_right", {iconPx, iconPx});
  };

  // A light rim under the dark disc.
  const float rim = 2 * kMiniRadiusPx + 6;
  auto& mini =
      ui::image(canvas, "Minimap", {kMiniCentre.x, kMiniCentre.y, rim, rim}, {1, 1, 1, 0.55f}, "circle");
  mini.raycast_target = false;
  ui::image(mini.object(), "MinimapDisc", {rim / 2, rim / 2, 2 * kMiniRadiusPx, 2 * kMiniRadiusPx}, kMapBack,
            "circle")
      .raycast_target = false;
  g.minimap = mini.object();
  // Pieces are laid out in canvas pixels, so each pool sits in a full-screen group shown
  // and hidden with its map.
  auto& miniRoot = ui::fill(canvas, "MinimapLayer");
  miniRoot.set_active(false);
  makePool(g.mini_, miniRoot, 16);

  auto& big = ui::image(canvas, "BigMap", {640, 360, 2 * kBigHalfPx, 2 * kBigHalfPx}, kMapBack, "rounded");
  big.raycast_target = false;
  add_control_prompt(ui::label(big.object(), "BigMapTitle", {kBigHalfPx, 2 * kBigHalfPx - 22, 400, 36},
                               "MAP  (M to close)", 24),
                     "MAP  ({big_map} to close)");
  big.object().set_active(false);
  g.bigMap = big.object();
  auto& bigRoot = ui::fill(canvas, "BigMapLayer");
  bigRoot.set_active(false);
  makePool(g.big_, bigRoot, 26);

  for (std::size_t z = 0; z < 3; ++z) {
    auto& m = ui::group(canvas, "ZoneMarker" + looks[z].name, {0, 0, 120, 80});
    auto& icon = ui::image(m, "Icon", {60, 58, 30, 30}, looks[z].color, looks[z].sprite);
    icon.raycast_target = false;
    g.zoneMarkerTexts[z] = ui::label(m, "Text", {60, 18, 140, 50}, looks[z].name, 20);
    m.set_active(false);
    g.zoneMarkers[z] = m;
  }
  for (const char* name : {"CoinsBadge", "AdBadge", "PGame", "TimerObj", "CheckObj", "DriftTotal",
                           "HealthBar", "DelayBar", "DamageIcon"})
    if (eng::Object* o = scene.find_any(name)) g.keepClear.emplace_back(*o);
  for (const char* name : {"SteerLeft", "SteerRight", "Throttle", "Brake", "Handbrake"})
    if (eng::Object* o = scene.find_any(name)) g.keepAbove.emplace_back(*o);
  auto& arrow = ui::group(canvas, "CheckpointArrow", {0, 0, 120, 110});
  auto& pointer = ui::image(arrow, "ArrowPointer", {60, 70, 56, 56}, kCourse, "arrow_right");
  pointer.raycast_target = false;
  g.arrowText = ui::label(arrow, "ArrowDistance", {60, 22, 140, 34}, "", 24, eng::kWhite);
  arrow.set_active(false);
  g.arrow = arrow;
}

}  // namespace content
