// The still layer's bookkeeping: the key of what stood still, and the window rectangle that
// moving draws and their shadows can reach. A rectangle too small leaves a stale picture
// behind (a car's old place, a shadow that moved on), so every case checks that what the
// shapes can colour lies inside it.
#include "engine/render/still_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <string>

namespace {

constexpr int kW = 640, kH = 360;

class StillLayerReach : public ::testing::Test {
 protected:
  // Looking at the origin from behind and above, like the showroom's camera.
  eng::Mat4 view_proj_ = glm::perspective(glm::radians(60.f), float(kW) / kH, 0.1f, 200.f) *
                         glm::lookAt(eng::Vec3(0, 6, -12), eng::Vec3(0), eng::Vec3(0, 1, 0));

  // Where p lands in the window, GL's way (rows from the bottom).
  eng::Vec2 pixel(eng::Vec3 p) const {
    const eng::Vec4 c = view_proj_ * eng::Vec4(p, 1);
    return {(c.x / c.w * 0.5f + 0.5f) * kW, (c.y / c.w * 0.5f + 0.5f) * kH};
  }
  static bool inside(const eng::PixelRect& r, eng::Vec2 p) {
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
  }
  std::optional<eng::PixelRect> reach(const std::vector<eng::MovingShape>& shapes,
                                      eng::Vec3 to_light = glm::normalize(eng::Vec3(-1, 2, 0)),
                                      float margin = 0) const {
    return eng::moving_reach(shapes, view_proj_, to_light, 0, margin, kW, kH);
  }
};

TEST_F(StillLayerReach, HoldsTheShapeAndForACasterWhereItsShadowLands) {
  // A 1 m cube raised 2 m over the ground at y = 0, the sun up and to the -x side: its
  // shadow falls between 1 and 3 m towards +x of it, on the ground.
  const eng::Vec3 to_light = glm::normalize(eng::Vec3(-1, 1, 0));
  const eng::Mat4 model = glm::translate(eng::Mat4(1), eng::Vec3(0, 2.5f, 0));
  const eng::Vec3 shadow_far(3.5f, 0, 0.5f), shadow_near(2.5f, 0, -0.5f);
  for (bool casts : {false, true}) {
    SCOPED_TRACE(casts ? "caster" : "not casting");
    const auto r =
        reach({{.model = model, .lo = eng::Vec3(-0.5f), .hi = eng::Vec3(0.5f), .casts = casts}}, to_light);
    ASSERT_TRUE(r);
    for (int i = 0; i < 8; ++i) {
      const eng::Vec3 corner((i & 1) ? 0.5f : -0.5f, 2.5f + ((i & 2) ? 0.5f : -0.5f), (i & 4) ? 0.5f : -0.5f);
      EXPECT_TRUE(inside(*r, pixel(corner))) << "corner " << i;
    }
    EXPECT_EQ(inside(*r, pixel(shadow_far)) && inside(*r, pixel(shadow_near)), casts);
  }
}

TEST_F(StillLayerReach, TheShadowMarginWidensTheReachByThatManyMetresOfTheWorld) {
  // Under a sun straight above the shadow lies under the shape, so only the margin of 0.4 m
  // widens its reach: past the right edge by 0.35 m is in, by 1 m is out, however the mesh
  // is scaled (a flat disc made of a unit box took its smallest scale on every axis).
  const struct {
    const char* name;
    eng::Mat4 model;
    float edge;  // where the shape's right side lies in the world
  } cases[] = {
      {"a unit cube", glm::translate(eng::Mat4(1), {0, 0.5f, 0}), 0.5f},
      {"a flat slab of a unit box", glm::scale(glm::translate(eng::Mat4(1), {0, 0.15f, 0}), {4, 0.3f, 4}), 2},
      {"turned a quarter",
       glm::rotate(glm::scale(glm::translate(eng::Mat4(1), {0, 0.15f, 0}), {4, 0.3f, 4}), glm::radians(90.f),
                   eng::Vec3(0, 1, 0)),
       2},
  };
  // From straight above, where the window box of a flat shape is its outline.
  view_proj_ = glm::perspective(glm::radians(60.f), float(kW) / kH, 0.1f, 200.f) *
               glm::lookAt(eng::Vec3(0, 20, 0), eng::Vec3(0), eng::Vec3(0, 0, 1));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const eng::MovingShape shape{
        .model = c.model, .lo = eng::Vec3(-0.5f), .hi = eng::Vec3(0.5f), .casts = true};
    const auto tight = reach({shape}, eng::Vec3(0, 1, 0), 0);
    const auto wide = reach({shape}, eng::Vec3(0, 1, 0), 0.4f);
    ASSERT_TRUE(tight && wide);
    EXPECT_FALSE(inside(*tight, pixel({c.edge + 0.35f, 0, 0})));
    EXPECT_TRUE(inside(*wide, pixel({c.edge + 0.35f, 0, 0})));
    EXPECT_TRUE(inside(*wide, pixel({-c.edge - 0.35f, 0, c.edge + 0.35f})));
    EXPECT_FALSE(inside(*wide, pixel({c.edge + 1, 0, 0})));
  }
}

TEST_F(StillLayerReach, ATurningDiscKeepsToItsRimNotItsBoxCorners) {
  // A flat disc of radius 3 turned 45 degrees: its box's corners swing out to 4.2 m, its rim
  // stays at 3.
  const eng::Mat4 turned = glm::rotate(eng::Mat4(1), glm::radians(45.f), eng::Vec3(0, 1, 0));
  eng::MovingShape disc{.model = turned, .lo = {-3, 0, -3}, .hi = {3, 0.3f, 3}};
  const auto boxed = reach({disc});
  disc.ring = 3;
  const auto ringed = reach({disc});
  ASSERT_TRUE(boxed && ringed);
  EXPECT_LT(ringed->area(), boxed->area() * 9 / 10);
  for (int i = 0; i < 64; ++i) {
    const float a = 6.2831853f * float(i) / 64;
    for (float y : {0.f, 0.3f}) {
      const eng::Vec3 rim(3 * std::cos(a), y, 3 * std::sin(a));
      EXPECT_TRUE(inside(*ringed, pixel(rim))) << "rim point " << i << " at " << y;
    }
  }
}

TEST_F(StillLayerReach, WhatCannotBeBoundedDrawsTheWholePicture) {
  const eng::MovingShape cube{.lo = eng::Vec3(-0.5f), .hi = eng::Vec3(0.5f), .casts = true};
  const struct {
    const char* name;
    eng::MovingShape shape;
    eng::Vec3 to_light;
  } cases[] = {
      {"behind the eye",
       {.model = glm::translate(eng::Mat4(1), {0, 6, -14}), .lo = cube.lo, .hi = cube.hi},
       {0, 1, 0}},
      {"around the eye",
       {.model = glm::translate(eng::Mat4(1), {0, 6, -12}), .lo = cube.lo, .hi = cube.hi},
       {0, 1, 0}},
      {"a caster under a sun at the horizon", cube, glm::normalize(eng::Vec3(1, 0.05f, 0))},
      {"a caster squashed flat",
       {.model = glm::scale(eng::Mat4(1), {1, 0, 1}), .lo = cube.lo, .hi = cube.hi, .casts = true},
       {0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(reach({c.shape}, c.to_light, 0.3f));
  }
}

TEST_F(StillLayerReach, StaysInTheWindowAndIsEmptyForNothingOrWhatLiesOutside) {
  const auto none = reach({});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->area(), 0);
  // Far to the side, out of the view.
  const auto off =
      reach({{.model = glm::translate(eng::Mat4(1), {-80, 0, 0}), .lo = {-1, -1, -1}, .hi = {1, 1, 1}}});
  ASSERT_TRUE(off);
  EXPECT_EQ(off->area(), 0);
  // Half in view at the left edge: cut at the window, not past it.
  const auto edge =
      reach({{.model = glm::translate(eng::Mat4(1), {9, 0, 0}), .lo = {-3, -1, -1}, .hi = {3, 1, 1}}});
  ASSERT_TRUE(edge);
  EXPECT_GT(edge->area(), 0);
  EXPECT_GE(edge->x, 0);
  EXPECT_GE(edge->y, 0);
  EXPECT_LE(edge->x + edge->w, kW);
  EXPECT_LE(edge->y + edge->h, kH);
}

}  // namespace

namespace {

TEST(StillLayerSame, PlacementsWithinAnUlpOrTwoAreTheSameAndNothingElseIs) {
  const eng::Mat4 at = glm::translate(eng::Mat4(1), eng::Vec3(-3, 1.5f, 200));
  eng::Mat4 nan = at;
  nan[3][1] = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    eng::Mat4 other;
    bool same;
  } cases[] = {
      {"the same bits", at, true},
      {"an ulp along z", glm::translate(eng::Mat4(1), eng::Vec3(-3, 1.5f, std::nextafter(200.f, 201.f))),
       true},
      {"a tenth of a millimetre", glm::translate(eng::Mat4(1), eng::Vec3(-3, 1.5001f, 200)), false},
      {"a millimetre", glm::translate(eng::Mat4(1), eng::Vec3(-3.001f, 1.5f, 200)), false},
      {"a turn of a thousandth of a radian", glm::rotate(at, 0.001f, eng::Vec3(0, 1, 0)), false},
      {"not a number", nan, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(eng::nearly_same(at, c.other), c.same) << c.what;
    EXPECT_EQ(eng::nearly_same(c.other, at), c.same) << c.what << ", the other way";
  }
}

}  // namespace
