// The "garage-sheet" scene: all fifteen vehicles in three rows of five on a studio floor,
// each named, for a montage picture (--scene garage-sheet --screenshot FILE).
#include <glm/gtc/matrix_transform.hpp>

#include "content/scenes/scenes.h"
#include "content/scenes/vehicles.h"
#include "content/ui_kit/ui_kit.h"
#include "engine/core/scene.h"
#include "engine/gfx/mesh_renderer.h"

namespace content {
namespace {

constexpr int kColumns = 5;
constexpr float kSpacingX = 6.2f, kSpacingZ = 7.5f;
const eng::Vec3 kEye{0, 24, -25};
const eng::Vec3 kLookAt{0, 0, -0.8f};
constexpr float kFov = 40;

eng::Vec3 slot(int i) {
  const int col = i % kColumns, row = i / kColumns;
  return {(static_cast<float>(col) - 2) * kSpacingX, 0, (1 - static_cast<float>(row)) * kSpacingZ};
}

// Where a point of the world lands on the 1280x720 canvas (y up), through the scene's camera
// as the renderer sets it up (mirrored x: the world is left-handed).
eng::Vec2 on_canvas(eng::Vec3 p) {
  const eng::Mat4 view = glm::lookAt(kEye, kLookAt, eng::Vec3(0, 1, 0));
  const eng::Mat4 proj = glm::perspective(glm::radians(kFov), 1280.f / 720.f, 0.3f, 200.f);
  const eng::Vec4 c = proj * glm::scale(eng::Mat4(1), eng::Vec3(-1, 1, 1)) * view * eng::Vec4(p, 1);
  return {(c.x / c.w * 0.5f + 0.5f) * 1280.f, (c.y / c.w * 0.5f + 0.5f) * 720.f};
}

}  // namespace

void build_garage_sheet_scene(eng::Scene& scene) {
  const std::vector<VehicleData> fleet = load_vehicles();
  auto& light = scene.create("StudioLight").add<eng::SceneLight>();
  light.direction = {0.3f, -1, 0.5f};
  light.ambient = {0.4f, 0.42f, 0.48f, 1};
  light.sky = {0.08f, 0.09f, 0.13f, 1};
  light.fog_color = light.sky;
  light.fog_start = 60;
  light.fog_end = 120;

  auto& floor = scene.create("Floor");
  floor.transform().set_position({0, -0.05f, 0});
  auto& fr = floor.add<eng::MeshRenderer>();
  fr.size = {40, 0.1f, 30};
  fr.materials = {eng::Material{.name = "floor", .color = {0.3f, 0.31f, 0.34f, 1}, .texture = "concrete"}};

  auto& canvas = ui::canvas(scene, "SheetCanvas");
  ui::label(canvas, "Title", {640, 690, 900, 40}, "THE GARAGE: ALL FIFTEEN", 30, {1, 0.8f, 0.3f, 1});
  for (std::size_t i = 0; i < fleet.size(); ++i) {
    const VehicleData& data = fleet[i];
    const eng::Vec3 at = slot(static_cast<int>(i));
    auto& car = scene.create("Car" + std::to_string(i));
    car.transform().set_position(at);
    car.transform().set_euler({0, 215, 0});
    auto& look = scene.create("Look", &car);
    const eng::VehicleDef& h = data.handling;
    look.transform().set_local_position({0, h.wheel_radius - h.wheel_y + h.suspension_rest * 0.5f, 0});
    build_vehicle_look(look, data);
    const eng::Vec2 label = on_canvas(at + eng::Vec3(0, 0, -3.2f));
    auto& name = ui::label(canvas, "Name" + std::to_string(i), {label.x, label.y, 240, 24}, data.name, 19,
                           {0.92f, 0.93f, 0.97f, 1});
    // Held from the middle: on a wider window (the same upright field of view) a point of
    // the world keeps its offset from the middle in canvas pixels, so the name stays under
    // its car.
    ui::hold(name.object(), ui::kMiddle);
  }

  auto& camera = scene.create("SheetCamera");
  camera.transform().set_position(kEye);
  camera.transform().look_at(kLookAt);
  auto& cam = camera.add<eng::Camera>();
  cam.fov_deg = kFov;
  cam.far_clip = 200;
}

}  // namespace content
