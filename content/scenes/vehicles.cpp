/*
 * Turns vehicles.toml into checked VehicleData records and builds a vehicle's visible parts from
 * one of them. load_vehicles reads the tyre sets first, because vehicles refer to them by name,
 * and takes chassis and wheel sizes from the kBodies row the entry names. build_vehicle_look uses
 * the finished record later, choosing between loaded models and plain boxes. Both looks leave a
 * component on the root that moves the wheels with the physics vehicle.
 */
#include "content/scenes/vehicles.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "content/data/data_file.h"
#include "content/data/models.h"
#include "engine/core/scene.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/physics/physics.h"

namespace content {
namespace {

// One row feeds both physics and looks: load_vehicles derives the chassis box, track and axles
// from half and wheel_radius, while the cabin, spoiler and bed fields shape the box look alone.
// Lengths are in metres, with +z towards the front.
struct BodyShape {
  const char* name;
  eng::Vec3 half;   // chassis half extents (m)
  eng::Vec3 cabin;  // cabin full size
  float cabin_z;    // cabin centre along the length
  float wheel_radius;
  bool spoiler;
  bool bed;  // open load bed behind the cabin
};

// Names are matched exactly against the "body" key in vehicles.toml, and row 0 doubles as the
// fallback in build_box_look.
constexpr std::array<BodyShape, 10> kBodies{{
    {"hatch", {0.82f, 0.38f, 1.85f}, {1.5f, 0.62f, 1.9f}, -0.25f, 0.34f, false, false},
    {"coupe", {0.90f, 0.34f, 2.15f}, {1.55f, 0.50f, 1.8f}, -0.35f, 0.36f, false, false},
    {"sedan", {0.90f, 0.38f, 2.30f}, {1.60f, 0.58f, 2.2f}, -0.15f, 0.36f, false, false},
    {"muscle", {0.95f, 0.38f, 2.30f}, {1.60f, 0.50f, 1.7f}, -0.45f, 0.40f, true, false},
    {"rally", {0.88f, 0.40f, 2.05f}, {1.55f, 0.60f, 1.9f}, -0.30f, 0.38f, true, false},
    {"pickup", {0.98f, 0.45f, 2.55f}, {1.70f, 0.70f, 1.6f}, 0.45f, 0.42f, false, true},
    {"van", {0.98f, 0.55f, 2.45f}, {1.85f, 0.95f, 3.6f}, -0.35f, 0.38f, false, false},
    {"truck", {1.10f, 0.55f, 2.90f}, {2.00f, 1.10f, 1.7f}, 1.40f, 0.50f, false, true},
    {"buggy", {0.85f, 0.30f, 1.75f}, {1.20f, 0.55f, 1.2f}, -0.20f, 0.44f, true, false},
    {"super", {0.98f, 0.30f, 2.25f}, {1.50f, 0.40f, 1.6f}, -0.30f, 0.37f, true, false},
}};

// Returns a pointer into the constant table, so it stays valid, or null for an unknown name.
// load_vehicles reports null as a data error; build_box_look substitutes the first row.
const BodyShape* find_body(const std::string& name) {
  for (const auto& b : kBodies)
    if (name == b.name) return &b;
  return nullptr;
}

// Size is the full extent, not half, and the position is the part's centre relative to the parent.
// The part gets exactly one material, which callers may then adjust as materials[0].
eng::Object& part(eng::Object& parent, const char* name, eng::MeshShape shape, eng::Vec3 size, eng::Vec3 at,
                  eng::Color color) {
  eng::Object& o = parent.scene().create(name, &parent);
  o.transform().set_local_position(at);
  auto& r = o.add<eng::MeshRenderer>();
  r.shape = shape;
  r.size = size;
  r.materials = {eng::Material{.name = name, .color = color}};
  return o;
}

// Places everything around the root's origin as the chassis centre, so the body spans -h to +h and
// its top face lies at h.y.
void build_box_look(eng::Object& root, const VehicleData& data) {
  const BodyShape* body = find_body(data.body);
  if (!body) body = &kBodies[0];
  const eng::Vec3 h = body->half;
  const eng::Color glass{0.12f, 0.16f, 0.22f, 1};
  part(root, "Body", eng::MeshShape::Box, h * 2.f, {0, 0, 0}, data.color);
  // Half the cabin's height is added so that it stands on the body: for "hatch" the centre is 0.38
  // + 0.31 = 0.69, which puts its underside at 0.38, the body's top.
  part(root, "Cabin", eng::MeshShape::Box, body->cabin, {0, h.y + body->cabin.y * 0.5f, body->cabin_z},
       glass);
  part(root, "Stripe", eng::MeshShape::Box, {0.35f, 0.02f, h.z * 2 - 0.2f}, {0, h.y + 0.01f, 0}, data.accent);
  part(root, "Bumper", eng::MeshShape::Box, {h.x * 2 + 0.04f, 0.16f, 0.2f}, {0, -h.y + 0.12f, h.z},
       data.accent);
  auto& lights = part(root, "Headlights", eng::MeshShape::Box, {h.x * 1.6f, 0.1f, 0.05f},
                      {0, 0.05f, h.z + 0.01f}, {1, 0.97f, 0.8f, 1});
  lights.get<eng::MeshRenderer>()->materials[0].emissive = {0.9f, 0.85f, 0.6f, 1};
  if (body->spoiler)
    part(root, "Spoiler", eng::MeshShape::Box, {h.x * 1.8f, 0.08f, 0.35f}, {0, h.y + 0.35f, -h.z + 0.2f},
         data.accent);
  // The bed's centre is 0.17 above the body's top but its half height is 0.175, so it sinks in by
  // 5 mm and leaves no gap.
  if (body->bed)
    part(root, "Bed", eng::MeshShape::Box, {h.x * 1.9f, 0.35f, h.z * 0.8f}, {0, h.y + 0.17f, -h.z * 0.5f},
         data.accent);

  // WheelVisuals looks for the eng::Vehicle on its own object, so it has to sit on the root; with
  // no vehicle there the wheels keep the starting pose set below.
  auto& visuals = root.add<WheelVisuals>();
  const eng::VehicleDef& d = data.handling;
  const char* names[4] = {"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"};
  // Starting places with the suspension at half its rest length, used until physics places the
  // wheels. The order must match the vehicle's wheel order, since WheelVisuals pairs the two by
  // index.
  const eng::Vec3 at[4] = {{-d.track_half_width, d.wheel_y - d.suspension_rest * 0.5f, d.axle_front},
                           {d.track_half_width, d.wheel_y - d.suspension_rest * 0.5f, d.axle_front},
                           {-d.track_half_width, d.wheel_y - d.suspension_rest * 0.5f, d.axle_rear},
                           {d.track_half_width, d.wheel_y - d.suspension_rest * 0.5f, d.axle_rear}};
  for (int i = 0; i < 4; ++i) {
    auto& w = part(root, names[i], eng::MeshShape::Cylinder, {d.wheel_radius * 2, 0.3f, d.wheel_radius * 2},
                   at[i], {0.08f, 0.08f, 0.09f, 1});
    // The same quarter turn WheelVisuals applies, so a wheel does not flip when physics first
    // places it.
    w.transform().set_local_euler({0, 0, 90});
    visuals.wheelObjects[static_cast<std::size_t>(i)] = w;
  }
}

// The radius of the shared wheel model, which is scaled to each body's wheels.
constexpr float kWheelModelRadius = 0.4f;

void build_model_look(eng::Object& root, const VehicleData& data, const eng::Model& model,
                      const eng::Model& wheel) {
  // The livery band is the accent colour on a patterned texture of its own.
  eng::Object& look =
      place_model(root, model, {{"paint", data.color}, {"accent", data.accent}, {"livery", data.accent}});
  auto& moving = root.add<VehicleLook>();
  // The body and light nodes may be absent, as VehicleLook tests each before using it; the wheel
  // nodes below are required.
  moving.body = find_descendant(look, "Body");
  moving.tailLights = find_descendant(look, "Tail Lights");
  moving.reverseLights = find_descendant(look, "Reverse Lights");
  const char* names[4] = {"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"};
  // A "hatch" wheel of radius 0.34 gives 0.34 / 0.4 = 0.85, a "pickup" wheel of 0.42 gives 1.05.
  const float scale = data.handling.wheel_radius / kWheelModelRadius;
  for (std::size_t i = 0; i < 4; ++i) {
    eng::Object* node = find_descendant(look, names[i]);
    if (!node) throw DataError(model.name + ".glb: the model has no node named \"" + names[i] + "\"");
    eng::Object& w = place_model(*node, wheel);
    w.transform().set_local_scale(eng::Vec3(scale));
    // The wheel model's rim faces +x: the left wheels are the same wheel turned round.
    if (i % 2 == 0) w.transform().set_local_euler({0, 180, 0});
    // The node is handed over, not the wheel model under it: VehicleLook overwrites the node's
    // position and rotation, while the child keeps its own scale and half turn.
    moving.wheels[i] = *node;
  }
}

// The y and x values are read with matching bounds, so a limit changed in one group probably needs
// the same change in the other.
eng::TyreParams read_tyre(const Table& t) {
  eng::TyreParams p;
  p.By = static_cast<float>(t.number_in("By", 1, 40));
  p.Cy = static_cast<float>(t.number_in("Cy", 1.05, 1.95));
  p.Dy = static_cast<float>(t.number_in("Dy", 0.2, 3));
  p.Ey = static_cast<float>(t.number_in("Ey", -3, 0.95));
  p.Bx = static_cast<float>(t.number_in("Bx", 1, 40));
  p.Cx = static_cast<float>(t.number_in("Cx", 1.05, 1.95));
  p.Dx = static_cast<float>(t.number_in("Dx", 0.2, 3));
  p.Ex = static_cast<float>(t.number_in("Ex", -3, 0.95));
  p.load_sensitivity = static_cast<float>(t.number_in("load_sensitivity", 0, 0.5));
  p.nominal_load = static_cast<float>(t.number_in("nominal_load", 500, 50000));
  t.finish();
  return p;
}

// Front and rear parameters travel as a pair: a vehicle names one set and takes both from it.
struct TyreSet {
  std::string name;
  eng::TyreParams front, rear;
};

std::vector<TyreSet> read_tyre_sets(const Table& root) {
  std::vector<TyreSet> sets;
  for (const Table& t : root.tables("tyres", 1)) {
    TyreSet s{t.string("name"), read_tyre(t.table("front")), read_tyre(t.table("rear"))};
    // load_vehicles takes the first set whose name matches, so a repeated name would leave the
    // later set unreachable.
    for (const TyreSet& other : sets)
      if (other.name == s.name) t.fail("name", "a second tyre set named '" + s.name + "'");
    t.finish();
    sets.push_back(std::move(s));
  }
  return sets;
}

// The engine, the gearbox and the differential of one vehicle.
void read_driveline(const Table& t, eng::VehicleDef& h) {
  const std::vector<eng::Vec2> curve = t.points("torque_curve", 2);
  for (std::size_t i = 0; i < curve.size(); ++i) {
    if (curve[i].x < 100 || curve[i].x > 20000 || curve[i].y < 1 || curve[i].y > 5000)
      t.fail("torque_curve", "each point is [rpm 100..20000, N m 1..5000]");
    // Points at 1000, 3000 and 2500 rpm stop at the third. Rising order also makes curve.front()
    // the lowest rpm, which the redline check relies on.
    if (i > 0 && curve[i].x <= curve[i - 1].x)
      t.fail("torque_curve", "the rpm must rise from point to point");
  }
  h.engine.torque_curve = curve;
  h.engine.redline_rpm = static_cast<float>(t.number_in("redline", 2000, 20000));
  if (h.engine.redline_rpm <= curve.front().x) t.fail("redline", "must lie above the curve's first point");
  // Keeps idle well below a low redline: at 2000 rpm idle is capped at 1000, while a default
  // already under half the redline stays as it is.
  h.engine.idle_rpm = std::min(h.engine.idle_rpm, 0.5f * h.engine.redline_rpm);
  // Drops the ratios VehicleDef starts with; otherwise the first gear read would be compared with
  // them and appended after them.
  h.gearbox.ratios.clear();
  for (double r : t.numbers("gears")) {
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
    if (!(r >= 0.3 && r <= 8)) t.fail("gears", "each ratio must be 0.3 to 8");
    if (!h.gearbox.ratios.empty() && r >= h.gearbox.ratios.back())
      t.fail("gears", "the ratios must fall from first to top");
    h.gearbox.ratios.push_back(static_cast<float>(r));
  }
  if (h.gearbox.ratios.empty() || h.gearbox.ratios.size() > 8) t.fail("gears", "needs 1 to 8 gears");
  const std::string diff = t.string("diff");
  if (diff == "open")
    h.diff.type = eng::DiffType::Open;
  else if (diff == "limited")
    h.diff.type = eng::DiffType::Limited;
  else if (diff == "locked")
    h.diff.type = eng::DiffType::Locked;
  else
    t.fail("diff", "must be \"open\", \"limited\" or \"locked\", not '" + diff + "'");
}

}  // namespace

// A vehicle's position in the file is its index: it selects the model name, and index 0 is the one
// that must be free. Reordering entries therefore changes which model each one gets.
std::vector<VehicleData> load_vehicles() {
  const DataFile file = DataFile::load(data_dir() / "vehicles.toml");
  const Table root = file.root();
  const std::vector<TyreSet> tyres = read_tyre_sets(root);
  auto entries = root.tables("vehicle", kVehicleCount);
  if (entries.size() != static_cast<std::size_t>(kVehicleCount))
    root.fail("vehicle", "needs exactly " + std::to_string(kVehicleCount) + " vehicles, found " +
                             std::to_string(entries.size()));
  std::vector<VehicleData> out;
  for (const Table& t : entries) {
    VehicleData s;
    s.name = t.string("name");
    s.price = static_cast<int>(t.integer_in("price", 0, 2'000'000'000));
    s.body = t.string("body");
    const BodyShape* body = find_body(s.body);
    // body is dereferenced further down, so this relies on fail() not returning; the tyre set
    // lookup does the same with found.
    if (!body) t.fail("body", "unknown body '" + s.body + "'");
    s.handling_class = t.string("class");
    if (std::find(std::begin(kHandlingClasses), std::end(kHandlingClasses), s.handling_class) ==
        std::end(kHandlingClasses))
      t.fail("class", "must be road, sports, drift or heavy, not '" + s.handling_class + "'");
    s.color = t.color("color");
    s.accent = t.color("accent");
    eng::VehicleDef& h = s.handling;
    h.mass = static_cast<float>(t.number_in("mass", 300, 10000));
    h.brake_force = static_cast<float>(t.number_in("brake_force", 500, 200000));
    // Reads its keys from this same table and leaves finish() to the end of this loop, after the
    // remaining keys.
    read_driveline(t, h);
    const std::string set = t.string("tyres");
    const auto found =
        std::find_if(tyres.begin(), tyres.end(), [&](const TyreSet& ts) { return ts.name == set; });
    if (found == tyres.end()) t.fail("tyres", "no tyre set named '" + set + "'");
    h.tyre_front = found->front;
    h.tyre_rear = found->rear;
    h.top_speed_kmh = static_cast<float>(t.number_in("top_speed", 40, 400));
    h.max_steer_deg = static_cast<float>(t.number_in("steer", 5, 60));
    h.grip = static_cast<float>(t.number_in("grip", 0.3, 3));
    h.half_extents = body->half;
    h.wheel_radius = body->wheel_radius;
    // For "hatch" the wheel centres lie 0.82 - 0.08 = 0.74 from the middle, with axles at 1.85 *
    // 0.66 = 1.221 and -1.85 * 0.64 = -1.184, a wheelbase of 2.405. The rear value must stay
    // negative, since VehicleLook subtracts it from the front to get that wheelbase.
    h.track_half_width = body->half.x - 0.08f;
    h.axle_front = body->half.z * 0.66f;
    h.axle_rear = -body->half.z * 0.64f;
    // out has not grown yet, so its size is this vehicle's own index, starting at 0.
    s.model = vehicle_model_name(static_cast<int>(out.size()));
    t.finish();
    out.push_back(std::move(s));
  }
  if (out[0].price != 0) entries[0].fail("price", "vehicle 0 is always owned and must be free");
  root.finish();
  return out;
}

// Falls back to boxes when the record names no model or when either the vehicle or the shared
// wheel model is not found. A model that is found but lacks a wheel node throws DataError instead.
void build_vehicle_look(eng::Object& root, const VehicleData& data) {
  eng::Game& game = root.game();
  const eng::Model* model = data.model.empty() ? nullptr : find_model(game, data.model);
  const eng::Model* wheel = model ? find_model(game, "wheel") : nullptr;
  if (model && wheel)
    build_model_look(root, data, *model, *wheel);
  else
    build_box_look(root, data);
}

}  // namespace content
