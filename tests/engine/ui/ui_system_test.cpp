#include "engine/ui/ui_system.h"

#include <gtest/gtest.h>

#include "engine/ui/font.h"
#include "tests/support/harness.h"

namespace {

// Paints every vertex and notes its turn, so order and inputs can be checked.
class PaintEffect : public eng::Component {
 public:
  std::vector<std::string>* order = nullptr;
  std::string name;
  eng::Color paint = eng::kRed;
  eng::Color seen{-1, -1, -1, -1};
  int calls = 0;
  void on_mesh_rebuild(eng::TextMesh& mesh) override {
    ++calls;
    if (order) order->push_back(name);
    if (!mesh.vertices.empty()) seen = mesh.vertices.front().color;
    for (auto& v : mesh.vertices) v.color = paint;
  }
};

class UiSystemTest : public ::testing::Test {
 protected:
  void TearDown() override { eng::FontAtlas::set_default_path({}); }

  eng::Text& make_label(std::string text) {
    h.load([&](eng::Scene& s) {
      eng::Object& o = s.create("Label");
      o.add<eng::RectTransform>().size = {200, 50};
      label = &o.add<eng::Text>();
      label->set_text(std::move(text));
    });
    return *label;
  }

  test::Harness h;
  eng::Text* label = nullptr;
};

TEST_F(UiSystemTest, MeshIsBuiltInTheFrameAndOnlyAgainWhenSomethingChanged) {
  eng::Text& t = make_label("Go");
  EXPECT_TRUE(t.mesh().vertices.empty());  // nothing builds before the frame's UI step
  h.step();
  EXPECT_EQ(t.mesh().vertices.size(), 8u);
  EXPECT_EQ(t.rebuild_count(), 1);
  h.step(3);
  EXPECT_EQ(t.rebuild_count(), 1);

  t.set_text("Gone");
  h.step();
  EXPECT_EQ(t.mesh().vertices.size(), 16u);
  EXPECT_EQ(t.rebuild_count(), 2);
  t.set_text("Gone");  // the same text is no change
  h.step();
  EXPECT_EQ(t.rebuild_count(), 2);

  t.set_font_size(64);
  h.step();
  EXPECT_EQ(t.rebuild_count(), 3);
  t.object().get<eng::RectTransform>()->size = {400, 50};
  h.step();
  EXPECT_EQ(t.rebuild_count(), 4);
}

TEST_F(UiSystemTest, MeshSitsAroundThePivotOfTheRectangle) {
  eng::Text& t = make_label("WWWW");
  t.set_align(eng::TextAlign::UpperLeft);
  auto* rt = t.object().get<eng::RectTransform>();
  rt->pivot = {0, 0};  // origin at the bottom-left corner: the text lies at x >= 0, near y = 50
  h.step();
  float x0 = 1e9f, y1 = -1e9f;
  for (const auto& v : t.mesh().vertices) x0 = std::min(x0, v.position.x), y1 = std::max(y1, v.position.y);
  EXPECT_NEAR(x0, 0, 4);
  EXPECT_NEAR(y1, 50, 12);
}

TEST_F(UiSystemTest, EffectsRunInComponentOrderOnEveryRebuildAndWhenSwitched) {
  std::vector<std::string> order;
  eng::Text& t = make_label("Hi");
  auto& first = t.object().add<PaintEffect>();
  first.order = &order, first.name = "first", first.paint = eng::kRed;
  auto& second = t.object().add<PaintEffect>();
  second.order = &order, second.name = "second", second.paint = eng::kGreen;
  h.step();
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(second.seen, eng::kRed);  // the second sees what the first left
  EXPECT_EQ(first.seen, eng::kWhite);
  EXPECT_EQ(t.mesh().vertices.front().color, eng::kGreen);

  order.clear();
  second.set_enabled(false);  // switching an effect off rebuilds without it
  h.step();
  EXPECT_EQ(order, (std::vector<std::string>{"first"}));
  EXPECT_EQ(t.mesh().vertices.front().color, eng::kRed);

  order.clear();
  second.set_enabled(true);  // and on again
  h.step();
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  h.step();
  EXPECT_EQ(order.size(), 2u);  // nothing changed: no rebuild
}

TEST_F(UiSystemTest, InactiveLabelsWaitAndRebuildWhenShownAgain) {
  eng::Text& t = make_label("A");
  h.step();
  t.object().set_active(false);
  t.set_text("AB");
  h.step(2);
  EXPECT_EQ(t.mesh().vertices.size(), 4u);
  t.object().set_active(true);
  h.step();
  EXPECT_EQ(t.mesh().vertices.size(), 8u);
}

TEST_F(UiSystemTest, LabelsAddedWhileRunningAndCarriedAcrossLoadsAreBuilt) {
  make_label("A");
  h.step();
  eng::Object& late = h.scene().create("Late");
  auto& lt = late.add<eng::Text>();
  lt.set_text("B");
  h.step();
  EXPECT_EQ(lt.mesh().vertices.size(), 4u);

  late.keep_across_loads();
  h.load([](eng::Scene& s) { s.create("Empty"); }, "Next");
  lt.set_text("BC");
  h.step(2);
  EXPECT_EQ(lt.mesh().vertices.size(), 8u);
}

// A run that draws nothing builds no meshes; labels keep what the game set, and the first
// frame that wants meshes builds every label with its latest state and effects.
TEST_F(UiSystemTest, NoMeshesWhileTheRunDrawsNothingThenAllAtOnce) {
  auto& meshes = h.game().set_service(std::make_unique<eng::UiMeshes>());
  meshes.build = false;
  eng::Text& t = make_label("Go");
  auto& paint = t.object().add<PaintEffect>();
  h.step(3);
  t.set_text("Gone");
  t.set_color(eng::kGreen);
  h.step(2);
  EXPECT_EQ(t.text(), "Gone");
  EXPECT_TRUE(t.mesh().vertices.empty());
  EXPECT_TRUE(t.mesh_dirty());
  EXPECT_EQ(t.rebuild_count(), 0);
  EXPECT_EQ(paint.calls, 0);

  meshes.build = true;
  h.step();
  EXPECT_EQ(t.mesh().vertices.size(), 16u);
  EXPECT_EQ(t.rebuild_count(), 1);
  EXPECT_EQ(paint.calls, 1);
  EXPECT_EQ(paint.seen, eng::kGreen);  // built from the colour set while nothing was built
  h.step();
  EXPECT_EQ(t.rebuild_count(), 1);
}

TEST_F(UiSystemTest, UnreadableFontIsLoggedOnceByPathAndLeavesMeshesEmpty) {
  eng::FontAtlas::set_default_path("/nonexistent/Gone.ttf");
  eng::Text& t = make_label("Hi");
  h.step(3);
  EXPECT_TRUE(t.mesh().vertices.empty());
  std::size_t mentions = 0;
  for (const auto& line : h.logs()) mentions += line.find("/nonexistent/Gone.ttf") != std::string::npos;
  EXPECT_EQ(mentions, 1u);
}

}  // namespace
