/*
 * Pins down the engine's frame loop: the order of hooks within a frame, what a held or scaled
 * clock stops, when objects are created, started and destroyed, and how lookups treat inactive
 * ones. Most order tests attach a component that writes each hook it receives into a shared trace,
 * step a set number of frames and compare the trace with the expected list. Frame lengths are
 * chosen so that the number of physics steps is known exactly. Tick counting and random numbers
 * are tested without a scene.
 */
#include "engine/core/game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/ui/gui.h"
#include "tests/support/harness.h"

namespace {

using Trace = std::vector<std::string>;

// Records every hook it receives, with its own label.
class Recorder : public eng::Component {
 public:
  // Not owned. It must be set before the creation hooks run and must outlive the component, which
  // still writes to it when the scene ends.
  Trace* trace = nullptr;
  std::string label;
  void rec(const char* hook) { trace->push_back(label + ":" + hook); }
  void on_create() override { rec("create"); }
  void on_enable() override { rec("enable"); }
  // Starts a sequence and a zero-delay call from here, so a trace shows in which frame each first
  // runs.
  void on_start() override {
    rec("start");
    start_sequence("tick", tick());
    invoke("later", 0, [this] { rec("invoke"); });
  }
  void update() override { rec("update"); }
  void late_update() override { rec("late"); }
  void physics_step() override { rec("physics"); }
  void on_gui(eng::Gui&) override { rec("gui"); }
  void on_disable() override { rec("disable"); }
  void on_destroy() override { rec("destroy"); }
  // Waits before it records, so starting it leaves no entry; each later resumption adds one. It
  // has no end of its own.
  eng::Sequence tick() {
    for (;;) {
      co_await eng::next_frame();
      rec("seq");
    }
  }
};

// Marks two engine stages that no component hook shows: the world's fixed step, which follows the
// components' physics hooks, and the preparation for drawing, which precedes on_gui.
class PhysicsProbe : public eng::SceneSystem {
 public:
  explicit PhysicsProbe(eng::Scene&) {}
  Trace* trace = nullptr;
  void fixed_step(float) override { trace->push_back("world"); }
  void pre_render() override { trace->push_back("ui"); }
};

TEST(FrameOrder, HooksRunInTheDocumentedOrderAcrossTwoFrames) {
  // 0.02 s frames: exactly one physics step each.
  Trace trace;
  test::Harness h({.step = 0.02});
  // Posted once, so it appears in the first frame only, ahead of input.
  h.game().post([&] { trace.push_back("callback"); });
  h.game().poll_input = [&](eng::Game&) { trace.push_back("input"); };
  h.game().render = [&](eng::Game&) { trace.push_back("render"); };
  h.load([&](eng::Scene& s) {
    auto& r = s.create("a").add<Recorder>();
    // Setting the trace after add() is early enough: the creation hooks run once this load
    // callback has returned.
    r.trace = &trace;
    r.label = "a";
    s.system<PhysicsProbe>().trace = &trace;
  });
  EXPECT_EQ(trace, (Trace{"a:create", "a:enable"}));
  trace.clear();
  h.step(2);
  const Trace expected{
      // frame 1
      "callback", "input", "a:start", "a:physics", "world", "a:update", "a:late", "ui", "a:gui", "render",
      // frame 2: the sequence and the delayed call started in on_start resume on a later frame
      "input", "a:physics", "world", "a:update", "a:seq", "a:invoke", "a:late", "ui", "a:gui", "render"};
  EXPECT_EQ(trace, expected);
}

TEST(FrameOrder, AHeldClockRunsOnlyCallbacksInputAndDrawing) {
  Trace trace;
  test::Harness h({.step = 0.02});
  h.game().poll_input = [&](eng::Game&) { trace.push_back("input"); };
  h.game().render = [&](eng::Game&) { trace.push_back("render"); };
  h.load([&](eng::Scene& s) {
    auto& r = s.create("a").add<Recorder>();
    r.trace = &trace;
    r.label = "a";
    s.system<PhysicsProbe>().trace = &trace;
  });
  // Uses up on_start, which leaves a sequence and a delayed call pending for the next frame. The
  // hold then begins with both still waiting.
  h.step();
  trace.clear();
  h.game().clock().set_held(true);
  h.game().post([&] { trace.push_back("callback"); });
  const float gameBefore = h.game().clock().time();
  const float realBefore = h.game().clock().real_time();
  h.step(3);
  // No physics, update, sequence, delayed call or late update, whatever the time scale.
  EXPECT_EQ(trace, (Trace{"callback", "input", "ui", "a:gui", "render", "input", "ui", "a:gui", "render",
                          "input", "ui", "a:gui", "render"}));
  EXPECT_EQ(h.game().clock().time(), gameBefore);
  // Real time goes on during the hold: three frames of 0.02 s make 0.06 s.
  EXPECT_NEAR(h.game().clock().real_time() - realBefore, 0.06f, 1e-5f);

  trace.clear();
  h.game().clock().set_held(false);
  h.step();
  // The delayed call that came due behind the hold runs now.
  EXPECT_EQ(trace, (Trace{"input", "a:physics", "world", "a:update", "a:seq", "a:invoke", "a:late", "ui",
                          "a:gui", "render"}));
  EXPECT_GT(h.game().clock().time(), gameBefore);
}

TEST(Clock, TickCounterKeepsAFixedRateAtAnyFrameLength) {
  // 1 s of frames at each rate gives the 60 ticks of 60 Hz; a 1/60 s frame is one tick.
  for (const double fps : {30.0, 60.0, 144.0, 240.0, 47.0}) {
    eng::TickCounter ticks;
    const eng::Nanos frame = eng::to_nanos(1.0 / fps);
    int total = 0;
    int mostInOneFrame = 0;
    for (int i = 0; i < static_cast<int>(fps); ++i) {
      const int due = ticks.advance(frame);
      total += due;
      mostInOneFrame = std::max(mostInOneFrame, due);
    }
    EXPECT_NEAR(total, 60, 1) << fps;
    // The most ticks one frame may carry is 60 / fps rounded up: 2 at 30 and 47 fps, 1 from 60 fps
    // upwards. A larger number would mean ticks were bunched together.
    EXPECT_EQ(mostInOneFrame, static_cast<int>(std::ceil(60 / fps))) << fps;
  }
  eng::TickCounter ticks;
  // A sixtieth of a second is not a whole number of nanoseconds, and the rounding must not cost
  // the first tick. Zero and negative frames give none.
  EXPECT_EQ(ticks.advance(eng::to_nanos(1.0 / 60)), 1);
  EXPECT_EQ(ticks.advance(0), 0);
  EXPECT_EQ(ticks.advance(-5), 0);
}

TEST(FrameOrder, DestroyRunsAtTheEndOfTheFrameAndEmptiesRefs) {
  Trace trace;
  test::Harness h;
  eng::Ref<eng::Object> ref;
  eng::Ref<Recorder> comp;
  h.load([&](eng::Scene& s) {
    auto& o = s.create("victim");
    auto& r = o.add<Recorder>();
    r.trace = &trace;
    r.label = "v";
    ref = o;
    comp = r;
  });
  // Lets the object start and clears the trace, so the end of the trace belongs to the
  // destruction.
  h.step();
  trace.clear();
  ref->destroy();
  EXPECT_TRUE(ref);  // still there until the frame ends
  h.step();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(comp);
  EXPECT_EQ(h.scene().find("victim"), nullptr);
  ASSERT_GE(trace.size(), 2u);
  // Disable comes before destroy, and both come after everything else in the frame.
  EXPECT_EQ(trace[trace.size() - 2], "v:disable");
  EXPECT_EQ(trace.back(), "v:destroy");
}

TEST(Lookups, FindByNameSkipsInactiveObjectsAndTagsAreExact) {
  test::Harness h;
  h.load([](eng::Scene& s) {
    auto& parent = s.create("parent");
    // Created first and inactive only through its parent, so a lookup that read just the object's
    // own flag would return this one instead of the tagged one.
    auto& hidden = s.create("target", &parent);
    parent.set_active(false);
    auto& shown = s.create("target");
    shown.set_tag("Road");
    (void)hidden;
  });
  eng::Object* found = h.scene().find("target");
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(found->compare_tag("Road"));
  EXPECT_FALSE(found->compare_tag("road"));
  found->set_active(false);
  EXPECT_EQ(h.scene().find("target"), nullptr);
  EXPECT_NE(h.scene().find_any("target"), nullptr);
}

TEST(Lookups, FindFirstReturnsOnlyActiveEnabledComponents) {
  Trace trace;  // outlives the harness: the recorders write to it when the scene ends
  test::Harness h;
  Recorder* first = nullptr;
  Recorder* second = nullptr;
  h.load([&](eng::Scene& s) {
    first = &s.create("one").add<Recorder>();
    second = &s.create("two").add<Recorder>();
    first->trace = second->trace = &trace;
  });
  EXPECT_EQ(h.scene().find_first<Recorder>(), first);
  // Two ways to drop out of the search are covered: the component's own switch here, and its
  // object's activation below.
  first->set_enabled(false);
  EXPECT_EQ(h.scene().find_first<Recorder>(), second);
  second->object().set_active(false);
  EXPECT_EQ(h.scene().find_first<Recorder>(), nullptr);
}

TEST(Activation, CreateOnceEnableEachTimeStartOnce) {
  Trace trace;
  test::Harness h;
  eng::Object* obj = nullptr;
  h.load([&](eng::Scene& s) {
    obj = &s.create("late");
    auto& r = obj->add<Recorder>();
    r.trace = &trace;
    r.label = "l";
    obj->set_active(false);
  });
  EXPECT_TRUE(trace.empty());  // inactive at load: not created yet
  obj->set_active(true);
  obj->set_active(false);
  obj->set_active(true);
  h.step();
  // Only the first five entries matter, as the step goes on to record the frame's other hooks.
  // Activating twice gives two enables but one create, and start waits for the frame.
  const Trace head(trace.begin(), trace.begin() + 5);
  EXPECT_EQ(head, (Trace{"l:create", "l:enable", "l:disable", "l:enable", "l:start"}));
}

TEST(Clock, TimeScaleScalesGameTimeOnly) {
  test::Harness h({.step = 0.5});
  h.load([](eng::Scene&) {});
  h.game().clock().set_time_scale(0);
  h.step(2);
  EXPECT_FLOAT_EQ(h.game().clock().real_time(), 1.0f);
  EXPECT_FLOAT_EQ(h.game().clock().time(), 0.0f);
  h.game().clock().set_time_scale(2);
  h.step();
  // Two frames at scale 0 added nothing, so this is the single 0.5 s frame at scale 2.
  EXPECT_FLOAT_EQ(h.game().clock().time(), 1.0f);
  EXPECT_FLOAT_EQ(h.game().clock().delta(), 1.0f);
  EXPECT_FLOAT_EQ(h.game().clock().unscaled_delta(), 0.5f);
}

class StepCounter : public eng::Component {
 public:
  int steps = 0;
  void physics_step() override { ++steps; }
};

TEST(Clock, PhysicsStepsFollowGameTimeAndStopAtScaleZero) {
  test::Harness h({.step = 0.1});
  StepCounter* c = nullptr;
  h.load([&](eng::Scene& s) { c = &s.create("c").add<StepCounter>(); });
  // Each 0.1 s frame has to fit five physics steps, with none lost to rounding over the ten
  // frames.
  h.step(10);  // 1 s of game time: 50 steps of 0.02 s
  EXPECT_EQ(c->steps, 50);
  h.game().clock().set_time_scale(0);
  h.step(10);
  EXPECT_EQ(c->steps, 50);
}

TEST(Random, SeededRangeIsRepeatableAndHalfOpen) {
  eng::Random a(42), b(42);
  std::vector<int> seen(9, 0);
  for (int i = 0; i < 2000; ++i) {
    const int x = a.range(0, 9);
    ASSERT_EQ(x, b.range(0, 9));
    ASSERT_GE(x, 0);
    ASSERT_LT(x, 9);
    ++seen[static_cast<std::size_t>(x)];
  }
  // 2000 draws over 9 values average about 222 each, so 150 leaves a wide margin, and the fixed
  // seed makes the outcome repeatable.
  for (int n : seen) EXPECT_GT(n, 150);  // every spot drawn, roughly uniformly
  // An empty range gives back its lower bound.
  EXPECT_EQ(a.range(5, 5), 5);
}

}  // namespace
