/*
 * Steps a headless game whose component draws one label in on_gui, then reads back what the Gui
 * recorded, including after a change of screen size.
 */
#include "engine/ui/gui.h"

#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace {

class CornerLabel : public eng::Component {
 public:
  void on_gui(eng::Gui& gui) override {
    gui.label(0, 0, static_cast<float>(gui.screen_width()), 10, "hud", 10, {2, -1, 0.5f, 1});
  }
};

TEST(Gui, HeadlessPassRecordsLabelsEachFrameWithSaturatedColours) {
  test::Harness h;
  h.load([](eng::Scene& s) { s.create("Hud").add<CornerLabel>(); });
  EXPECT_EQ(h.game().gui().screen_width(), 1280);
  EXPECT_EQ(h.game().gui().screen_height(), 720);
  h.step(2);
  ASSERT_EQ(h.game().gui().labels().size(), 1u);  // the pass starts afresh each frame
  const eng::GuiLabel& l = h.game().gui().labels()[0];
  EXPECT_EQ(l.text, "hud");
  EXPECT_EQ(l.w, 1280);
  // Channels are clamped to 0..1: 2 becomes 1, -1 becomes 0, and 0.5 stays.
  EXPECT_EQ(l.color, (eng::Color{1, 0, 0.5f, 1}));
  EXPECT_EQ(l.align, eng::TextAlign::UpperLeft);

  h.game().gui().set_screen_size(1920, 1080);
  h.step();
  // The label asks for the screen width in every pass, so one step is enough to follow the new
  // size.
  EXPECT_EQ(h.game().gui().labels()[0].w, 1920);
}

}  // namespace
