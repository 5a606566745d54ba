#include "engine/core/scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game.h"
#include "engine/core/services.h"
#include "tests/support/harness.h"

namespace {

using Trace = std::vector<std::string>;

// Deliveries count real time, run at the start of a frame ordered by due time then by
// scheduling, and what a delivery schedules waits for a later frame, even at zero delay.
TEST(SchedulerDeliveries, RunInDueOrderAtTheStartOfTheFirstFrameAfterTheirTime) {
  test::Harness h({.step = 0.1});
  h.load([](eng::Scene&) {});
  Trace trace;
  eng::Scheduler& s = h.game().scheduler();
  h.game().clock().set_time_scale(0);  // game time stands still; deliveries do not
  s.deliver_after(0.25, [&] { trace.push_back("late"); });
  s.deliver_after(0.05, [&] { trace.push_back("b"); });
  s.deliver_after(0.05, [&] { trace.push_back("c"); });
  s.deliver_after(0, [&] {
    trace.push_back("a");
    s.deliver_after(0, [&] { trace.push_back("from a"); });
  });
  h.game().poll_input = [&](eng::Game&) { trace.push_back("input"); };
  h.step();  // starts at 0 s: only a is due
  EXPECT_EQ(trace, (Trace{"a", "input"}));
  trace.clear();
  h.step();  // starts at 0.1 s: what a scheduled (due at 0), then b and c (0.05)
  EXPECT_EQ(trace, (Trace{"from a", "b", "c", "input"}));
  trace.clear();
  h.step(2);  // starts at 0.2 s, then 0.3 s
  EXPECT_EQ(trace, (Trace{"input", "late", "input"}));
  EXPECT_EQ(s.pending_deliveries(), 0u);
}

struct Installed : eng::Service {
  int value = 3;
};
struct NeverInstalled : eng::Service {};

TEST(Services, AMissingServiceIsAnErrorNamingItsType) {
  test::Harness h;
  h.game().set_service(std::make_unique<Installed>());
  EXPECT_EQ(h.game().service<Installed>().value, 3);
  EXPECT_EQ(h.game().find_service<NeverInstalled>(), nullptr);
  try {
    h.game().service<NeverInstalled>();
    ADD_FAILURE() << "no error";
  } catch (const eng::MissingService& e) {
    EXPECT_NE(std::string(e.what()).find("NeverInstalled"), std::string::npos) << e.what();
  }
}

}  // namespace
