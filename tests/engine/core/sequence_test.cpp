/*
 * Runs coroutine sequences and delayed calls through a harness that steps frames, and checks when
 * they resume and what ends them. A component starts a sequence under a name; it runs to its first
 * wait inside start_sequence, and a later frame resumes it once the awaited time is reached. Small
 * components record their progress in fields, which the tests read between steps. Stopping by
 * name, deactivating the object and loading another scene each end a sequence early.
 */
#include "engine/core/sequence.h"

#include <gtest/gtest.h>

#include "engine/core/game.h"
#include "tests/support/harness.h"

namespace {

// Logs "<label> <step>" at each step of a two-wait sequence.
class Waiter : public eng::Component {
 public:
  bool real = false;
  double seconds = 1;
  std::vector<std::pair<int, float>> steps;  // step, real time when it ran

  eng::Sequence Run() {
    steps.push_back({0, game().clock().real_time()});
    // The clock is picked when the body gets here, so tests set real and seconds before they start
    // the sequence.
    if (real)
      co_await eng::wait_real(seconds);
    else
      co_await eng::wait_game(seconds);
    steps.push_back({1, game().clock().real_time()});
  }
};

struct ScaleCase {
  float scale;
  bool real;
  // The 2 s are real time: at scale 0.0001 they hold 0.0002 s of game time, far short of the 1 s
  // wait.
  bool resumes_within_2s;
};

TEST(Sequence, GameAndRealWaitsUnderTimeScales) {
  const ScaleCase cases[] = {
      {1, false, true},      {1, true, true},   {0.0001f, false, false},
      {0.0001f, true, true}, {0, false, false}, {0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << (c.real ? " real" : " game"));
    test::Harness h;
    Waiter* w = nullptr;
    h.load([&](eng::Scene& s) {
      w = &s.create("w").add<Waiter>();
      w->real = c.real;
    });
    h.game().clock().set_time_scale(c.scale);
    w->start_sequence("Run", w->Run());
    ASSERT_EQ(w->steps.size(), 1u);  // ran at once up to its first wait
    h.run_seconds(2);
    EXPECT_EQ(w->steps.size() == 2, c.resumes_within_2s);
    if (w->steps.size() == 2) {
      // Resumed on the first frame whose time reached the 1 s target.
      EXPECT_NEAR(w->steps[1].second, 1.0f, 1.0f / 60 + 1e-4f);
      // Never early: the slack covers float rounding, not a frame.
      EXPECT_GE(w->steps[1].second, 1.0f - 1e-5f);
    }
  }
}

TEST(Sequence, ZeroWaitResumesOnTheNextFrameNotTheSame) {
  test::Harness h;
  Waiter* w = nullptr;
  h.load([&](eng::Scene& s) { w = &s.create("w").add<Waiter>(); });
  // The wait is already over when it begins, yet it still has to give up the rest of this frame.
  w->seconds = 0;
  w->start_sequence("Run", w->Run());
  EXPECT_EQ(w->steps.size(), 1u);
  h.step();
  EXPECT_EQ(w->steps.size(), 2u);
}

TEST(Sequence, StopByNameAndEndWithDeactivation) {
  test::Harness h;
  Waiter* a = nullptr;
  Waiter* b = nullptr;
  h.load([&](eng::Scene& s) {
    a = &s.create("a").add<Waiter>();
    b = &s.create("b").add<Waiter>();
  });
  a->start_sequence("Run", a->Run());
  // The same coroutine under a second name is a separate sequence, though both write to a's steps.
  a->start_sequence("Other", a->Run());
  b->start_sequence("Run", b->Run());
  a->stop_sequence("Run");
  EXPECT_FALSE(a->sequence_running("Run"));
  EXPECT_TRUE(a->sequence_running("Other"));
  b->object().set_active(false);
  EXPECT_FALSE(b->sequence_running("Run"));
  b->object().set_active(true);
  h.run_seconds(1.5);
  // Only "Other" finished: one start step each, one end step for a.
  EXPECT_EQ(a->steps.size(), 3u);
  // Making the object active again does not revive the sequence that its deactivation ended.
  EXPECT_EQ(b->steps.size(), 1u);
}

// A sequence that deactivates its own object mid-step must end cleanly.
class SelfStopper : public eng::Component {
 public:
  int after = 0;
  eng::Sequence Run() {
    co_await eng::next_frame();
    object().set_active(false);
    ++after;  // the step finishes; the sequence ends at its next wait
    co_await eng::next_frame();
    ++after;
  }
};

TEST(Sequence, DeactivatingItsOwnObjectEndsItAfterTheStep) {
  test::Harness h;
  SelfStopper* s = nullptr;
  h.load([&](eng::Scene& sc) { s = &sc.create("s").add<SelfStopper>(); });
  s->start_sequence("Run", s->Run());
  // The first frame resumes the sequence and the next two would reach the second increment if it
  // were still alive.
  h.step(3);
  EXPECT_EQ(s->after, 1);
  EXPECT_EQ(h.game().running_sequence_count(), 0u);
}

class Caller : public eng::Component {
 public:
  int calls = 0;
  void Ping() { ++calls; }
};

TEST(DelayedCall, RunsOnceAfterGameTimeAndCancelsByName) {
  test::Harness h;
  Caller* c = nullptr;
  h.load([&](eng::Scene& s) { c = &s.create("c").add<Caller>(); });
  c->invoke("Ping", 0.5, [c] { c->Ping(); });
  // Calls Ping under another name, so a cancel that failed would show up as a second call.
  c->invoke("Other", 0.5, [c] { c->Ping(); });
  c->cancel_invoke("Other");
  EXPECT_TRUE(c->invoking("Ping"));
  // Stops at 0.45 s, short of the 0.5 s delay; the next 0.1 s carries it past.
  h.run_seconds(0.45);
  EXPECT_EQ(c->calls, 0);
  h.run_seconds(0.1);
  EXPECT_EQ(c->calls, 1);
  h.run_seconds(1);
  EXPECT_EQ(c->calls, 1);
  // Game time: stands still at time scale 0.
  c->invoke("Ping", 0.1, [c] { c->Ping(); });
  h.game().clock().set_time_scale(0);
  h.run_seconds(1);
  EXPECT_EQ(c->calls, 1);
  h.game().clock().set_time_scale(1);
  h.run_seconds(0.2);
  EXPECT_EQ(c->calls, 2);
}

TEST(SceneLoad, EndsTheOldScenesSequencesAndCallsWhileASurvivorKeepsItsOwn) {
  test::Harness h;
  int built = 0;
  h.game().add_scene("first", [&](eng::Scene& s) {
    ++built;
    s.create("local").add<Waiter>();
    auto& keeper = s.create("keeper");
    keeper.add<Waiter>().real = true;
    keeper.keep_across_loads();
  });
  h.game().add_scene("second", [&](eng::Scene& s) { s.create("fresh"); });
  h.game().load_scene_now(0);
  auto* local = h.scene().find("local")->get<Waiter>();
  // The keeper and local objects are watched through Ref because it tests false once its component
  // is gone, where a raw pointer would dangle.
  eng::Ref<Waiter> keeper = h.scene().find("keeper")->get<Waiter>();
  eng::Ref<Waiter> localRef = local;
  local->start_sequence("Run", local->Run());
  // Due well inside the 1.1 s run below, so it would fire there if the load had not dropped it.
  local->invoke("x", 0.1, [] { FAIL() << "a delayed call outlived its scene"; });
  keeper->start_sequence("Run", keeper->Run());
  EXPECT_TRUE(h.game().load_scene("second"));
  EXPECT_EQ(h.scene().name(), "first");  // carried out at the end of the frame
  h.step();
  EXPECT_EQ(h.scene().name(), "second");
  EXPECT_FALSE(localRef);
  ASSERT_TRUE(keeper);
  EXPECT_EQ(&keeper->scene(), &h.scene());
  EXPECT_NE(h.scene().find("keeper"), nullptr);
  // Long enough for the keeper's 1 s real wait, which began before the load, to end in the new
  // scene.
  h.run_seconds(1.1);
  EXPECT_EQ(keeper->steps.size(), 2u);
  EXPECT_EQ(h.game().running_sequence_count(), 0u);
  // An unknown name is refused at once with false and a log line.
  EXPECT_FALSE(h.game().load_scene("nowhere"));
  EXPECT_TRUE(h.logged("Scene 'nowhere' is not in the build list"));
}

}  // namespace
