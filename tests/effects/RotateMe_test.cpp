#include "effects/RotateMe.h"

#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace {

float turned_degrees(const eng::Transform& t) { return glm::degrees(glm::angle(t.local_rotation())); }

TEST(RotateMe, TurnsByItsSpeedEverySixtiethOfASecondWhateverTheFrameRateOrTimeScale) {
  // A speed of 2 is 2 degrees a frame at 60 fps: 120 degrees a second at every rate.
  const struct {
    double fps;
    float timeScale;
    float degreesAfterOneSecond;
  } cases[] = {{30, 1, 120}, {60, 1, 120}, {144, 1, 120}, {60, 0, 120}};
  for (const auto& c : cases) {
    test::Harness h({.step = 1.0 / c.fps});
    RotateMe* r = nullptr;
    h.load(
        [&](eng::Scene& s) { r = &s.create("Wheel").add_with<RotateMe>([](RotateMe& m) { m.ySpeed = 2; }); });
    h.game().clock().set_time_scale(c.timeScale);
    h.step(static_cast<int>(c.fps));
    const eng::Transform& t = r->transform();
    EXPECT_NEAR(turned_degrees(t), c.degreesAfterOneSecond, 0.05f) << c.fps << " fps";
    // About the object's own y axis only.
    const eng::Vec3 axis = glm::axis(t.local_rotation());
    EXPECT_NEAR(axis.y, 1, 1e-4f);
  }
}

TEST(RotateMe, TurnsAboutItsOwnAxes) {
  test::Harness h;
  RotateMe* r = nullptr;
  h.load([&](eng::Scene& s) {
    eng::Object& o = s.create("Coin");
    o.transform().set_local_euler({0, 0, 90});  // own y now lies along world -x
    r = &o.add_with<RotateMe>([](RotateMe& m) { m.ySpeed = 1; });
  });
  const eng::Vec3 forwardBefore = r->transform().forward();
  h.step(90);
  const eng::Vec3 upAfter = r->transform().up();
  // Turning about its own up leaves that axis where it was and swings its forward.
  EXPECT_NEAR(upAfter.x, -1, 1e-4f);
  EXPECT_LT(glm::dot(forwardBefore, r->transform().forward()), 0.01f);
}

}  // namespace
