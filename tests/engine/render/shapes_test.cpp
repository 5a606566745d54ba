#include "engine/render/shapes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using eng::MeshData;
using eng::Vec3;

// Two quads meeting along x = 1, the second tilted up by `fold_deg`; separate vertices at
// the seam, as road strips are built.
MeshData folded_strip(float fold_deg) {
  const float a = glm::radians(fold_deg);
  const Vec3 far(1 + std::cos(a), std::sin(a), 0);
  MeshData m;
  m.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1},           {0, 0, 1},  // flat quad
                {1, 0, 0}, far,       far + Vec3(0, 0, 1), {1, 0, 1}};
  // Wound so both faces look up (+Y).
  m.indices = {0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6};
  return m;
}

TEST(CreaseShaded, GentleFoldsShadeSmoothAndSharpCornersStayFlat) {
  const struct {
    float fold_deg;
    bool smooth;
  } cases[] = {{10, true}, {30, true}, {60, false}, {90, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fold_deg);
    const MeshData m = eng::crease_shaded(folded_strip(c.fold_deg), 40);
    ASSERT_EQ(m.vertices.size(), 12u);
    ASSERT_EQ(m.normals.size(), 12u);
    for (std::size_t i = 0; i < m.vertices.size(); ++i) {
      const Vec3 p = m.vertices[i], n = m.normals[i];
      EXPECT_NEAR(glm::length(n), 1, 1e-5f);
      if (p.x < 0.5f) {
        EXPECT_NEAR(n.y, 1, 1e-5f) << "away from the seam the flat quad stays flat";
      }
      if (std::abs(p.x - 1) < 1e-6f && std::abs(p.y) < 1e-6f) {
        if (c.smooth) {
          EXPECT_LT(n.y, 0.9999f) << "the seam's normal leans between the faces";
        } else {
          EXPECT_TRUE(std::abs(n.y - 1) < 1e-5f || std::abs(n.y - std::cos(glm::radians(c.fold_deg))) < 1e-4f)
              << "a sharp fold keeps each face's own normal: " << n.y;
        }
      }
    }
  }
}

TEST(CreaseShaded, BrokenTrianglesAreDropped) {
  MeshData m = folded_strip(10);
  m.indices.insert(m.indices.end(), {0, 0, 1, 0, 1, 99});  // degenerate, out of range
  EXPECT_EQ(eng::crease_shaded(m, 40).vertices.size(), 12u);
}

}  // namespace
