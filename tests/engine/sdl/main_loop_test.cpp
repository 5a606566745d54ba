/*
 * Runs run_main_loop on a small FrameLoop that counts its frames, to check when the loop ends, how
 * long it waits between frames and that an exception gets out of it.
 */
#include "engine/sdl/main_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

eng::Nanos now_ns() { return Clock::now().time_since_epoch().count(); }

// Three frames, each saying the next is due 20 ms after it ran (or at once).
struct Frames final : eng::FrameLoop {
  explicit Frames(eng::Nanos gap) : gap(gap) {}
  bool frame() override {
    ++count;
    // Zero stands for a frame that is due at once.
    next = gap ? now_ns() + gap : 0;
    // The count is already 1 in the first frame, so the default throw_at of 0 never matches.
    if (count == throw_at) throw std::runtime_error("a fault mid-run");
    return count < 3;
  }
  eng::Nanos next_start() const override { return next; }
  eng::Nanos gap;
  int count = 0, throw_at = 0;
  eng::Nanos next = 0;
};

TEST(MainLoop, RunsFramesUntilTheLoopEndsAndWaitsUntilEachIsDue) {
  Frames paced(20'000'000);
  const auto start = Clock::now();
  eng::run_main_loop(paced);
  EXPECT_EQ(paced.count, 3) << "no frame after the one that said the run is over";
  // Only a lower bound, 2 * 20 ms: a busy machine may well take longer.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(40)) << "two waits between three frames";

  Frames at_once(0);
  eng::run_main_loop(at_once);
  EXPECT_EQ(at_once.count, 3);
}

TEST(MainLoop, AFaultInAFrameEndsTheLoopAndReachesTheCaller) {
  Frames frames(0);
  frames.throw_at = 2;
  EXPECT_THROW(eng::run_main_loop(frames), std::runtime_error);
  EXPECT_EQ(frames.count, 2);
}

}  // namespace
