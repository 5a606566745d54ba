#include "app/frame_pacer.h"

#include <gtest/gtest.h>

namespace {

constexpr eng::Nanos kMs = 1'000'000;

TEST(FramePacer, FramesKeepTheCapsRhythmAndALateFrameStartsItAnew) {
  app::FramePacer p({.cap = 50, .idle_rate = 0});  // 20 ms a frame
  struct Step {
    eng::Nanos now;   // when the frame starts
    eng::Nanos next;  // when the one after it may start
  };
  const Step steps[] = {
      {0, 20 * kMs},           // the first frame
      {20 * kMs, 40 * kMs},    // on time
      {41 * kMs, 60 * kMs},    // a little late: the rhythm holds
      {75 * kMs, 80 * kMs},    // later still, within a period
      {130 * kMs, 150 * kMs},  // a whole period late: no burst to catch up
      {150 * kMs, 170 * kMs},
  };
  for (const Step& s : steps) EXPECT_EQ(p.next_start(s.now), s.next) << s.now / kMs;
  app::FramePacer none({.cap = 0});
  EXPECT_EQ(none.period(), 0);
  EXPECT_EQ(none.next_start(5 * kMs), 5 * kMs);
}

TEST(FramePacer, AnUnchangedPictureIsDrawnOnlyAtTheIdleRate) {
  app::FramePacer p({.cap = 60, .idle_rate = 10});  // once every 100 ms when nothing changes
  struct Frame {
    std::uint64_t key;
    bool forced;
    eng::Nanos now;
    bool drawn;
  };
  const Frame frames[] = {
      {1, false, 0, true},                                        // the first picture
      {1, false, 16 * kMs, false},                                // the same picture
      {1, false, 99 * kMs, false},  {1, false, 100 * kMs, true},  // the idle period is up
      {2, false, 116 * kMs, true},                                // something changed
      {2, false, 133 * kMs, false}, {2, true, 150 * kMs, true},   // input or a window event
      {2, false, 166 * kMs, false},                               // counted from the forced draw
      {1, false, 183 * kMs, true},                                // back to an older picture is a change too
  };
  for (const Frame& f : frames) EXPECT_EQ(p.should_draw(f.key, f.forced, f.now), f.drawn) << f.now / kMs;
  // Where nobody drives, a picture that changes by itself is drawn at the calm rate; input
  // still draws at once, and a change waiting for its turn is not lost.
  app::FramePacer menu({.cap = 60, .idle_rate = 10, .calm_rate = 30});  // 16.7 ms frames, 33.3 ms calm
  const Frame calm[] = {
      {1, false, 0, true},         {2, false, 17 * kMs, false},  // too soon after the last draw
      {3, false, 34 * kMs, true},  {4, false, 50 * kMs, false},
      {5, false, 64 * kMs, true},  // a frame early by a few ms still draws: 30 a second, not 20
      {6, true, 70 * kMs, true},   // input
      {6, false, 86 * kMs, false}, {7, false, 90 * kMs, false},
      {7, false, 104 * kMs, true},  // the change that waited is drawn, though the key holds
  };
  for (const Frame& f : calm)
    EXPECT_EQ(menu.should_draw(f.key, f.forced, f.now, true), f.drawn) << f.now / kMs;
  app::FramePacer always({.cap = 60, .idle_rate = 0});
  EXPECT_TRUE(always.should_draw(1, false, 0));
  EXPECT_TRUE(always.should_draw(1, false, 1));
}

}  // namespace
