/*
 * Checks images and meshes made in code, with no window or GL context. Sprites are made by name
 * and judged by how much of them is opaque, a small image goes out to a PNG file and back, and
 * shapes are tested for outward normals and matching winding. The tests share only the alpha
 * helper, so they can run in any order.
 */
#include "engine/render/pixels.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/shapes.h"

namespace {

// A packed pixel holds red in its top byte and alpha in its lowest, hence the mask without a
// shift.
std::uint8_t alpha(const eng::Pixels& p, int x, int y) { return static_cast<std::uint8_t>(p.at(x, y) & 255); }

TEST(RenderPixels, SpritesHaveTheirShape) {
  const struct {
    const char* name;
    // The ring is the one sprite here with a hollow centre, and "white" the one that fills its
    // corners.
    bool centre, corner;
  } cases[] = {{"circle", true, false}, {"rounded", true, false}, {"star", true, false},
               {"ring", false, false},  {"white", true, true},    {"wheel", true, false}};
  for (const auto& c : cases) {
    const eng::Pixels p = eng::make_sprite(c.name);
    ASSERT_FALSE(p.empty()) << c.name;
    EXPECT_EQ(alpha(p, p.width / 2, p.height / 2) > 128, c.centre) << c.name;
    EXPECT_EQ(alpha(p, 0, 0) > 128, c.corner) << c.name;
  }
  const eng::Pixels g = eng::make_sprite("gradient");
  EXPECT_GT(alpha(g, 0, 0), 250);
  EXPECT_LT(alpha(g, 0, g.height - 1), 5);
  EXPECT_TRUE(eng::make_sprite("no such sprite").empty());
  EXPECT_TRUE(eng::make_texture("no such texture").empty());
  EXPECT_FALSE(eng::make_texture("asphalt").empty());
}

TEST(RenderPixels, PngRoundTripAndBadFiles) {
  // The process id keeps test runs at the same time from overwriting each other's file.
  const auto path =
      std::filesystem::temp_directory_path() / ("dm_pixels_test_" + std::to_string(::getpid()) + ".png");
  // One red and one blue pixel, so swapped channels or swapped pixels would show in the
  // comparison.
  eng::Pixels p{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
  std::string error;
  ASSERT_TRUE(eng::write_png(path, p, error)) << error;
  const eng::Pixels back = eng::read_png(path, error);
  EXPECT_EQ(back.rgba, p.rgba);
  std::filesystem::remove(path);
  // The file was just removed, so this read must fail and name the path in its error.
  EXPECT_TRUE(eng::read_png(path, error).empty());
  EXPECT_NE(error.find(path.string()), std::string::npos);
  EXPECT_FALSE(eng::write_png("/nonexistent-dir/x.png", p, error));
  // Sprite files are looked up by plain names only.
  EXPECT_TRUE(eng::load_sprite_file("../etc/passwd", {std::filesystem::temp_directory_path()}).empty());
}

TEST(RenderShapes, NormalsPointOutward) {
  for (eng::MeshShape s : {eng::MeshShape::Box, eng::MeshShape::Sphere, eng::MeshShape::Cylinder}) {
    const eng::MeshData m = eng::make_shape(s);
    ASSERT_EQ(m.normals.size(), m.vertices.size());
    // These shapes surround the origin, so a vertex's own position serves as its outward
    // direction.
    for (std::size_t i = 0; i < m.vertices.size(); ++i)
      EXPECT_GE(glm::dot(m.normals[i], m.vertices[i]), 0) << static_cast<int>(s) << " vertex " << i;
    // Triangles wind counter-clockwise around their normals.
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
      const eng::Vec3 a = m.vertices[m.indices[t]], b = m.vertices[m.indices[t + 1]],
                      c = m.vertices[m.indices[t + 2]];
      const eng::Vec3 face = glm::cross(b - a, c - a);
      // A triangle without area has a cross product near zero, which would fail the strict check
      // below.
      if (glm::length(face) < 1e-6f) continue;  // the sphere's slivers at its poles
      EXPECT_GT(glm::dot(face, m.normals[m.indices[t]]), 0) << static_cast<int>(s) << " triangle " << t / 3;
    }
  }
}

TEST(RenderShapes, RampRisesAlongZ) {
  const eng::MeshData m = eng::make_ramp();
  // Both start away from the expected 0.5, so a ramp with no high vertex fails instead of passing
  // unnoticed.
  float low_z = 1, high_z = -1;
  for (const eng::Vec3& v : m.vertices) {
    EXPECT_GE(v.y, 0);
    if (v.y > 0.99f) high_z = std::max(high_z, v.z), low_z = std::min(low_z, v.z);
  }
  EXPECT_FLOAT_EQ(low_z, 0.5f) << "only the back edge is high";
  EXPECT_FLOAT_EQ(high_z, 0.5f);
  // In the order 0, 2, 1 the edges are +z then +x, whose cross product is +y, so the normal points
  // up.
  const eng::MeshData tri{{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {}, {0, 2, 1}};
  const auto n = eng::smooth_normals(tri);
  EXPECT_NEAR(n[0].y, 1, 1e-6);
}

}  // namespace

namespace {

// Every sprite drawn in code is a 128-pixel square with something on it; with
// DM_SCREENSHOT_DIR set they are also laid out on one sheet to look at.
TEST(RenderPixels, EverySpriteIsASquareWithAShape) {
  const char* dir = std::getenv("DM_SCREENSHOT_DIR");
  const char* names[] = {"rounded",     "circle",  "ring",     "star",     "coin",     "arrow_left",
                         "arrow_right", "pause",   "play",     "wheel",    "gradient", "bar",
                         "flag",        "warning", "sound_on", "sound_off"};
  // Eight columns by two rows hold exactly the 16 names; a seventeenth would write past the buffer
  // unless the sheet grows.
  eng::Pixels sheet{128 * 8, 128 * 2, std::vector<std::uint8_t>(128 * 8 * 128 * 2 * 4, 40)};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    const eng::Pixels p = eng::make_sprite(names[i]);
    ASSERT_EQ(p.width, 128) << names[i];
    ASSERT_EQ(p.height, 128) << names[i];
    int covered = 0;
    for (std::size_t k = 3; k < p.rgba.size(); k += 4) covered += p.rgba[k] > 128;
    // At least a twentieth of the square, 819 of 16384 pixels, must be more than half opaque.
    EXPECT_GT(covered, 128 * 128 / 20) << names[i];
    EXPECT_LT(covered, 128 * 128) << names[i] << " is a plain square";
    const int ox = static_cast<int>(i % 8) * 128, oy = static_cast<int>(i / 8) * 128;
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        const std::size_t s = static_cast<std::size_t>((y * 128 + x) * 4);
        // Byte offset in the sheet: sprite 9 sits at column 1, row 1, so its first pixel is at
        // (128 * 1024 + 128) * 4 = 524800.
        const std::size_t d = static_cast<std::size_t>(((oy + y) * sheet.width + ox + x) * 4);
        const float a = p.rgba[s + 3] / 255.f;
        // Blends the sprite over the sheet's grey of 40, so clear pixels stay grey and opaque ones
        // keep their colour.
        for (int k = 0; k < 3; ++k)
          sheet.rgba[d + static_cast<std::size_t>(k)] =
              static_cast<std::uint8_t>(p.rgba[s + static_cast<std::size_t>(k)] * a + 40 * (1 - a));
        sheet.rgba[d + 3] = 255;
      }
  }
  if (!dir) return;
  std::string error;
  EXPECT_TRUE(eng::write_png(std::filesystem::path(dir) / "sprites.png", sheet, error)) << error;
}

}  // namespace
