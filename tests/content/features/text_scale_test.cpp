// The text scale as the player sees it: labels drawn larger, their boxes grown to hold them.
#include "content/features/text_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/scenes/scenes.h"
#include "engine/platform/user_settings.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "tests/support/harness.h"

namespace {

// The shown size (after fitting its box) of every label of a scene, by path.
std::map<std::string, float> shown_sizes(const char* scene, float scale) {
  test::Harness h;
  auto s = std::make_unique<eng::UserSettings>();
  s->text_scale = scale;
  h.game().set_service(std::move(s));
  content::add_scenes(h.game());
  h.game().load_scene_now(h.game().scene_index(scene));
  h.step(2);
  std::map<std::string, float> out;
  for (eng::Text* t : h.scene().find_all<eng::Text>(true)) {
    if (t->text().empty()) continue;
    h.scene().system<eng::UiSystem>().rebuild(*t);
    std::string path = t->object().name();
    for (const eng::Object* p = t->object().transform().parent(); p; p = p->transform().parent())
      path = p->name() + "/" + path;
    out[path] = t->shown_font_size();
  }
  return out;
}

TEST(TextScaleTest, AtTwoTheLabelsAreDrawnLargerNotSqueezedBackIntoTheirBoxes) {
  for (const char* scene : {content::kMenuScene, content::kGameplayScene}) {
    SCOPED_TRACE(scene);
    const auto one = shown_sizes(scene, 1), two = shown_sizes(scene, 2);
    std::vector<float> ratios;
    for (const auto& [path, size] : one)
      if (auto it = two.find(path); it != two.end() && size > 0) {
        ratios.push_back(it->second / size);
        EXPECT_GE(it->second, size * 0.99f) << path << " is smaller at text scale 2";
      }
    ASSERT_FALSE(ratios.empty());
    // Most labels have room to grow: at least half are drawn 1.6 times their size or more
    // (boxes that stay fixed let barely a quarter get there, the rest squeezed back).
    const auto grown = std::count_if(ratios.begin(), ratios.end(), [](float r) { return r >= 1.6f; });
    std::printf("%s: %zu of %zu labels drawn at 1.6x or more\n", scene, static_cast<std::size_t>(grown),
                ratios.size());
    EXPECT_GE(2 * static_cast<std::size_t>(grown), ratios.size());
  }
}

}  // namespace
