#include "engine/render/draw_order.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace {

using eng::Bounds;
using eng::Mat4;
using eng::Vec3;

// A camera at the origin looking down -Z (GL's own convention), 90 degrees wide and high,
// from 1 to 100 m.
Mat4 camera() { return glm::perspective(glm::radians(90.f), 1.f, 1.f, 100.f); }

TEST(DrawOrder, SpheresWhollyOutsideTheViewAreCulledAndNoOthers) {
  const eng::Frustum f(camera());
  struct Case {
    const char* what;
    Bounds b;
    bool outside;
  };
  const Case cases[] = {
      {"straight ahead", {{0, 0, -10}, 1}, false},
      {"behind the camera", {{0, 0, 10}, 1}, true},
      {"behind but reaching past the near plane", {{0, 0, 1}, 2.5f}, false},
      {"beyond the far plane", {{0, 0, -102}, 1}, true},
      {"straddling the far plane", {{0, 0, -100.5f}, 1}, false},
      {"far off to the left", {{-30, 0, -10}, 1}, true},
      {"overlapping the left edge", {{-10.5f, 0, -10}, 1}, false},
      {"above the top edge", {{0, 12, -10}, 1}, true},
      {"below, just touching", {{0, -10.7f, -10}, 1}, false},
      {"huge and around the camera", {{0, 0, 0}, 500}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(f.outside(c.b), c.outside);
  }
}

TEST(DrawOrder, CullingWorksThroughAMirroredViewAsTheRendererUsesIt) {
  // The renderer mirrors x after its look-at: what is on the left stays culled on the left.
  const Mat4 mirrored = camera() * glm::scale(Mat4(1), Vec3(-1, 1, 1));
  const eng::Frustum f(mirrored);
  EXPECT_TRUE(f.outside({{-30, 0, -10}, 1}));
  EXPECT_TRUE(f.outside({{30, 0, -10}, 1}));
  EXPECT_FALSE(f.outside({{0, 0, -10}, 1}));
}

TEST(DrawOrder, WorldBoundsFollowPlacementScaleAndRotation) {
  // A unit cube scaled to a 200 x 1 x 200 ground slab under the camera.
  const Mat4 slab = glm::scale(glm::translate(Mat4(1), Vec3(0, -2, -100)), Vec3(200, 1, 200));
  const Bounds b = eng::world_bounds(slab, Vec3(-0.5f), Vec3(0.5f));
  EXPECT_EQ(b.center, Vec3(0, -2, -100));
  EXPECT_NEAR(b.radius, glm::length(Vec3(100, 0.5f, 100)), 1e-3f);
  // Its centre is far off, its nearest point under the eye: it sorts first, before a box
  // whose centre is nearer than the slab's.
  const Vec3 eye(0, 0, 0);
  const Bounds box = eng::world_bounds(glm::translate(Mat4(1), Vec3(0, 0, -20)), Vec3(-0.5f), Vec3(0.5f));
  EXPECT_LT(eng::near_distance(b, eye), eng::near_distance(box, eye));
  EXPECT_EQ(eng::near_distance({{0, 0, 0}, 1}, eye), 0.f);  // the eye inside
  // A rotated, off-centre mesh: every corner stays inside the sphere.
  const Mat4 turned = glm::rotate(glm::translate(Mat4(1), Vec3(5, 0, 0)), 0.7f, Vec3(0, 1, 0));
  const Vec3 lo(0, 0, 0), hi(4, 1, 2);
  const Bounds t = eng::world_bounds(turned, lo, hi);
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    EXPECT_LE(glm::length(Vec3(turned * eng::Vec4(corner, 1)) - t.center), t.radius + 1e-4f) << i;
  }
}

}  // namespace
