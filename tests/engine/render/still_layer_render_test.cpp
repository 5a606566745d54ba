// The still layer against whole frames on the GL context: a studio with a turning table, a
// cube circling it, a still column and a see-through pane, drawn frame by frame by a renderer
// that keeps the still layer and by one that draws every frame whole. The pictures must be
// the same at every frame, also across what makes the layer stale: the camera moving, a
// still draw changing colour or going away, a smaller window, the sun turning.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "engine/core/game.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/ui/widgets.h"
#include "tests/engine/render/gl_fixture.h"
#include "tests/support/harness.h"

namespace {

using test::RenderGlTest;

eng::MeshRenderer& box(eng::Scene& s, const char* name, eng::Vec3 at, eng::Vec3 size, eng::Color color) {
  auto& o = s.create(name);
  o.transform().set_position(at);
  auto& m = o.add<eng::MeshRenderer>();
  m.size = size;
  m.materials[0].color = color;
  return m;
}

void build_studio(eng::Scene& s) {
  auto& sun = s.create("Sun").add<eng::SceneLight>();
  // Low from the side, so the cube's shadow falls metres away from it and the table.
  sun.direction = {1, -0.7f, 0.3f};
  sun.studio = true;  // a backdrop, no drifting clouds: the view alone can stand still
  sun.fill_direction = {-0.6f, -0.35f, -0.7f};
  sun.fill_color = {0.45f, 0.55f, 0.75f, 1};
  box(s, "Ground", {0, -0.05f, 0}, {40, 0.1f, 40}, {0.5f, 0.5f, 0.55f, 1});
  box(s, "Column", {-3, 1.5f, 2}, {0.6f, 3, 0.6f}, {0.8f, 0.8f, 0.9f, 1});
  box(s, "Table", {0, 0.15f, 0}, {3, 0.3f, 3}, {0.3f, 0.3f, 0.35f, 1});
  box(s, "Cube", {2.5f, 2.5f, 0}, {0.5f, 0.5f, 0.5f}, {0.9f, 0.6f, 0.2f, 1});
  box(s, "Pane", {1, 1, -2}, {2, 1.5f, 0.05f}, {0.4f, 0.7f, 1, 0.5f});
  auto& cam = s.create("Cam");
  cam.transform().set_position({0, 6, -14});
  cam.transform().look_at({0, 0.5f, 0});
  cam.add<eng::Camera>();
}

// What moves from frame to frame: the table turns, the cube circles it.
void move(eng::Scene& s, int frame) {
  const float a = 7.5f * static_cast<float>(frame);
  s.find("Table")->transform().set_euler({0, a, 0});
  // Through the side the sun shines from the other way, where the shadow lies beyond it.
  const float r = glm::radians(a * 2 - 45);
  s.find("Cube")->transform().set_position({2.5f * std::cos(r), 2.5f, 2.5f * std::sin(r)});
}

// How many pixels differ, and by how much at most in any channel.
struct Difference {
  int pixels = 0;
  int most = 0;
};
Difference compare(const eng::Pixels& a, const eng::Pixels& b) {
  Difference d;
  for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
    int worst = 0;
    for (std::size_t c = 0; c < 3; ++c)
      worst = std::max(worst, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
    d.pixels += worst > 0;
    d.most = std::max(d.most, worst);
  }
  return d;
}

class StillLayerRender : public RenderGlTest {
 protected:
  void SetUp() override {
    RenderGlTest::SetUp();
    if (IsSkipped()) return;
    std::string error;
    whole_ = eng::Renderer::create(error, {.still_layer = false});
    ASSERT_TRUE(whole_) << error;
  }
  void TearDown() override {
    whole_.reset();
    RenderGlTest::TearDown();
  }

  // Draws frames 0..frames-1 both ways, change applied before frame change_at; every frame
  // must match. Returns how many frames the still renderer took from its layer before the
  // change and after it.
  std::pair<int, int> play(int frames, int change_at,
                           const std::function<void(eng::Scene&, int&, int&)>& change) {
    test::Harness h;
    eng::Scene& s = h.load(build_studio);
    int w = kWidth, hgt = kHeight;
    std::pair<int, int> layered{0, 0};
    for (int f = 0; f < frames; ++f) {
      if (f == change_at) change(s, w, hgt);
      move(s, f);
      whole_->draw(h.game(), w, hgt);
      const eng::Pixels expected = whole_->read_pixels(w, hgt);
      renderer_->draw(h.game(), w, hgt);
      const eng::Pixels got = renderer_->read_pixels(w, hgt);
      const Difference d = compare(expected, got);
      // On an sRGB window Mesa rounds a few colours a step apart when it writes them to the
      // window and to the layer's buffer; a stale part of the picture is far more than that.
      EXPECT_LE(d.most, 1) << "frame " << f << ": " << d.pixels << " pixels differ, by up to " << d.most;
      EXPECT_LE(d.pixels, w * hgt / 1000) << "frame " << f << ": " << d.pixels << " pixels differ";
      if (renderer_->stats().from_still_layer) {
        (f < change_at ? layered.first : layered.second)++;
        EXPECT_LT(renderer_->stats().redrawn_share, 0.75f);
      }
    }
    return layered;
  }

  std::unique_ptr<eng::Renderer> whole_;
};

TEST_F(StillLayerRender, TheLayerDrawsTheSamePictureAsWholeFrames) {
  const auto [before, after] = play(10, 10, [](eng::Scene&, int&, int&) {});
  // The first frame sees the still part once, the second draws the layer; then it is used.
  EXPECT_GE(before, 7) << "the layer was in use";
}

TEST_F(StillLayerRender, NoStalePictureAfterWhatTheLayerHoldsChanges) {
  const struct {
    const char* name;
    std::function<void(eng::Scene&, int&, int&)> change;
  } cases[] = {
      {"the camera moves",
       [](eng::Scene& s, int&, int&) {
         s.find("Cam")->transform().set_position({0.5f, 6, -14});
       }},
      {"a still draw changes colour",
       [](eng::Scene& s, int&, int&) {
         s.find("Column")->get<eng::MeshRenderer>()->materials[0].color = {0.9f, 0.1f, 0.1f, 1};
       }},
      {"a still draw goes away", [](eng::Scene& s, int&, int&) { s.find("Column")->set_active(false); }},
      {"a still draw takes another mesh",
       [](eng::Scene& s, int&, int&) {
         s.find("Column")->get<eng::MeshRenderer>()->shape = eng::MeshShape::Sphere;
       }},
      {"the see-through pane fades",
       [](eng::Scene& s, int&, int&) {
         s.find("Pane")->get<eng::MeshRenderer>()->materials[0].color.a = 0.2f;
       }},
      {"the window shrinks",
       [](eng::Scene&, int& w, int& h) {
         w = kWidth * 3 / 4;
         h = kHeight * 3 / 4;
       }},
      {"the sun turns",
       [](eng::Scene& s, int&, int&) {
         s.find("Sun")->get<eng::SceneLight>()->direction = {-0.3f, -1, 0.2f};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [before, after] = play(10, 5, c.change);
    EXPECT_GE(before, 2) << "the layer was in use before the change";
    EXPECT_GE(after, 2) << "and drawn anew after it";
  }
}

// A frame where nothing moved copies the layer and draws no rectangle again: the 2D layer
// over it must still fill the window. (The shadow pass's viewport, the map's size, once
// leaked into it and squeezed the screen into the lower left.)
TEST_F(StillLayerRender, NothingToRedrawLeavesTheUiOverTheWholeWindow) {
  test::Harness h;
  h.load([](eng::Scene& scene) {
    build_studio(scene);
    auto& canvas = scene.create("Canvas");
    canvas.add<eng::Canvas>();
    // A red square at the right edge and a green one at the top: both outside the lower
    // left, where a wrong viewport would put them.
    for (const auto& [name, at, color] : {std::tuple{"Right", eng::Vec2{1220, 360}, eng::Color{1, 0, 0, 1}},
                                          std::tuple{"Top", eng::Vec2{640, 680}, eng::Color{0, 1, 0, 1}}}) {
      auto& o = scene.create(name, &canvas);
      auto& r = o.add<eng::RectTransform>();
      r.anchor_min = r.anchor_max = {0, 0};
      r.anchored_position = at;
      r.size = {80, 60};
      o.add<eng::Image>().color = color;
    }
  });
  int empty_redraws = 0;
  for (int f = 0; f < 5; ++f) {
    SCOPED_TRACE(f);
    whole_->draw(h.game(), kWidth, kHeight);
    const eng::Pixels expected = whole_->read_pixels(kWidth, kHeight);
    renderer_->draw(h.game(), kWidth, kHeight);
    const eng::Pixels got = renderer_->read_pixels(kWidth, kHeight);
    if (renderer_->stats().from_still_layer && renderer_->stats().redrawn_share == 0) ++empty_redraws;
    const Difference d = compare(expected, got);
    EXPECT_LE(d.most, 1) << d.pixels << " pixels differ, by up to " << d.most;
    EXPECT_LE(d.pixels, kWidth * kHeight / 1000);
    // 1280x720 reference on 640x360: the squares' centres at (610, 180) and (320, 20).
    expect_near(got, 610, 180, 255, 0, 0, 2);
    expect_near(got, 320, 20, 0, 255, 0, 2);
  }
  EXPECT_GE(empty_redraws, 2) << "frames taken whole from the layer, nothing drawn again";
}

}  // namespace

namespace {

// A camera following a parked car, and the car itself, settle to within an ulp or two of
// where they were, not to the same bits: the layer holds through that wobble, drawing the
// same picture as whole frames. A creep too small to see from one frame to the next is
// anchored where it was first seen still, so once it adds up it is drawn again (and the
// layer drawn anew), where a comparison with the last frame alone would keep it forever.
TEST_F(StillLayerRender, AnUlpsWobbleKeepsTheLayerAndACreepThatAddsUpIsDrawnAgain) {
  test::Harness h;
  eng::Scene& s = h.load(build_studio);
  eng::Transform& cam = s.find("Cam")->transform();
  eng::Transform& column = s.find("Column")->transform();
  const auto frame = [&] {
    whole_->draw(h.game(), kWidth, kHeight);
    const eng::Pixels expected = whole_->read_pixels(kWidth, kHeight);
    renderer_->draw(h.game(), kWidth, kHeight);
    // An ulp moves an edge across a pixel centre here and there: a few pixels of the
    // picture kept take the other side of an edge than a whole frame's; a stale part would
    // be hundreds.
    const Difference d = compare(expected, renderer_->read_pixels(kWidth, kHeight));
    EXPECT_LE(d.pixels, 16) << d.pixels << " pixels differ, by up to " << d.most;
    return renderer_->stats();
  };
  int layered = 0, whole_redraws = 0;
  for (int f = 0; f < 20; ++f) {
    const float up = f % 2 ? std::nextafter(6.f, 7.f) : 6.f;
    cam.set_position({0, up, -14});
    column.set_position({std::nextafter(-3.f, f % 2 ? -4.f : -2.f), 1.5f, 2});
    const eng::RenderStats st = frame();
    layered += st.from_still_layer;
    if (st.from_still_layer && st.redrawn_share > 0) ++whole_redraws;
  }
  EXPECT_GE(layered, 17) << "the wobble kept the layer";
  EXPECT_EQ(whole_redraws, 0) << "and nothing of it counted as moving";

  // A ten-thousandth of a millimetre a frame: under the tolerance each time, three times it
  // after a few frames.
  int built = 0;
  for (int f = 1; f <= 30; ++f) {
    column.set_position({-3.f + 1e-5f * static_cast<float>(f), 1.5f, 2});
    built += frame().still_layer_built;
  }
  EXPECT_GE(built, 2) << "the creep was seen once it added up";
}

}  // namespace
