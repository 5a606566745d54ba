// World placement: kept from its first use until something here or above changes, and then
// the same to the bit as working it out from the root; Euler turns the same as glm's.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "tests/support/harness.h"

namespace {

using eng::Object;
using eng::Quat;
using eng::Vec3;

struct World {
  Vec3 position, scale;
  Quat rotation;
};

// The placement worked out from the root on every call, as the transform did before it kept
// its result.
World from_root(const Object& o) {
  const eng::Transform& t = o.transform();
  if (!t.parent()) return {t.local_position(), t.local_scale(), t.local_rotation()};
  const World p = from_root(*t.parent());
  return {p.position + p.rotation * (p.scale * t.local_position()), p.scale * t.local_scale(),
          glm::normalize(p.rotation * t.local_rotation())};
}

bool same_bits(const World& a, const Object& o) {
  const Vec3 p = o.transform().position(), s = o.transform().lossy_scale();
  const Quat r = o.transform().rotation();
  return std::memcmp(&a.position, &p, sizeof p) == 0 && std::memcmp(&a.scale, &s, sizeof s) == 0 &&
         std::memcmp(&a.rotation, &r, sizeof r) == 0;
}

TEST(TransformTest, TheKeptWorldPlacementFollowsEveryChangeAbove) {
  test::Harness h;
  Object *root = nullptr, *mid = nullptr, *leaf = nullptr, *other = nullptr;
  h.load([&](eng::Scene& s) {
    root = &s.create("Root");
    mid = &s.create("Mid", root);
    leaf = &s.create("Leaf", mid);
    other = &s.create("Other");
    root->transform().set_local_position({3, 1, -2});
    mid->transform().set_local_euler({0, 30, 0});
    mid->transform().set_local_position({0, 2, 5});
    leaf->transform().set_local_position({1, 0, 1});
    other->transform().set_local_position({-4, 0, 7});
    other->transform().set_local_scale({2, 2, 2});
  });
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"the root moves",
       [&] {
         root->transform().set_local_position({10, 0, 0});
       }},
      {"the root turns",
       [&] {
         root->transform().rotate({0, 45, 0});
       }},
      {"the middle scales",
       [&] {
         mid->transform().set_local_scale({1, 2, 0.5f});
       }},
      {"the middle is placed in the world",
       [&] {
         mid->transform().set_position({5, 5, 5});
       }},
      {"the leaf turns about the world",
       [&] {
         leaf->transform().rotate({10, 0, 5}, true);
       }},
      {"the middle changes parent", [&] { mid->transform().set_parent(other); }},
      {"the middle changes parent keeping its place", [&] { mid->transform().set_parent(root, true); }},
      {"the middle becomes a root", [&] { mid->transform().set_parent(nullptr); }},
      {"the new parent moves",
       [&] {
         mid->transform().set_parent(other);
         leaf->transform().position();  // kept now; the next change must forget it
         other->transform().look_at({0, 3, 0});
       }},
  };
  for (const Case& c : cases) {
    // Read everything first, so each change meets kept placements.
    for (Object* o : {root, mid, leaf, other}) o->transform().position();
    c.change();
    for (Object* o : {root, mid, leaf, other})
      EXPECT_TRUE(same_bits(from_root(*o), *o)) << c.what << ": " << o->name();
  }
}

TEST(TransformTest, EulerTurnsAreGlmsToTheBitZeroAnglesIncluded) {
  const Vec3 angles[] = {{0, 90, 0}, {0, -0.f, 0}, {-0.f, 33, -0.f}, {12, 0, 0}, {0, 0, -170}, {5, 275, -40}};
  for (const Vec3 d : angles) {
    const Vec3 r = glm::radians(d);
    const Quat expected = glm::angleAxis(r.y, Vec3(0, 1, 0)) * glm::angleAxis(r.x, Vec3(1, 0, 0)) *
                          glm::angleAxis(r.z, Vec3(0, 0, 1));
    const Quat got = eng::quat_from_euler(d);
    EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << d.x << " " << d.y << " " << d.z;
  }
}

}  // namespace
