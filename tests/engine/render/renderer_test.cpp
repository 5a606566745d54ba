#include "engine/render/renderer.h"

#include <gtest/gtest.h>

#include "engine/gfx/mesh_renderer.h"
#include "engine/physics/physics.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"
#include "tests/engine/render/gl_fixture.h"
#include "tests/support/harness.h"

namespace {

using test::RenderGlTest;

eng::Object& widget(eng::Object& parent, const char* name, eng::Vec2 centre, eng::Vec2 size) {
  auto& o = parent.scene().create(name, &parent);
  auto& r = o.add<eng::RectTransform>();
  r.anchor_min = r.anchor_max = {0, 0};
  r.anchored_position = centre;
  r.size = size;
  return o;
}

// Paints the label's upper glyph corners green and the lower ones blue, as a vertical
// gradient effect does.
class TopDownGradient : public eng::Component {
 public:
  void on_mesh_rebuild(eng::TextMesh& mesh) override {
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i)
      mesh.vertices[i].color = (i % 4 < 2) ? eng::Color{0, 1, 0, 1} : eng::Color{0, 0, 1, 1};
  }
};

// The known layout: a red image on the left half, a blue button beside it, a disabled
// button, and a large "I" with a green-to-blue gradient, on a black backdrop.
void build_layout(eng::Scene& s) {
  auto& canvas = s.create("Canvas");
  canvas.add<eng::Canvas>();
  auto& back = widget(canvas, "Back", {640, 360}, {1280, 720}).add<eng::Image>();
  back.color = eng::kBlack;
  widget(canvas, "Red", {200, 360}, {200, 200}).add<eng::Image>().color = {1, 0, 0, 1};
  auto& blue = widget(canvas, "Blue", {500, 360}, {200, 200});
  blue.add<eng::Image>().color = {0, 0, 1, 1};
  blue.add<eng::Button>();
  auto& off = widget(canvas, "Off", {500, 100}, {200, 100});
  off.add<eng::Image>().color = {1, 1, 1, 1};
  off.add<eng::Button>().interactable = false;
  auto& label = widget(canvas, "Label", {950, 360}, {300, 500});
  label.add<TopDownGradient>();
  auto& text = label.add<eng::Text>();
  text.set_text("I");
  text.set_font_size(400);
}

TEST_F(RenderGlTest, RenderUiLayoutPixels) {
  test::Harness h;
  h.load(build_layout);
  h.step();
  renderer_->draw(h.game(), kWidth, kHeight);
  const eng::Pixels p = renderer_->read_pixels(kWidth, kHeight);
  // Reference 1280x720 onto 640x360: everything halves, y is flipped.
  expect_near(p, 100, 180, 255, 0, 0);  // the red image's centre
  expect_near(p, 250, 180, 0, 0, 255);  // the blue button
  expect_near(p, 20, 20, 0, 0, 0);      // the backdrop
  // The disabled button is white greyed and half see-through over black.
  expect_near(p, 250, 310, 77, 77, 77, 16);
  // The stem of the "I": greener near its top, bluer near its bottom.
  const eng::Pixels& q = p;
  int top_y = -1, bottom_y = -1;
  for (int y = 0; y < kHeight; ++y) {
    const std::uint32_t px = q.at(475, y);
    if (((px >> 16) & 255) + ((px >> 8) & 255) > 120) {
      if (top_y < 0) top_y = y;
      bottom_y = y;
    }
  }
  ASSERT_GT(bottom_y - top_y, 60) << "the label's stem was not drawn";
  const std::uint32_t top = q.at(475, top_y + 4), bottom = q.at(475, bottom_y - 4);
  EXPECT_GT((top >> 16) & 255, (top >> 8) & 255) << "green above";
  EXPECT_GT((bottom >> 8) & 255, (bottom >> 16) & 255) << "blue below";
}

TEST_F(RenderGlTest, RenderPressedButtonIsDarker) {
  test::Harness h;
  h.load(build_layout);
  h.step();
  auto* blue = h.scene().find("Blue")->get<eng::Button>();
  renderer_->draw(h.game(), kWidth, kHeight, eng::UiState{.pressed = blue});
  const eng::Pixels p = renderer_->read_pixels(kWidth, kHeight);
  expect_near(p, 250, 180, 0, 0, 179);
}

// The plain renderer's colours: one flat sky colour, ambient light that shows the face's
// own colour. (The lit renderer's sky and light are pinned in lit_render_test.cpp.)
TEST_F(RenderGlTest, RenderSceneThroughFollowCamera) {
  use({.legacy = true});
  test::Harness h;
  h.load([](eng::Scene& s) {
    auto& light = s.create("Sun").add<eng::SceneLight>();
    light.sky = {0.2f, 0.4f, 0.8f, 1};
    light.color = eng::kBlack;  // ambient alone: the face shows its own colour
    light.ambient = {1, 1, 1, 1};
    auto& box = s.create("Box");
    box.transform().set_position({0, 0, 10});
    auto& mr = box.add<eng::MeshRenderer>();
    mr.size = {4, 4, 1};
    mr.materials[0].color = {0.8f, 0.1f, 0.1f, 1};
    // A decoy camera first: the following camera's own one must win.
    auto& decoy = s.create("Decoy");
    decoy.transform().set_position({0, 0, 30});
    decoy.add<eng::Camera>();
    auto& cam = s.create("Cam");
    cam.add<eng::Camera>();
    cam.add<eng::FollowCamera>();
  });
  // Leave the following camera where it stands (no target) and draw.
  renderer_->draw(h.game(), kWidth, kHeight);
  const eng::Pixels p = renderer_->read_pixels(kWidth, kHeight);
  expect_near(p, kWidth / 2, kHeight / 2, 204, 26, 26, 20);
  expect_near(p, 5, 5, 51, 102, 204, 8);
  EXPECT_GE(renderer_->stats().mesh_draws, 1);
}

// Boxes behind the camera, beside the view or past the far plane are not drawn at all;
// of the two in view, the near one covers the far one whichever order the scene holds them.
TEST_F(RenderGlTest, RenderSkipsWhatLiesOutsideTheViewAndKeepsNearOverFar) {
  // The plain renderer: flat colours to read back, and no shadow margin around the view.
  use({.legacy = true});
  test::Harness h;
  h.load([](eng::Scene& s) {
    auto& light = s.create("Sun").add<eng::SceneLight>();
    light.color = eng::kBlack;
    light.ambient = {1, 1, 1, 1};
    light.fog_start = light.fog_end = 1e4f;
    auto box = [&](const char* name, eng::Vec3 at, eng::Vec3 size, eng::Color color) {
      auto& o = s.create(name);
      o.transform().set_position(at);
      auto& mr = o.add<eng::MeshRenderer>();
      mr.size = size;
      mr.materials[0].color = color;
    };
    box("FarWall", {0, 0, 40}, {60, 60, 1}, {0.1f, 0.8f, 0.1f, 1});
    box("Near", {0, 0, 10}, {2, 2, 1}, {0.8f, 0.1f, 0.1f, 1});
    box("Behind", {0, 0, -10}, {2, 2, 2}, eng::kWhite);
    box("Aside", {80, 0, 10}, {2, 2, 2}, eng::kWhite);
    box("PastFar", {0, 0, 700}, {2, 2, 2}, eng::kWhite);
    s.create("Cam").add<eng::Camera>();
  });
  renderer_->draw(h.game(), kWidth, kHeight);
  const eng::Pixels p = renderer_->read_pixels(kWidth, kHeight);
  expect_near(p, kWidth / 2, kHeight / 2, 204, 26, 26, 20);        // the near box
  expect_near(p, kWidth / 2 + 100, kHeight / 2, 26, 204, 26, 20);  // the wall around it
  EXPECT_EQ(renderer_->stats().mesh_draws, 2);
  EXPECT_EQ(renderer_->stats().culled, 3);
}

TEST_F(RenderGlTest, RenderEmissiveAndDebugLines) {
  test::Harness h;
  h.load([](eng::Scene& s) {
    auto& light = s.create("Sun").add<eng::SceneLight>();
    light.ambient = eng::kBlack;
    light.color = eng::kBlack;  // no light at all: only the glow shows
    light.sky = eng::kBlack;
    auto& box = s.create("Glow");
    box.transform().set_position({-2, 0, 10});
    auto& mr = box.add<eng::MeshRenderer>();
    mr.size = {2, 2, 2};
    mr.materials[0] = {.name = "glow", .color = eng::kWhite, .emissive = {0, 0.9f, 0, 1}};
    s.create("Cam").add<eng::Camera>();
    s.system<eng::PhysicsWorld>();
  });
  h.scene().find_system<eng::PhysicsWorld>()->debug_line({2, -3, 10}, {2, 3, 10}, {1, 0, 1, 1});
  renderer_->draw(h.game(), kWidth, kHeight);
  const eng::Pixels p = renderer_->read_pixels(kWidth, kHeight);
  // The box sits left of centre; the magenta line right of it.
  int glow_x = -1, line_x = -1;
  for (int x = 0; x < kWidth; ++x) {
    const std::uint32_t px = p.at(x, kHeight / 2);
    if (((px >> 16) & 255) > 200 && (px >> 24) < 30 && glow_x < 0) glow_x = x;
    if ((px >> 24) > 200 && ((px >> 8) & 255) > 200) line_x = x;
  }
  EXPECT_GE(glow_x, 0) << "the emissive box is drawn";
  EXPECT_LT(glow_x, kWidth / 2);
  EXPECT_GT(line_x, kWidth / 2) << "the debug line is drawn";
}

}  // namespace

namespace {

TEST_F(RenderGlTest, RenderFreesMeshesOfASceneThatIsGone) {
  test::Harness h;
  auto with_mesh = [](eng::Scene& s) {
    auto mesh = std::make_shared<eng::MeshData>();
    mesh->vertices = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}};
    mesh->indices = {0, 1, 2};
    auto& r = s.create("Tri").add<eng::MeshRenderer>();
    r.shape = eng::MeshShape::Triangles;
    r.mesh = mesh;
    s.create("Cam").add<eng::Camera>();
  };
  h.load(with_mesh);
  renderer_->draw(h.game(), kWidth, kHeight);
  EXPECT_EQ(renderer_->stats().cached_meshes, 1);
  h.load([](eng::Scene& s) { s.create("Empty"); });
  for (int i = 0; i < 61; ++i) renderer_->draw(h.game(), kWidth, kHeight);
  EXPECT_EQ(renderer_->stats().cached_meshes, 0);
}

}  // namespace
