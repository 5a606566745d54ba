/*
 * Builds UI batches from small scenes and checks the vertices, indices and draws that come out.
 * The fixture puts widgets under one canvas; a test changes a component, builds again and
 * compares, mostly without running a frame in between. Positions are window pixels with y down,
 * and the figures come from a 1280x720 reference size, where the usual widget spans 540 to 740 by
 * 310 to 410. The later tests stand apart from the fixture: one checks an immediate label against
 * a scene image, the other hands batches made quad by quad to covers_window.
 */
#include "engine/render/ui_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/anim/animator.h"
#include "engine/ui/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/widgets.h"
#include "tests/support/harness.h"

namespace {

// Expected vertex counts follow from four vertices to a quad.
class RenderUiBatch : public ::testing::Test {
 protected:
  // A canvas with one widget centred at (640, 360), 200x100 reference pixels.
  eng::Object& widget(const char* name = "W") {
    // Loaded on the first call only, so later widgets share the canvas, and a test that never
    // calls this can load canvases of its own.
    if (!canvas_) {
      canvas_ = h_.load([](eng::Scene& s) { s.create("Canvas").add<eng::Canvas>(); }).find("Canvas");
    }
    auto& o = h_.scene().create(name, canvas_);
    // Only the size is set. The default anchors must keep the rectangle in the middle of the
    // canvas: 640 ± 100 across and 360 ± 50 down.
    auto& r = o.add<eng::RectTransform>();
    r.size = {200, 100};
    return o;
  }
  // Starts from a new batch each time and reads the scene as it stands, without stepping the game,
  // so a test can change a component and build again at once. The null is the font: these batches
  // hold no text.
  eng::UiBatch build(eng::UiState state = {}, float w = 1280, float hgt = 720, float time = 0) {
    eng::UiBatch b;
    eng::build_ui(h_.game(), {w, hgt}, state, nullptr, time, b);
    return b;
  }
  // The box starts inside out, so the first vertex sets both corners. An empty batch comes back
  // that way, with hi at -1e9, so check that there are vertices before using the result.
  static std::pair<eng::Vec2, eng::Vec2> bounds(const eng::UiBatch& b) {
    eng::Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (const auto& v : b.vertices) {
      lo = glm::min(lo, eng::Vec2(v.x, v.y));
      hi = glm::max(hi, eng::Vec2(v.x, v.y));
    }
    return {lo, hi};
  }

  test::Harness h_;
  // Not owned by the fixture; null until widget() has loaded its scene.
  eng::Object* canvas_ = nullptr;
};

TEST_F(RenderUiBatch, ImageMapsReferenceRectToWindow) {
  auto& img = widget().add<eng::Image>();
  img.color = {1, 0, 0, 1};
  // The same layout on the reference size and on a window twice as wide and as tall.
  for (float scale : {1.f, 2.f}) {
    // Both windows keep the reference shape of 16:9, so one factor serves both axes: at 2 the left
    // edge goes from 540 to 1080.
    const eng::UiBatch b = build({}, 1280 * scale, 720 * scale);
    ASSERT_EQ(b.vertices.size(), 4u);
    const auto [lo, hi] = bounds(b);
    EXPECT_FLOAT_EQ(lo.x, 540 * scale);
    EXPECT_FLOAT_EQ(hi.x, 740 * scale);
    EXPECT_FLOAT_EQ(lo.y, 310 * scale);  // y down from the top
    EXPECT_FLOAT_EQ(hi.y, 410 * scale);
    EXPECT_EQ(b.draws.front().texture, "");
  }
}

TEST_F(RenderUiBatch, FillAmountShortensFromTheLeft) {
  auto& img = widget().add<eng::Image>();
  // The right edge is 540 + 200 * fill: 0.25 gives 590 and 0.5 gives 640. A fill of 1.5 is held at
  // the full width, and 0 gives no quad at all instead of one with no width.
  const struct {
    float fill;
    std::size_t quads;
    float right;
  } cases[] = {{1, 1, 740}, {0.5f, 1, 640}, {0.25f, 1, 590}, {0, 0, 0}, {1.5f, 1, 740}};
  for (const auto& c : cases) {
    img.fill_amount = c.fill;
    const eng::UiBatch b = build();
    ASSERT_EQ(b.vertices.size(), c.quads * 4) << "fill " << c.fill;
    // With nothing drawn, bounds() would only return its starting values.
    if (c.quads) {
      EXPECT_FLOAT_EQ(bounds(b).second.x, c.right) << "fill " << c.fill;
    }
  }
}

TEST_F(RenderUiBatch, RoundedSpritesAreNineSliced) {
  widget().add<eng::Image>().sprite = "rounded";
  // Three columns by three rows of quads, 36 vertices.
  EXPECT_EQ(build().vertices.size(), 9u * 4);
}

TEST_F(RenderUiBatch, ButtonLooks) {
  auto& o = widget();
  auto& img = o.add<eng::Image>();
  img.color = {0.5f, 1, 1, 1};
  auto& button = o.add<eng::Button>();
  EXPECT_EQ(build().vertices[0].color, (eng::Color{0.5f, 1, 1, 1}));
  // Which button is pressed or focused comes in through UiState as a pointer; the button itself is
  // not changed. Green starts at 1, so a darker look shows there, while alpha has to stay at 1 to
  // tell it from the disabled look.
  const eng::Color pressed = build({.pressed = &button}).vertices[0].color;
  EXPECT_LT(pressed.g, 1.f);
  EXPECT_EQ(pressed.a, 1.f);
  button.interactable = false;
  EXPECT_LT(build().vertices[0].color.a, 1.f) << "a disabled button is see-through";
  // The focus adds an outline of four bars.
  button.interactable = true;
  // The image's own quad comes to 4 vertices and the four bars to 16.
  EXPECT_EQ(build({.focused = &button}).vertices.size(), 4u + 16u);
}

TEST_F(RenderUiBatch, InactiveAndDisabledWidgetsAreNotDrawn) {
  auto& o = widget();
  auto& img = o.add<eng::Image>();
  img.set_enabled(false);
  EXPECT_TRUE(build().vertices.empty());
  // The image goes back on before its object is switched off, so the second check is about the
  // object alone.
  img.set_enabled(true);
  o.set_active(false);
  EXPECT_TRUE(build().vertices.empty());
}

TEST_F(RenderUiBatch, SliderShowsItsValue) {
  auto& s = widget().add<eng::Slider>();
  s.max_value = 10;
  s.set_value(5);
  const eng::UiBatch b = build();
  // Track (nine-sliced), fill (nine-sliced) and the knob, centred at half the width.
  const auto& knob = b.draws.back();
  EXPECT_EQ(knob.texture, "circle");
  float kx = 0;
  // Averages over the indices, not the vertices. Two triangles name the ends of their shared
  // diagonal twice, but those are opposite corners, so the mean is still the centre of the quad:
  // 540 + 200 * 5 / 10 = 640.
  for (std::uint32_t i = knob.first_index; i < knob.first_index + knob.index_count; ++i)
    kx += b.vertices[b.indices[i]].x;
  EXPECT_NEAR(kx / static_cast<float>(knob.index_count), 640, 0.01);
}

TEST_F(RenderUiBatch, ScaleAndChildrenFollowTheParent) {
  auto& parent = widget("Parent");
  parent.add<eng::Image>();
  parent.transform().set_local_scale({0.5f, 0.5f, 1});
  auto& child = h_.scene().create("Child", &parent);
  auto& r = child.add<eng::RectTransform>();
  // Equal anchors pin the child to a point and leave its size alone. Anchor y runs up while window
  // y runs down, so 1 here is y = 310 and not 410.
  r.anchor_min = r.anchor_max = {1, 1};  // the parent's top right corner
  r.size = {20, 20};
  child.add<eng::Image>();
  const eng::UiBatch b = build();
  ASSERT_EQ(b.vertices.size(), 8u);
  // Halved about the parent's centre, the corner moves from (740, 310) to (690, 335).
  float cx = 0, cy = 0;
  // A parent is drawn before its children, so vertices 0 to 3 are the parent's and 4 to 7 the
  // child's. The mean of four corners is the child's centre.
  for (std::size_t i = 4; i < 8; ++i) {
    cx += b.vertices[i].x / 4;
    cy += b.vertices[i].y / 4;
  }
  EXPECT_NEAR(cx, 690, 0.01);
  EXPECT_NEAR(cy, 335, 0.01);
}

TEST_F(RenderUiBatch, ShineSweepsAcrossWhileEnabled) {
  auto& o = widget();
  o.add<eng::Image>();
  auto& shine = o.add<eng::Shine>();
  const eng::UiBatch during = build({}, 1280, 720, 0.45f);
  ASSERT_EQ(during.vertices.size(), 8u);
  // A shine_center above -1 marks the vertices of the moving band. The image below it has to stay
  // under -1, or it would be lit as well.
  EXPECT_GT(during.vertices[4].shine_center, -1);
  EXPECT_LT(during.vertices[0].shine_center, -1);
  EXPECT_EQ(build({}, 1280, 720, 2.0f).vertices.size(), 4u) << "between sweeps there is no band";
  shine.set_enabled(false);
  EXPECT_EQ(build({}, 1280, 720, 0.45f).vertices.size(), 4u);
}

TEST_F(RenderUiBatch, CanvasesDrawBySortOrder) {
  h_.load([](eng::Scene& s) {
    // Top is made first on purpose: if canvases were drawn in the order of creation, red would
    // come first and the test would fail.
    for (auto [name, order, color] :
         {std::tuple{"Top", 5, eng::kRed}, std::tuple{"Bottom", -1, eng::kGreen}}) {
      auto& c = s.create(name);
      c.add<eng::Canvas>().sort_order = order;
      auto& w = s.create(std::string(name) + " image", &c);
      w.add<eng::RectTransform>();
      w.add<eng::Image>().color = color;
    }
  });
  const eng::UiBatch b = build();
  ASSERT_EQ(b.vertices.size(), 8u);
  EXPECT_EQ(b.vertices[0].color, eng::kGreen);
  EXPECT_EQ(b.vertices[4].color, eng::kRed);
}

TEST_F(RenderUiBatch, PulsingAnimatorGrowsTheWidget) {
  auto& o = widget();
  o.add<eng::Image>();
  auto& anim = o.add<eng::Animator>();
  anim.play("Enable Anim");
  // The animator moves only when frames run, so this test has to step the game before it builds.
  h_.run_seconds(0.4);  // the pulse's peak is at 0.4 s
  const auto [lo, hi] = bounds(build());
  EXPECT_GT(hi.x - lo.x, 210);
  // No frame runs after the switch-off, so the very next build must already show the plain 200
  // pixels.
  anim.set_enabled(false);
  const auto [lo2, hi2] = bounds(build());
  EXPECT_FLOAT_EQ(hi2.x - lo2.x, 200);
}

}  // namespace

namespace {

// Draws one immediate label a frame, as the frame-time overlay does.
class OneLabel : public eng::Component {
 public:
  void on_gui(eng::Gui& gui) override { gui.label(20, 30, 300, 40, "FPS 60", 24, eng::kGreen); }
};

TEST(RenderUiBatchText, ImmediateLabelsDrawOnTopInScreenPixels) {
  const eng::FontAtlas* font = nullptr;
  try {
    font = &eng::FontAtlas::get_default();
  } catch (const eng::FontError& e) {
    // Where the default font cannot be had, the test is skipped and not failed, as there would be
    // no glyphs to count.
    GTEST_SKIP() << e.what();
  }
  test::Harness h;
  h.load([](eng::Scene& s) {
    auto& c = s.create("Canvas");
    c.add<eng::Canvas>();
    auto& w = s.create("Full", &c);
    // The image fills the reference size and so lies under the whole label; only the order of the
    // draws keeps the text visible.
    w.add<eng::RectTransform>().size = {1280, 720};
    w.add<eng::Image>();
    s.create("Overlay").add<OneLabel>();
  });
  h.step();
  eng::UiBatch b;
  eng::build_ui(h.game(), {1280, 720}, {}, font, 0, b);
  ASSERT_GE(b.draws.size(), 2u);
  EXPECT_EQ(b.draws.back().texture, eng::kFontTexture) << "the immediate pass comes last";
  const eng::UiDraw& text = b.draws.back();
  // F, P, S, 6 and 0 take a quad of six indices each and the space takes none, which makes 30.
  EXPECT_EQ(text.index_count, 5u * 6) << "five visible glyphs in \"FPS 60\"";
  for (std::uint32_t i = text.first_index; i < text.first_index + text.index_count; ++i) {
    const eng::UiVertex& v = b.vertices[b.indices[i]];
    // The label's box is 300x40 at (20, 30), so it ends at x = 320 and y = 70. Glyphs may pass it
    // by one pixel up or down, but not sideways.
    EXPECT_GE(v.x, 20);
    EXPECT_LE(v.x, 320);
    EXPECT_GE(v.y, 30 - 1);
    EXPECT_LE(v.y, 70 + 1);
    EXPECT_EQ(v.color, eng::kGreen);
  }
}

}  // namespace

// Whether the 2D layer hides the 3D picture: only a plain, opaque, upright quad that reaches
// every edge of the window does; see-through colour or texture, a shine, a gap at an edge or
// a turned quad let the world show.
TEST(RenderUiCover, OnlyAnOpaqueUprightQuadOverTheWholeWindowHidesTheWorld) {
  constexpr float kW = 1280, kH = 720;
  const eng::Color solid{0.1f, 0.1f, 0.2f, 1};
  // covers_window gets only texture names from the batch, so the caller tells it which of them are
  // opaque. Here glass is the one that is not.
  const auto opaque = [](const std::string& texture) { return texture != "glass"; };
  const auto full = [](eng::UiBatch& b, const std::string& texture, eng::Color c) {
    eng::add_rect(b, texture, 0, 0, kW, kH, c);
  };
  const struct {
    const char* name;
    std::function<void(eng::UiBatch&)> build;
    bool hides;
  } cases[] = {
      {"the splash's backdrop", [&](eng::UiBatch& b) { full(b, "white", solid); }, true},
      {"larger than the window",
       [&](eng::UiBatch& b) { eng::add_rect(b, "white", -5, -5, kW + 10, kH + 10, solid); }, true},
      {"under buttons and text",
       [&](eng::UiBatch& b) {
         // The covering quad goes in between two small ones, so looking at just the first or the
         // last draw would miss it.
         eng::add_rect(b, "button", 100, 100, 200, 80, solid);
         full(b, "white", solid);
         eng::add_rect(b, "glass", 300, 300, 50, 50, solid);
       },
       true},
      {"a pixel short of the right edge",
       [&](eng::UiBatch& b) { eng::add_rect(b, "white", 0, 0, kW - 1, kH, solid); }, false},
      {"see-through colour",
       [&](eng::UiBatch& b) {
         full(b, "white", {0, 0, 0, 0.6f});
       },
       false},
      {"see-through texture", [&](eng::UiBatch& b) { full(b, "glass", solid); }, false},
      {"with a shine",
       [&](eng::UiBatch& b) {
         full(b, "white", solid);
         // Colour and texture stay opaque here, so the shine alone decides the answer.
         for (eng::UiVertex& v : b.vertices) v.shine_center = 0.5f;
       },
       false},
      {"turned",
       [&](eng::UiBatch& b) {
         // A diamond whose box covers the window but whose corners leave it showing.
         const eng::Vec2 q[4] = {{kW / 2, -kH}, {2 * kW, kH / 2}, {kW / 2, 2 * kH}, {-kW, kH / 2}};
         eng::add_quad(b, "white", q, {0, 0}, {1, 1}, solid);
       },
       false},
      {"nothing", [](eng::UiBatch&) {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eng::UiBatch b;
    c.build(b);
    EXPECT_EQ(eng::covers_window(b, kW, kH, opaque), c.hides);
  }
}
