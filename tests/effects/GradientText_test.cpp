/*
 * Checks how GradientText recolours a text mesh between EndColor at the low end and StartColor at
 * the high end. Most tests pass a handmade strip straight to on_mesh_rebuild, which edits it in
 * place, and compare the colours as bytes. The last one puts the effect on a real label and lets
 * stepped frames trigger the rebuild, including after it is disabled and enabled again.
 */
#include "effects/GradientText.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/widgets.h"
#include "tests/support/harness.h"

namespace {

using C32 = eng::Color32;

// Rounding recovers the exact byte from a channel stored as a fraction of 255. Truncating here
// could turn a stored 127 into 126 and blur the truncation these tests look for.
C32 bytes(const eng::Color& c) {
  const auto b = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// A strip of vertices along one axis: the given coordinates on both x and y, one triangle
// list using them all.
eng::TextMesh strip(std::initializer_list<float> coords) {
  eng::TextMesh m;
  for (float c : coords) m.vertices.push_back({{c, c, 0}, eng::kWhite, {0.25f, 0.75f}});
  // The indices matter, because the gradient measures its extent through them and not from the
  // vertex list.
  for (std::uint32_t i = 0; i < m.vertices.size(); ++i) m.indices.push_back(i);
  return m;
}

// Tests that set no colours depend on the defaults: StartColor white, EndColor opaque black,
// Offset 0.
class GradientTextTest : public ::testing::Test {
 protected:
  GradientTextTest() {
    h.load([&](eng::Scene& s) { g = &s.create("Title").add<GradientText>(); });
  }
  test::Harness h;
  GradientText* g = nullptr;
};

TEST_F(GradientTextTest, EndsTakeTheEndColoursOnEitherAxisAndTheMiddleIsLinear) {
  for (auto type : {GradientText::Type::Vertical, GradientText::Type::Horizontal}) {
    g->GradientType = type;
    // The highest value sits in the middle of the list, so the ends must be found by value and not
    // by order. The last vertex lies at (10 + 10) / 40 = 0.5.
    auto m = strip({-10, 30, 10});
    g->on_mesh_rebuild(m);
    EXPECT_EQ(bytes(m.vertices[0].color), (C32{0, 0, 0, 255}));        // lowest: EndColor
    EXPECT_EQ(bytes(m.vertices[1].color), (C32{255, 255, 255, 255}));  // highest: StartColor
    EXPECT_EQ(bytes(m.vertices[2].color), (C32{127, 127, 127, 255}));  // halfway, 127.5 truncated
    // Only the colours change.
    EXPECT_EQ(m.vertices[2].position, eng::Vec3(10, 10, 0));
    EXPECT_EQ(m.vertices[2].uv, eng::Vec2(0.25f, 0.75f));
  }
}

TEST_F(GradientTextTest, OffsetShiftsTowardEndColorAndClamps) {
  const struct {
    float offset;
    // The offset is taken from the position before clamping to 0..1. With 0.5 the top becomes 1 -
    // 0.5 = 0.5, giving 127, and the middle becomes 0; with -0.5 the bottom becomes 0.5 and the
    // middle reaches 1.
    C32 low, mid, high;
  } cases[] = {
      {1.5f, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},
      {-1.5f, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
      {0.5f, {0, 0, 0, 255}, {0, 0, 0, 255}, {127, 127, 127, 255}},
      {-0.5f, {127, 127, 127, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
  };
  for (const auto& c : cases) {
    g->Offset = c.offset;
    auto m = strip({0, 5, 10});
    g->on_mesh_rebuild(m);
    EXPECT_EQ(bytes(m.vertices[0].color), c.low) << c.offset;
    EXPECT_EQ(bytes(m.vertices[1].color), c.mid) << c.offset;
    EXPECT_EQ(bytes(m.vertices[2].color), c.high) << c.offset;
  }
}

TEST_F(GradientTextTest, EachChannelIsTruncatedOnItsOwn) {
  // Green falls towards StartColor while the other channels rise, so a blend that handled only one
  // direction would show up. Alpha is blended as well.
  g->StartColor = {200, 101, 51, 255};
  g->EndColor = {0, 255, 0, 0};
  auto m = strip({0, 10, 5});
  g->on_mesh_rebuild(m);
  // t = 0.5: 100, 255 - 77 = 178, 25.5 -> 25, 127.5 -> 127.
  EXPECT_EQ(bytes(m.vertices[2].color), (C32{100, 178, 25, 127}));
  EXPECT_EQ(bytes(m.vertices[0].color), (C32{0, 255, 0, 0}));
}

TEST_F(GradientTextTest, ExtentComesFromTheTrianglesVertices) {
  auto m = strip({0, 10});
  m.vertices.push_back({{0, 40, 0}, eng::kWhite, {}});  // in no triangle: does not widen the span
  g->on_mesh_rebuild(m);
  // The span stays 0 to 10, so this vertex is the top. Had the loose one at 40 counted, it would
  // sit at 0.25 and come out dark grey.
  EXPECT_EQ(bytes(m.vertices[1].color), (C32{255, 255, 255, 255}));
  EXPECT_EQ(bytes(m.vertices[2].color), (C32{255, 255, 255, 255}));  // past the top: clamped
}

TEST_F(GradientTextTest, DegenerateInputs) {
  // No vertices: left alone.
  eng::TextMesh empty;
  g->on_mesh_rebuild(empty);
  EXPECT_TRUE(empty.vertices.empty());

  // Every vertex on one coordinate: all StartColor, whatever the offset.
  g->StartColor = {10, 20, 30, 40};
  // A zero span leaves no position to divide out. The 1.5 case shows the offset is not applied
  // either, since it would otherwise push every vertex to EndColor.
  for (float offset : {0.f, 1.5f}) {
    g->Offset = offset;
    auto flat = strip({3, 3, 3});
    g->on_mesh_rebuild(flat);
    for (const auto& v : flat.vertices) EXPECT_EQ(bytes(v.color), (C32{10, 20, 30, 40}));
  }

  // An unknown gradient type, or a disabled effect, changes nothing.
  g->Offset = 0;
  g->GradientType = static_cast<GradientText::Type>(7);
  // One white mesh serves both checks, as neither call may write to it. A working gradient would
  // turn vertex 0 into EndColor.
  auto m = strip({0, 10});
  g->on_mesh_rebuild(m);
  EXPECT_EQ(m.vertices[0].color, eng::kWhite);
  g->GradientType = GradientText::Type::Vertical;
  g->set_enabled(false);
  g->on_mesh_rebuild(m);
  EXPECT_EQ(m.vertices[0].color, eng::kWhite);
}

TEST(GradientTextOnLabel, GlyphBottomsAreEndColorTopsStartColorAndSwitchingItRebuilds) {
  test::Harness h;
  eng::Text* label = nullptr;
  GradientText* g = nullptr;
  h.load([&](eng::Scene& s) {
    eng::Object& o = s.create("Title");
    o.add<eng::RectTransform>().size = {400, 80};
    label = &o.add<eng::Text>();
    label->set_text("MENU");
    // Differs from both gradient colours, so the checks below can tell a recoloured vertex from a
    // plain one.
    label->set_color({0.5f, 0.5f, 1, 1});
    g = &o.add_with<GradientText>([](GradientText& gt) {
      gt.StartColor = {255, 200, 0, 255};
      gt.EndColor = {200, 0, 0, 255};
    });
  });
  EXPECT_STREQ(GradientText::kMenuPath, "UI/Effects/Gradient");
  h.step();
  const auto& vs = label->mesh().vertices;
  ASSERT_FALSE(vs.empty());
  float lo = 1e9f, hi = -1e9f;
  for (const auto& v : vs) lo = std::min(lo, v.position.y), hi = std::max(hi, v.position.y);
  for (const auto& v : vs) {
    // Exact float comparison works because lo and hi were copied from these same vertices.
    if (v.position.y == lo) {
      EXPECT_EQ(bytes(v.color), (C32{200, 0, 0, 255}));
    }
    if (v.position.y == hi) {
      EXPECT_EQ(bytes(v.color), (C32{255, 200, 0, 255}));
    }
  }

  // The switch alone must cause a rebuild on the next step, as nothing else about the label
  // changes.
  g->set_enabled(false);
  h.step();
  for (const auto& v : label->mesh().vertices) EXPECT_EQ(v.color, (eng::Color{0.5f, 0.5f, 1, 1}));
  g->set_enabled(true);
  h.step();
  EXPECT_NE(label->mesh().vertices.front().color, (eng::Color{0.5f, 0.5f, 1, 1}));
}

}  // namespace
