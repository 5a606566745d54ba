/*
 * Checks the frame-rate overlay at two levels: Format as a plain function from seconds to text,
 * then the label drawn in a running scene. The scene tests step the harness at least once before
 * reading labels, since the label comes from a frame.
 */
#include "effects/FPSDisplay.h"

#include <gtest/gtest.h>

#include "engine/core/game.h"
#include "engine/ui/gui.h"
#include "tests/support/harness.h"

namespace {

TEST(FPSDisplay, FormatShowsTenthsOfMillisecondsAndWholeFrames) {
  const struct {
    float seconds;
    const char* text;
  } cases[] = {
      {1.0f / 60, "16.7 ms (60 fps)"}, {1.0f / 30, "33.3 ms (30 fps)"},
      {0.01625f, "16.3 ms (62 fps)"},  // a half rounds up
      {0.5f, "500.0 ms (2 fps)"},      {0, "0.0 ms (0 fps)"},
  };
  for (const auto& c : cases) EXPECT_EQ(FPSDisplay::Format(c.seconds), c.text) << c.seconds;
}

TEST(FPSDisplay, OverlayStripScalesWithTheScreenHeightInMagenta) {
  const struct {
    int w, h;
    // Serves as both font size and strip height. The values match two percent of the screen height
    // with the fraction dropped: 14.4 gives 14, 21.6 gives 21, and 0.98 gives 0.
    int size;
  } cases[] = {{1280, 720, 14}, {1920, 1080, 21}, {800, 49, 0}};
  for (const auto& c : cases) {
    test::Harness h;
    h.game().gui().set_screen_size(c.w, c.h);
    h.load([](eng::Scene& s) { s.create("Stats").add<FPSDisplay>(); });
    h.step();
    ASSERT_EQ(h.game().gui().labels().size(), 1u);
    const eng::GuiLabel& l = h.game().gui().labels()[0];
    EXPECT_EQ(l.font_size, c.size) << c.h;
    EXPECT_EQ(l.x, 0);
    EXPECT_EQ(l.y, 0);
    EXPECT_EQ(l.w, static_cast<float>(c.w));
    EXPECT_EQ(l.h, static_cast<float>(c.size));
    EXPECT_EQ(l.color, (eng::Color{1, 0, 1, 1}));
    EXPECT_EQ(l.align, eng::TextAlign::UpperLeft);
  }
}

TEST(FPSDisplay, SteadySixtyFramesSettleOnTheirFrameTimeWhateverTheTimeScale) {
  test::Harness h;
  h.load([](eng::Scene& s) { s.create("Stats").add<FPSDisplay>(); });
  h.step();
  // Smoothing starts from 0: the first reading is a tenth of a frame.
  EXPECT_EQ(h.game().gui().labels()[0].text, "1.7 ms (600 fps)");
  // With game time frozen, the reading can only settle if it is fed by unscaled frame time.
  h.game().clock().set_time_scale(0);
  h.step(299);
  EXPECT_EQ(h.game().gui().labels()[0].text, "16.7 ms (60 fps)");
}

}  // namespace
