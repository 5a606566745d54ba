// The buildings' looks: what stops the car is what the player sees. Walls and roofs stay
// inside the lot's collider box, storeys keep a storey's height, every wall quad reads one
// row of the facade atlas, and only the shops' awnings reach over the pavement, above a
// car's roof.
#include "content/scenes/city_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using content::BlockLook;
using content::FacadeStyle;

struct Case {
  const char* what;
  BlockLook look;
};

const Case kCases[] = {
    {"a low plaster house", {.size = {9, 6, 8}, .front = 0, .style = FacadeStyle::Plaster, .house = true}},
    {"a narrow brick house facing -x",
     {.size = {6, 5, 11}, .front = 3, .style = FacadeStyle::Brick, .house = true}},
    {"a row of shops", {.size = {14, 5, 10}, .front = 2, .style = FacadeStyle::Brick, .shops = true}},
    {"a mid-rise with shops facing +x",
     {.size = {12, 15, 18}, .front = 1, .style = FacadeStyle::Concrete, .shops = true, .seed = 4}},
    {"a glass tower on a podium", {.size = {20, 26, 16}, .front = 0, .style = FacadeStyle::Glass, .seed = 9}},
    {"a tower too narrow for a setback", {.size = {12, 24, 22}, .front = 2, .style = FacadeStyle::Concrete}},
};

constexpr float kEps = 1e-3f;

bool inside(const BlockLook& l, eng::Vec3 p) {
  return std::abs(p.x) <= l.size.x / 2 + kEps && std::abs(p.z) <= l.size.z / 2 + kEps && p.y >= -kEps &&
         p.y <= l.size.y + kEps;
}

TEST(CityBlocks, WallsAndRoofsStayInsideTheColliderAndKeepTheirStoreys) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const content::BlockMeshes b = content::build_block(c.look);
    ASSERT_FALSE(b.walls.indices.empty());
    ASSERT_FALSE(b.roofs.indices.empty());
    ASSERT_EQ(b.walls.uvs.size(), b.walls.vertices.size());
    for (eng::Vec3 p : b.walls.vertices) EXPECT_TRUE(inside(c.look, p)) << p.x << " " << p.y << " " << p.z;
    for (eng::Vec3 p : b.roofs.vertices) EXPECT_TRUE(inside(c.look, p)) << p.x << " " << p.y << " " << p.z;
    // The walls reach the box's top (a house's ridge does it for its walls).
    float top = 0;
    for (eng::Vec3 p : b.walls.vertices) top = std::max(top, p.y);
    for (eng::Vec3 p : b.roofs.vertices) top = std::max(top, p.y);
    EXPECT_NEAR(top, c.look.size.y, 0.01f);
    // Every wall quad: one atlas row, a storey high or a parapet's height, never stretched.
    for (std::size_t i = 0; i + 5 < b.walls.indices.size(); i += 6) {
      if (b.walls.indices[i + 5] != b.walls.indices[i] + 3) {
        i -= 3;  // a gable's triangle
        continue;
      }
      const unsigned v0 = b.walls.indices[i];
      float ylo = 1e9f, yhi = -1e9f, vlo = 1e9f, vhi = -1e9f;
      for (unsigned k = v0; k < v0 + 4; ++k) {
        ylo = std::min(ylo, b.walls.vertices[k].y), yhi = std::max(yhi, b.walls.vertices[k].y);
        vlo = std::min(vlo, b.walls.uvs[k].y), vhi = std::max(vhi, b.walls.uvs[k].y);
      }
      const int row = static_cast<int>(std::floor(vlo * content::kFacadeRows));
      EXPECT_LT(vhi, static_cast<float>(row + 1) / content::kFacadeRows) << "a quad reads two rows";
      EXPECT_GT(vhi - vlo, 0.8f / content::kFacadeRows) << "a quad reads most of its row";
      const float h = yhi - ylo;
      if (row == content::kRowParapet)
        EXPECT_NEAR(h, 0.7f, 0.01f);
      else
        EXPECT_TRUE(h > 2.5f && h < 4.5f) << "storey of " << h << " m in row " << row;
    }
    // Fittings stand on the roof, inside the footprint.
    for (const content::RoofProp& p : b.props) {
      EXPECT_LE(std::abs(p.at.x), c.look.size.x / 2) << p.model;
      EXPECT_LE(std::abs(p.at.z), c.look.size.z / 2) << p.model;
      EXPECT_GT(p.at.y, c.look.size.y * 0.5f) << p.model;
    }
  }
}

// Front faces as the renderer counts them (the roads' winding): the lit shader turns a back
// face's normal over, so a wall wound the other way would be lit from inside.
TEST(CityBlocks, EveryTriangleFacesAlongItsNormal) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const content::BlockMeshes b = content::build_block(c.look);
    for (const eng::MeshData* m : {&b.walls, &b.roofs, &b.awnings})
      for (std::size_t i = 0; i + 2 < m->indices.size(); i += 3) {
        const eng::Vec3 p0 = m->vertices[m->indices[i]], p1 = m->vertices[m->indices[i + 1]],
                        p2 = m->vertices[m->indices[i + 2]];
        ASSERT_GT(glm::dot(glm::cross(p1 - p0, p2 - p0), m->normals[m->indices[i]]), 0)
            << "triangle " << i / 3;
      }
  }
}

TEST(CityBlocks, OnlyShopsHaveAwningsAndTheyHangOverTheirFrontAboveACar) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const content::BlockMeshes b = content::build_block(c.look);
    EXPECT_EQ(!b.awnings.indices.empty(), c.look.shops);
    const eng::Vec3 normals[4] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
    const eng::Vec3 n = normals[c.look.front];
    const float face = std::abs(glm::dot(n, c.look.size / 2.f));
    for (eng::Vec3 p : b.awnings.vertices) {
      EXPECT_GE(p.y, 2.6f) << "an awning low enough to meet a car's roof";
      const float out = glm::dot(p, n) - face;
      EXPECT_GE(out, -kEps) << "an awning on the wrong side";
      EXPECT_LE(out, 1.f + kEps);
    }
  }
}

TEST(CityBlocks, TheStreetFloorFacesTheFrontAndTheSameLotBuildsTheSameBlock) {
  BlockLook shop{.size = {14, 9, 10}, .front = 2, .style = FacadeStyle::Brick, .shops = true, .seed = 3};
  const content::BlockMeshes a = content::build_block(shop), b = content::build_block(shop);
  EXPECT_EQ(a.walls.vertices, b.walls.vertices);
  ASSERT_EQ(a.props.size(), b.props.size());
  // The shop row is read by the front's street floor alone.
  const float shop_v = (static_cast<float>(content::kRowShop) + 0.5f) / content::kFacadeRows;
  int shopFronts = 0;
  for (std::size_t k = 0; k + 3 < a.walls.vertices.size(); k += 4)
    if (std::abs(a.walls.uvs[k].y - shop_v) < 0.5f / content::kFacadeRows) {
      ++shopFronts;
      EXPECT_NEAR(a.walls.normals[k].z, -1, 1e-5f);
      EXPECT_LT(a.walls.vertices[k].y, 4.5f);
    }
  EXPECT_EQ(shopFronts, 1);
}

}  // namespace
