// Every label of every panel of every scene, with the texts the game ships, fits its
// rectangle at a readable size, and no picture of its panel is drawn over its letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/scenes/scenes.h"
#include "effects/TW_Regular.h"
#include "engine/core/object.h"
#include "engine/platform/user_settings.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "tests/support/harness.h"

namespace {

// A label may shrink a little to fit; past this it wants wrapping or a larger rectangle.
constexpr float kReadableShare = 0.75f;
// Glyph outlines may reach a pixel past the line box.
constexpr float kTolerance = 1.5f;

struct Box {
  float x0, y0, x1, y1;  // canvas reference pixels, y up
  bool overlaps(const Box& o, float margin) const {
    return std::min(x1, o.x1) - std::max(x0, o.x0) > margin &&
           std::min(y1, o.y1) - std::max(y0, o.y0) > margin;
  }
};

Box rect_box(const eng::RectTransform& rt) {
  const auto r = rt.canvas_rect();
  return {r.x, r.y, r.x + r.w, r.y + r.h};
}

// The letters of a built label, in canvas reference pixels.
Box ink_box(const eng::Text& t) {
  const auto& rt = *t.object().get<eng::RectTransform>();
  const auto r = rt.canvas_rect();
  const eng::Vec2 pivot{r.x + r.w * rt.pivot.x, r.y + r.h * rt.pivot.y};
  Box b{1e9f, 1e9f, -1e9f, -1e9f};
  for (const eng::TextVertex& v : t.mesh().vertices) {
    b.x0 = std::min(b.x0, pivot.x + v.position.x);
    b.x1 = std::max(b.x1, pivot.x + v.position.x);
    b.y0 = std::min(b.y0, pivot.y + v.position.y);
    b.y1 = std::max(b.y1, pivot.y + v.position.y);
  }
  return b;
}

std::string path_of(const eng::Object& o) {
  std::string p = o.name();
  for (const eng::Object* q = o.transform().parent(); q; q = q->transform().parent()) p = q->name() + "/" + p;
  return p;
}

// The objects of a canvas in drawing order.
void draw_order(eng::Object& o, std::vector<eng::Object*>& out) {
  out.push_back(&o);
  for (eng::Object* c : o.transform().children()) draw_order(*c, out);
}

// Shown together with its panel: every object between the panel and o is switched on.
bool shown_with(const eng::Object& o, const eng::Object& panel) {
  for (const eng::Object* q = &o; q && q != &panel; q = q->transform().parent())
    if (!q->active_self()) return false;
  return true;
}

bool is_ancestor(const eng::Object& a, const eng::Object& o) {
  for (const eng::Object* q = o.transform().parent(); q; q = q->transform().parent())
    if (q == &a) return true;
  return false;
}

// A scene, and the player's text scale it is built at.
struct FitCase {
  const char* scene;
  float text_scale;
};

class TextFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(TextFit, EveryLabelFitsItsRectangleAndNothingCoversIt) {
  test::Harness h;
  auto settings = std::make_unique<eng::UserSettings>();
  settings->text_scale = GetParam().text_scale;
  h.game().set_service(std::move(settings));
  content::add_scenes(h.game());
  h.game().load_scene_now(h.game().scene_index(GetParam().scene));
  h.step(2);
  eng::UiSystem& ui = h.scene().system<eng::UiSystem>();
  std::vector<std::string> faults;
  int checked = 0;

  for (eng::Canvas* canvas : h.scene().find_all<eng::Canvas>(true)) {
    for (eng::Object* panel : canvas->object().transform().children()) {
      std::vector<eng::Object*> order;
      draw_order(*panel, order);
      for (std::size_t i = 0; i < order.size(); ++i) {
        auto* t = order[i]->get<eng::Text>();
        const auto* rt = order[i]->get<eng::RectTransform>();
        if (!t || !rt || t->text().empty()) continue;
        // A typewriter label is checked with the whole text it types.
        if (const auto* tw = order[i]->get<TW_Regular>(); tw && !tw->ORIGINAL_TEXT.empty())
          t->set_text(tw->ORIGINAL_TEXT);
        ui.rebuild(*t);
        ++checked;
        const std::string name = path_of(*order[i]) + " \"" + t->text() + "\"";
        const Box ink = ink_box(*t), room = rect_box(*rt);
        if (t->mesh().vertices.empty()) continue;
        if (ink.x0 < room.x0 - kTolerance || ink.x1 > room.x1 + kTolerance || ink.y0 < room.y0 - kTolerance ||
            ink.y1 > room.y1 + kTolerance)
          faults.push_back(name + " runs past its rectangle");
        // Readable against the size the scene asks for at text scale 1: where a larger
        // scale finds no room to grow the box, the text may come back to that size.
        if (t->shown_font_size() < t->font_size() / GetParam().text_scale * kReadableShare)
          faults.push_back(name + " shrinks from " + std::to_string(t->font_size()) + " to " +
                           std::to_string(t->shown_font_size()) + " px to fit");
        if (!shown_with(*order[i], *panel)) continue;
        for (std::size_t j = i + 1; j < order.size(); ++j) {
          const auto* img = order[j]->get<eng::Image>();
          const auto* irt = order[j]->get<eng::RectTransform>();
          if (!img || !irt || img->color.a <= 0 || !shown_with(*order[j], *panel) ||
              is_ancestor(*order[j], *order[i]))
            continue;
          if (rect_box(*irt).overlaps(ink, 1))
            faults.push_back(name + " is covered by " + path_of(*order[j]));
        }
      }
    }
  }
  EXPECT_GT(checked, 0) << "the scene has labels";
  std::string all;
  for (const std::string& f : faults) all += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << all;
}

INSTANTIATE_TEST_SUITE_P(AllScenes, TextFit,
                         ::testing::Values(FitCase{content::kBootScene, 1}, FitCase{content::kMenuScene, 1},
                                           FitCase{content::kGameplayScene, 1},
                                           FitCase{content::kMenuScene, 2},
                                           FitCase{content::kGameplayScene, 2}),
                         [](const auto& info) {
                           return std::string(info.param.scene) +
                                  (info.param.text_scale > 1 ? "AtTextScale2" : "");
                         });

}  // namespace
