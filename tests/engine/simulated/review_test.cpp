/*
 * Exercises the store review flow on the simulated services, from asking for a flow to the rating
 * card closing. A request returns an object that finishes on a later frame, and its result is what
 * a launch must be given; the launch returns such an object too. So the tests repeat one order:
 * install the services, request, step, launch, step, then check. Failures arrive as error codes on
 * those same objects.
 */
#include "engine/simulated/review.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/input/ui_input.h"
#include "engine/simulated/services.h"
#include "tests/support/harness.h"

namespace {

class ReviewTest : public ::testing::Test {
 protected:
  // Each test calls this itself, because noStore differs between them: with true, review_service()
  // gives null.
  void install(bool noStore) {
    eng::LaunchOptions options;
    options.headless = true;
    options.no_store = noStore;
    eng::install_platform_services(h.game(), options);
  }
  test::Harness h;
};

TEST_F(ReviewTest, RequestAndLaunchCompleteOnLaterFrames) {
  install(false);
  h.load([](eng::Scene&) {});
  eng::ReviewManager client(h.game());
  auto request = client.request_review_flow();
  EXPECT_FALSE(request->is_done());
  h.step();
  ASSERT_TRUE(request->is_done());
  EXPECT_EQ(request->error(), eng::ReviewErrorCode::NoError);
  ASSERT_NE(request->result(), nullptr);
  auto launch = client.launch_review_flow(request->result());
  EXPECT_FALSE(launch->is_done());
  h.step();
  EXPECT_TRUE(eng::review_service(h.game())->prompt_shown());
  EXPECT_FALSE(launch->is_done()) << "the flow lasts while its card is up";
  ASSERT_TRUE(h.click(eng::kReviewNotNow));
  h.step();
  EXPECT_TRUE(launch->is_done());
  EXPECT_EQ(launch->error(), eng::ReviewErrorCode::NoError);
  EXPECT_EQ(eng::review_service(h.game())->launches(), 1);
}

// The card is closed as a player closes it, by pointer, keys or gamepad, or headless by its
// timer; each way ends the flow with one log line.
TEST_F(ReviewTest, TheRatingCardClosesByEveryInputAndLogsHowItEnded) {
  // An ASSERT inside one of these lambdas returns from the lambda alone, so the checks after
  // c.close() still run and name the case.
  const struct {
    const char* how;
    std::function<void(test::Harness&)> close;
    const char* line;
  } cases[] = {
      {"NOT NOW", [](test::Harness& h) { ASSERT_TRUE(h.click(eng::kReviewNotNow)); },
       "Store review closed: not now"},
      {"Escape", [](test::Harness& h) { h.press_key(eng::Key::Escape); }, "Store review closed: not now"},
      {"the pad's B",
       [](test::Harness& h) {
         // Feeds Back in as a UI command and reads the input at once, with no key press involved.
         h.input().add_command({eng::UiCommand::Back});
         eng::ui_input(h.game()).read(h.game());
       },
       "Store review closed: not now"},
      {"four stars, SUBMIT",
       [](test::Harness& h) {
         std::string why;
         // SUBMIT must refuse the click until a star is chosen; the same click succeeds two lines
         // later.
         EXPECT_FALSE(h.click(eng::kReviewSubmit, &why)) << "no rating yet";
         ASSERT_TRUE(h.click(eng::review_star_name(4)));
         ASSERT_TRUE(h.click(eng::kReviewSubmit));
       },
       "Store review closed: rated 4 of 5 stars"},
      {"the headless timer", [](test::Harness& h) { h.run_seconds(5.1); }, "Store review closed: not now"},
  };
  for (const auto& c : cases) {
    // A new harness for each case, since the log is compared whole below and lines from an earlier
    // case would break it.
    test::Harness fresh;
    eng::LaunchOptions options;
    options.headless = true;
    eng::install_platform_services(fresh.game(), options);
    fresh.load([](eng::Scene&) {});
    eng::ReviewManager client(fresh.game());
    auto request = client.request_review_flow();
    fresh.step();
    auto launch = client.launch_review_flow(request->result());
    fresh.step();
    ASSERT_NE(fresh.scene().find(eng::kReviewPromptLayer), nullptr) << c.how;
    c.close(fresh);
    fresh.step(2);
    EXPECT_TRUE(launch->is_done()) << c.how;
    EXPECT_EQ(fresh.scene().find(eng::kReviewPromptLayer), nullptr) << c.how;
    // Exactly two lines in this order: a second closing line, or one missing, fails the case.
    EXPECT_EQ(fresh.logs(), (std::vector<std::string>{"Store review requested", c.line})) << c.how;
  }
}

TEST_F(ReviewTest, ErrorCodes) {
  install(false);
  eng::ReviewManager client(h.game());
  auto first = client.request_review_flow();
  h.step();
  client.launch_review_flow(first->result());
  auto again = client.launch_review_flow(first->result());  // one info, one flow
  auto none = client.launch_review_flow(nullptr);
  // Switched off only after the first request was granted, so it is the next request that is
  // refused.
  eng::review_service(h.game())->grants_flows = false;
  auto refused = client.request_review_flow();
  h.step();
  EXPECT_EQ(again->error(), eng::ReviewErrorCode::ErrorLaunchingFlow);
  EXPECT_EQ(none->error(), eng::ReviewErrorCode::ErrorLaunchingFlow);
  EXPECT_EQ(refused->error(), eng::ReviewErrorCode::ErrorRequestingFlow);
  EXPECT_EQ(refused->result(), nullptr);
  // The count covers the good launch, the reused info and the null info: 1 + 1 + 1 = 3.
  EXPECT_EQ(eng::review_service(h.game())->launches(), 3) << "the failed launches were asked for too";
}

TEST_F(ReviewTest, NoStoreReportsStoreNotFound) {
  install(true);
  EXPECT_EQ(eng::review_service(h.game()), nullptr);
  // The manager can be built with no service behind it; the lack shows up as the request's error.
  eng::ReviewManager client(h.game());
  auto request = client.request_review_flow();
  h.step();
  ASSERT_TRUE(request->is_done());
  EXPECT_EQ(request->error(), eng::ReviewErrorCode::StoreNotFound);
}

}  // namespace
