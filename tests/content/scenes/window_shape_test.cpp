// The menu and the gameplay HUD at other window shapes: widgets keep their proportions,
// hold on to their edges and corners, stay on the screen, overlap nothing they do not
// overlap at 1280x720, and a press at a button's middle on the screen presses it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/scenes/scenes.h"
#include "engine/input/ui_input.h"
#include "engine/render/ui_batch.h"
#include "engine/simulated/ad_overlay.h"
#include "engine/simulated/services.h"
#include "engine/ui/widgets.h"
#include "tests/support/harness.h"

namespace {

struct Shape {
  int w, h;
};

struct Placed {
  std::string name;
  eng::RectTransform::Rect screen;  // window pixels, y down
};

bool overlaps(const eng::RectTransform::Rect& a, const eng::RectTransform::Rect& b) {
  return std::min(a.x + a.w, b.x + b.w) > std::max(a.x, b.x) + 0.5f &&
         std::min(a.y + a.h, b.y + b.h) > std::max(a.y, b.y) + 0.5f;
}

// The pressable buttons of the scene at a window shape, in window pixels.
std::vector<Placed> buttons_at(test::Harness& h, Shape s) {
  h.game().gui().set_screen_size(s.w, s.h);
  std::vector<Placed> out;
  for (eng::Button* b : eng::UiInput::reachable_buttons(h.scene())) {
    const auto r = b->object().get<eng::RectTransform>()->canvas_rect();
    const eng::Vec2 tl = eng::UiInput::to_screen(h.game(), {r.x, r.y + r.h});
    const eng::Vec2 br = eng::UiInput::to_screen(h.game(), {r.x + r.w, r.y});
    out.push_back({b->object().name(), {tl.x, tl.y, br.x - tl.x, br.y - tl.y}});
  }
  return out;
}

class WindowShape : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowShape, ButtonsKeepTheirShapeAndPlacesAndAPressAtTheirMiddleReachesThem) {
  test::Harness h;
  content::add_scenes(h.game());
  h.game().load_scene_now(h.game().scene_index(GetParam()));
  h.step(2);
  const std::vector<Placed> ref = buttons_at(h, {1280, 720});
  ASSERT_GE(ref.size(), 3u);
  for (const Shape s : {Shape{1920, 800}, Shape{1024, 768}, Shape{800, 600}, Shape{2560, 1080}}) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    const std::vector<Placed> now = buttons_at(h, s);
    ASSERT_EQ(now.size(), ref.size());
    const float k = std::min(s.w / 1280.f, s.h / 720.f);
    for (std::size_t i = 0; i < now.size(); ++i) {
      const auto& a = now[i].screen;
      const auto& r = ref[i].screen;
      SCOPED_TRACE(now[i].name);
      // One scale for both sides: nothing squashed.
      EXPECT_NEAR(a.w, r.w * k, 0.5f);
      EXPECT_NEAR(a.h, r.h * k, 0.5f);
      EXPECT_GE(a.x, -0.5f);
      EXPECT_GE(a.y, -0.5f);
      EXPECT_LE(a.x + a.w, s.w + 0.5f);
      EXPECT_LE(a.y + a.h, s.h + 0.5f);
      // A button near an edge keeps its (scaled) distance from that edge.
      if (r.x + r.w / 2 > 1280 * 2 / 3.f) {
        EXPECT_NEAR(s.w - (a.x + a.w), (1280 - (r.x + r.w)) * k, 1);
      }
      if (r.x + r.w / 2 < 1280 / 3.f) {
        EXPECT_NEAR(a.x, r.x * k, 1);
      }
      for (std::size_t j = i + 1; j < now.size(); ++j)
        if (!overlaps(r, ref[j].screen)) {
          EXPECT_FALSE(overlaps(a, now[j].screen)) << "onto " << now[j].name;
        }
      // The hit test places the button where it is drawn.
      const eng::Vec2 mid{a.x + a.w / 2, a.y + a.h / 2};
      const eng::Object* hit = eng::UiInput::hit(h.scene(), eng::UiInput::to_reference(h.game(), mid));
      EXPECT_TRUE(hit && hit->name() == now[i].name);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, WindowShape, ::testing::Values(content::kMenuScene, content::kGameplayScene),
                         [](const auto& info) { return std::string(info.param); });

// The full-screen ad's close control is drawn on the card's corner and pressed there, at
// any window shape: the drawn mark and the layer's control are one place.
TEST(WindowShapeAd, TheCloseControlIsPressedWhereItIsDrawn) {
  for (const Shape s : {Shape{1280, 720}, Shape{1920, 800}, Shape{1024, 768}, Shape{800, 600}}) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    test::Harness h;
    h.game().gui().set_screen_size(s.w, s.h);
    h.load([](eng::Scene& sc) { sc.create("Empty"); });
    eng::ShownAd ad;
    ad.network = "primary";
    ad.unit = std::string(eng::kTestInterstitialUnit);
    ASSERT_TRUE(eng::ad_overlay(h.game()).show(ad, {}));
    h.step();
    const auto drawn = eng::full_screen_ad_close_rect(static_cast<float>(s.w), static_cast<float>(s.h));
    // On the top right corner of the card, which covers the middle 70 % of the window.
    EXPECT_NEAR(drawn.x + drawn.w / 2, s.w * 0.85f, 1);
    EXPECT_NEAR(drawn.y + drawn.h / 2, s.h * 0.15f, 1);
    const eng::Vec2 mid{drawn.x + drawn.w / 2, drawn.y + drawn.h / 2};
    const eng::Object* hit = eng::UiInput::hit(h.scene(), eng::UiInput::to_reference(h.game(), mid));
    EXPECT_TRUE(hit && hit->name() == eng::kCloseAdObject);
  }
}

// A still layout is not worked out again each frame; a new window size works it all out.
TEST(LayoutCache, AStillMenuDoesNoLayoutWorkAFrameAndAResizeRedoesIt) {
  test::Harness h;
  content::add_scenes(h.game());
  h.game().load_scene_now(h.game().scene_index(content::kMenuScene));
  h.step(3);
  const auto counts = [&](bool canvases_only = false) {
    std::vector<int> c;
    for (eng::RectTransform* r : h.scene().find_all<eng::RectTransform>(true)) {
      r->canvas_rect();
      if (!canvases_only || r->object().get<eng::Canvas>()) c.push_back(r->layout_count());
    }
    return c;
  };
  const std::vector<int> before = counts();
  int rebuilds = 0;
  for (eng::Text* t : h.scene().find_all<eng::Text>()) rebuilds += t->rebuild_count();
  h.step(30);
  EXPECT_EQ(counts(), before);
  int after = 0;
  for (eng::Text* t : h.scene().find_all<eng::Text>()) after += t->rebuild_count();
  EXPECT_EQ(after, rebuilds);

  // Every canvas is worked out again (and with it whatever hangs from an edge or the middle).
  const std::vector<int> canvases = counts(true);
  ASSERT_FALSE(canvases.empty());
  h.game().gui().set_screen_size(1920, 800);
  h.step();
  const std::vector<int> resized = counts(true);
  for (std::size_t i = 0; i < resized.size(); ++i) EXPECT_GT(resized[i], canvases[i]);
}

}  // namespace
