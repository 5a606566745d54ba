// The ray index of a large static mesh stands in for Bullet's own tree walk: every ray must
// report the same triangles with the same fractions and normals, in the same order.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/physics/bullet_world.h"

namespace eng {
namespace {

struct Hit {
  btScalar fraction;
  btScalar nx, ny, nz;
  int triangle;
  friend bool operator==(const Hit&, const Hit&) = default;
};

// Records what the triangle test reports. Closest: each hit shortens the ray, as a closest
// hit callback does; otherwise every triangle the segment crosses is reported.
struct Recorder : btTriangleRaycastCallback {
  Recorder(const btVector3& from, const btVector3& to, bool closest)
      : btTriangleRaycastCallback(from, to), closest(closest) {}
  btScalar reportHit(const btVector3& n, btScalar fraction, int, int triangle) override {
    hits.push_back({fraction, n.x(), n.y(), n.z(), triangle});
    return closest ? fraction : m_hitFraction;
  }
  bool closest;
  std::vector<Hit> hits;
};

// Bumpy ground of uneven squares, a long thin strip across it, and a pair of triangles laid
// twice on the same spot, so that two hits tie and only the order decides between them.
struct Terrain {
  std::vector<float> vertices;
  std::vector<int> indices;
  std::vector<float> xs, zs;  // the grid lines, where rays meet edges and corners
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<btBvhTriangleMeshShape> shape;

  Terrain() {
    constexpr int n = 24;
    float x = -30;
    for (int i = 0; i < n; ++i, x += 1.f + static_cast<float>(i % 3)) xs.push_back(x);
    float z = -20;
    for (int i = 0; i < n; ++i, z += 0.75f + static_cast<float>(i % 4) * 0.5f) zs.push_back(z);
    auto vertex = [&](float vx, float vy, float vz) {
      vertices.insert(vertices.end(), {vx, vy, vz});
      return static_cast<int>(vertices.size() / 3 - 1);
    };
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        vertex(xs[static_cast<std::size_t>(i)],
               std::sin(0.7f * static_cast<float>(i)) * std::cos(0.4f * static_cast<float>(j)),
               zs[static_cast<std::size_t>(j)]);
    for (int j = 0; j + 1 < n; ++j)
      for (int i = 0; i + 1 < n; ++i) {
        const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
        indices.insert(indices.end(), {a, c, b, b, c, d});
      }
    const int s0 = vertex(xs.front(), 0.3f, 0), s1 = vertex(xs.back(), 0.3f, 0.4f),
              s2 = vertex(xs.back(), 0.3f, 0.6f);
    indices.insert(indices.end(), {s0, s1, s2});
    for (int twice = 0; twice < 2; ++twice) {
      const int a = vertex(2, 2, 2), b = vertex(6, 2, 2), c = vertex(2, 2, 6), d = vertex(6, 2, 6);
      indices.insert(indices.end(), {a, c, b, b, c, d});
    }
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(indices.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = static_cast<int>(vertices.size() / 3);
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
    part.m_vertexStride = 3 * sizeof(float);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    array = std::make_unique<btTriangleIndexVertexArray>();
    array->addIndexedMesh(part, PHY_INTEGER);
    shape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
  }
};

TEST(MeshRayIndex, ReportsWhatTheTreeWalkReportsInItsOrder) {
  Terrain t;
  const auto index = MeshRayIndex::build(*t.shape, t.vertices, t.indices);
  ASSERT_NE(index, nullptr);
  EXPECT_GT(index->nx, 1);

  std::mt19937 random(7);
  auto in = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  auto pick = [&](const std::vector<float>& v) { return v[random() % v.size()]; };
  struct Ray {
    btVector3 from, to;
  };
  std::vector<Ray> rays;
  for (int k = 0; k < 400; ++k) {
    const float x = in(t.xs.front() - 3, t.xs.back() + 3), z = in(t.zs.front() - 3, t.zs.back() + 3);
    rays.push_back({{x, 3, z}, {x, -2, z}});                                      // a wheel's ray
    rays.push_back({{pick(t.xs), 3, pick(t.zs)}, {pick(t.xs), -2, pick(t.zs)}});  // corner to corner
    rays.push_back({{pick(t.xs), 3, z}, {pick(t.xs), -3, z}});                    // along grid lines
    rays.push_back({{x, 2.5f, z}, {x + in(-2, 2), -1.5f, z + in(-2, 2)}});        // slanted
    rays.push_back({{x, -3, z}, {x, 3, z}});                                      // from below
    rays.push_back({{x, in(-1, 1), z}, {x + in(-3, 3), in(-1, 1), z}});           // level, short
    rays.push_back({{in(2, 6), 3, in(2, 6)}, {in(2, 6), 1, in(2, 6)}});           // onto the doubled pair
    rays.push_back({{x, 2, z}, {x + in(-60, 60), -1, z + in(-60, 60)}});          // long
  }
  int indexed = 0, hit = 0, tied = 0;
  for (const Ray& r : rays)
    for (const bool closest : {true, false}) {
      Recorder walk(r.from, r.to, closest), cells(r.from, r.to, closest);
      t.shape->performRaycast(&walk, r.from, r.to);
      if (!index->cast(r.from, r.to, cells)) continue;
      ++indexed;
      hit += !walk.hits.empty();
      tied += walk.hits.size() > 1 && walk.hits[0].fraction == walk.hits[1].fraction;
      ASSERT_EQ(cells.hits, walk.hits) << "from (" << r.from.x() << ", " << r.from.y() << ", " << r.from.z()
                                       << ") to (" << r.to.x() << ", " << r.to.y() << ", " << r.to.z() << ")";
    }
  // The index answered all but the long rays itself, and the rays met the mesh, its ties
  // included.
  EXPECT_GT(indexed, static_cast<int>(rays.size()) * 2 * 3 / 4);
  EXPECT_GT(hit, indexed / 2);
  EXPECT_GT(tied, 10);
}

TEST(MeshRayIndex, IsLeftOutWhereTheWalkIsCheapOrBulletScales) {
  Terrain t;
  std::vector<int> few(t.indices.begin(), t.indices.begin() + 3 * 20);
  EXPECT_EQ(MeshRayIndex::build(*t.shape, t.vertices, few), nullptr);
  t.shape->setLocalScaling(btVector3(2, 1, 2));
  EXPECT_EQ(MeshRayIndex::build(*t.shape, t.vertices, t.indices), nullptr);
}

}  // namespace
}  // namespace eng
