#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/physics.h"
#include "tests/support/harness.h"

namespace {

// A box gliding at 10 m/s with no gravity, seen at 60 frames a second while physics steps
// 50 times a second.
struct Glider {
  eng::RigidBody* body = nullptr;
  eng::Object* object = nullptr;
};

Glider make_glider(eng::Scene& s, const char* name, float z, bool interpolate) {
  auto& o = s.create(name);
  o.transform().set_position({0, 5, z});
  auto& c = o.add<eng::Collider>();
  c.size = {1, 1, 1};
  auto& b = o.add<eng::RigidBody>();
  b.use_gravity = false;
  b.interpolate = interpolate;
  return {&b, &o};
}

TEST(Interpolation, ABlendedBodyMovesEveryFrameWhileItsSimulationStaysTheSame) {
  test::Harness h;
  Glider plain, smooth;
  h.load([&](eng::Scene& s) {
    plain = make_glider(s, "plain", 0, false);
    smooth = make_glider(s, "smooth", 10, true);
  });
  plain.body->set_velocity({10, 0, 0});
  smooth.body->set_velocity({10, 0, 0});
  h.step(3);
  float lastPlain = plain.object->transform().position().x;
  float lastSmooth = smooth.object->transform().position().x;
  int stillPlain = 0, stillSmooth = 0;
  float minStep = 1e9f, maxStep = 0;
  for (int i = 0; i < 120; ++i) {
    h.step();
    const float p = plain.object->transform().position().x;
    const float q = smooth.object->transform().position().x;
    if (p == lastPlain) ++stillPlain;
    if (q == lastSmooth) ++stillSmooth;
    minStep = std::min(minStep, q - lastSmooth);
    maxStep = std::max(maxStep, q - lastSmooth);
    lastPlain = p;
    lastSmooth = q;
    // The blend trails the simulation by less than one step (0.2 m at 10 m/s).
    EXPECT_LE(p - q, 0.2f + 1e-3f);
    EXPECT_GE(p - q, -1e-3f);
  }
  EXPECT_GT(stillPlain, 15);  // one frame in six shows no step
  EXPECT_EQ(stillSmooth, 0);
  // 10 m/s at 60 fps: about 0.167 m a frame, every frame.
  EXPECT_NEAR(minStep, 10.f / 60, 0.01f);
  EXPECT_NEAR(maxStep, 10.f / 60, 0.01f);
  EXPECT_EQ(plain.body->velocity(), smooth.body->velocity());
}

TEST(Interpolation, AMoveByGameCodeStillTeleportsTheBody) {
  test::Harness h;
  Glider g;
  h.load([&](eng::Scene& s) { g = make_glider(s, "g", 0, true); });
  g.body->set_velocity({10, 0, 0});
  h.step(10);
  g.object->transform().set_position({100, 5, 0});
  h.step(2);
  const float x = g.object->transform().position().x;
  EXPECT_GT(x, 100.f);
  EXPECT_LT(x, 101.f);
}

TEST(Interpolation, ATeleportOfASleepingBodyStaysPut) {
  test::Harness h;
  Glider g;
  h.load([&](eng::Scene& s) { g = make_glider(s, "g", 0, true); });
  h.run_seconds(3);  // at rest long enough to fall asleep
  g.body->teleport({40, 5, 0}, eng::Quat(1, 0, 0, 0));
  for (int i = 0; i < 10; ++i) {
    h.step();
    EXPECT_NEAR(g.object->transform().position().x, 40.f, 1e-3f) << "frame " << i;
  }
}

}  // namespace
