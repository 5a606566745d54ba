// The boot scene as built: the ad manager in test mode, the splash with its gradient title
// and typed tagline, and the hand-over to the menu.
#include <gtest/gtest.h>

#include "ads/AdsScript.h"
#include "content/scenes/scenes.h"
#include "effects/GradientText.h"
#include "effects/TW_Regular.h"
#include "engine/core/game.h"
#include "engine/ui/widgets.h"
#include "menu/Preloading_Screen.h"
#include "tests/support/harness.h"

namespace {

constexpr const char* kTagline = "Slide it. Jump it. Beat the clock.";

class BootScene : public ::testing::Test {
 protected:
  void SetUp() override {
    content::add_scenes(h.game());
    h.game().load_scene_now(0);
  }
  eng::Text& Label(const char* name) {
    eng::Object* o = h.scene().find(name);
    EXPECT_NE(o, nullptr) << name;
    return *o->get<eng::Text>();
  }
  test::Harness h;
};

TEST_F(BootScene, CarriesTheAdManagerInTestModeAndTheSplashController) {
  EXPECT_EQ(h.scene().name(), content::kBootScene);
  EXPECT_EQ(h.scene().build_index(), 0);
  auto* ads = h.scene().find_first<AdsScript>();
  ASSERT_NE(ads, nullptr);
  EXPECT_TRUE(ads->TestAD);
  EXPECT_EQ(AdsScript::instance.get(), ads);
  EXPECT_EQ(ads->Vantor_AD_ID, "test-game-1");
  EXPECT_NE(h.scene().find_first<Preloading_Screen>(), nullptr);
}

TEST_F(BootScene, TheTitleIsDrawnInAGradientFromTopToBottom) {
  h.step();
  eng::Text& title = Label("Title");
  ASSERT_NE(title.object().get<GradientText>(), nullptr);
  const auto& verts = title.mesh().vertices;
  ASSERT_FALSE(verts.empty());
  // The highest and lowest vertices take the two ends of the gradient.
  const eng::TextVertex* top = &verts[0];
  const eng::TextVertex* bottom = &verts[0];
  for (const auto& v : verts) {
    if (v.position.y > top->position.y) top = &v;
    if (v.position.y < bottom->position.y) bottom = &v;
  }
  EXPECT_GT(top->color.g, bottom->color.g + 0.3f) << "gold above, orange below";
  EXPECT_NE(top->color, title.color());
}

TEST_F(BootScene, TheTaglineTypesItselfOutAndStaysWithTheSplash) {
  h.run_seconds(0.5);
  eng::Text& tagline = Label("Tagline");
  ASSERT_NE(tagline.object().get<TW_Regular>(), nullptr);
  // Half a second in, the first letters are out behind the cursor, the rest held open
  // with spaces so the line keeps its length.
  const std::string early = tagline.text();
  const std::string typed = early.substr(0, early.find('_'));
  EXPECT_FALSE(typed.empty()) << early;
  EXPECT_LT(typed.size(), std::string(kTagline).size() / 2) << early;
  EXPECT_EQ(std::string(kTagline).rfind(typed, 0), 0u) << early;
  EXPECT_EQ(early.size(), std::string(kTagline).size()) << early;
  h.run_seconds(3.5);
  EXPECT_EQ(tagline.text(), kTagline);
  EXPECT_GE(h.count_plays("typing"), 20u) << "a typing sound per step";
  // Typed in full, the line stays: the splash is not hidden before the menu loads.
  h.run_seconds(0.8);
  EXPECT_NE(h.scene().find("SplashCanvas"), nullptr);
  EXPECT_NE(h.scene().find("Tagline"), nullptr);
}

TEST_F(BootScene, HandsOverToTheMenuAfterFiveSecondsKeepingTheAdManager) {
  h.run_seconds(4.9);
  EXPECT_EQ(h.scene().name(), content::kBootScene);
  h.run_seconds(0.2);
  EXPECT_EQ(h.scene().name(), content::kMenuScene);
  EXPECT_EQ(h.scene().build_index(), 1);
  ASSERT_TRUE(AdsScript::instance);
  EXPECT_TRUE(h.logged("isAdmob = TopRight"));
  // The menu found the boot scene's ad manager and made none of its own.
  int managers = 0;
  for (eng::Object* o : h.scene().roots()) managers += o->get<AdsScript>() ? 1 : 0;
  EXPECT_EQ(managers, 1);
}

}  // namespace
