// The world's held picture on the GL context: while the game's time stands, the 3D picture
// drawn once is copied under the 2D layer, whatever creeps in the world; a label still
// changes on top of it; a camera that moves, a new window size, a world whose time runs
// again or confetti in the air draw the world anew.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/game.h"
#include "engine/fx/effects.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/ui/gui.h"
#include "tests/engine/render/gl_fixture.h"
#include "tests/support/harness.h"

namespace {

using test::RenderGlTest;

void build_world(eng::Scene& s) {
  auto& sun = s.create("Sun").add<eng::SceneLight>();
  sun.direction = {0.3f, -1, 0.2f};
  auto& ground = s.create("Ground");
  ground.transform().set_position({0, -0.05f, 0});
  auto& gm = ground.add<eng::MeshRenderer>();
  gm.size = {40, 0.1f, 40};
  gm.materials[0].color = {0.5f, 0.5f, 0.55f, 1};
  auto& cube = s.create("Cube");
  cube.transform().set_position({0, 1, 0});
  auto& cm = cube.add<eng::MeshRenderer>();
  cm.size = {2, 2, 2};
  cm.materials[0].color = {0.9f, 0.2f, 0.1f, 1};
  auto& cam = s.create("Cam");
  cam.transform().set_position({0, 4, -10});
  cam.transform().look_at({0, 1, 0});
  cam.add<eng::Camera>();
}

int differing(const eng::Pixels& a, const eng::Pixels& b) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
    n += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2];
  return n;
}

class HeldWorldRender : public RenderGlTest {
 protected:
  void SetUp() override {
    RenderGlTest::SetUp();
    if (IsSkipped()) return;
    scene = &h.load(build_world);
    cube = scene->find("Cube");
  }
  eng::Pixels draw(bool hold, int w = kWidth, int hgt = kHeight) {
    renderer_->draw(h.game(), w, hgt, {}, hold);
    return renderer_->read_pixels(w, hgt);
  }
  test::Harness h;
  eng::Scene* scene = nullptr;
  eng::Object* cube = nullptr;
};

TEST_F(HeldWorldRender, AStillWorldIsDrawnOnceAndCopiedUnderTheTwoDLayer) {
  const eng::Pixels first = draw(true);
  EXPECT_FALSE(renderer_->stats().from_held_world) << "nothing held yet";
  // The cube moves a metre: a held picture does not show it.
  cube->transform().set_position({1, 1, 0});
  const eng::Pixels held = draw(true);
  EXPECT_TRUE(renderer_->stats().from_held_world);
  EXPECT_EQ(differing(first, held), 0);
  // A label over the world is drawn each time, on the held picture.
  const eng::Gui::Mark mark = h.game().gui().mark();
  h.game().gui().label(20, 20, 300, 40, "Ad count 12", 32, {1, 1, 1, 1});
  const eng::Pixels labelled = draw(true);
  h.game().gui().drop_after(mark);
  EXPECT_TRUE(renderer_->stats().from_held_world);
  EXPECT_GT(differing(held, labelled), 50) << "the label is drawn";
  // Time runs again: the moved cube is seen.
  const eng::Pixels running = draw(false);
  EXPECT_FALSE(renderer_->stats().from_held_world);
  EXPECT_GT(differing(first, running), 500) << "the cube drawn where it is now";
}

TEST_F(HeldWorldRender, WhatTheHeldPictureCannotShowDrawsTheWorldAnew) {
  const struct {
    const char* what;
    std::function<void()> change;
    int width, height;
  } cases[] = {
      {"the camera moved",
       [&] {
         scene->find("Cam")->transform().set_position({2, 4, -10});
       },
       kWidth, kHeight},
      {"a smaller window", [] {}, kWidth / 2, kHeight / 2},
      {"confetti in the air",
       [&] {
         scene->create("Fx").add<eng::FxField>().burst(eng::ParticleKind::Confetti, {0, 3, 0}, 50, 2);
       },
       kWidth, kHeight},
  };
  for (const auto& c : cases) {
    draw(true);
    draw(true);
    ASSERT_TRUE(renderer_->stats().from_held_world) << c.what << ": held before the change";
    c.change();
    h.step();
    draw(true, c.width, c.height);
    EXPECT_FALSE(renderer_->stats().from_held_world) << c.what;
  }
}

}  // namespace
