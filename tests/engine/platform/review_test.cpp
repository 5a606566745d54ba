/*
 * Runs the review client against the services a headless launch installs, and checks that requests
 * and launches report done, or fail, after the harness steps a frame rather than inside the call.
 * Each test calls install() before making a client, because its flag decides whether
 * review_service() gives a service or null. The info from a finished request is the input to a
 * launch, hence the step between the two calls.
 */
#include "engine/platform/review.h"

#include <gtest/gtest.h>

#include "engine/platform/services.h"
#include "tests/support/harness.h"

namespace {

class ReviewTest : public ::testing::Test {
 protected:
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
  EXPECT_TRUE(launch->is_done());
  EXPECT_EQ(launch->error(), eng::ReviewErrorCode::NoError);
  EXPECT_EQ(eng::review_service(h.game())->launches(), 1);
}

TEST_F(ReviewTest, ErrorCodes) {
  install(false);
  eng::ReviewManager client(h.game());
  auto first = client.request_review_flow();
  h.step();
  client.launch_review_flow(first->result());
  auto again = client.launch_review_flow(first->result());  // one info, one flow
  auto none = client.launch_review_flow(nullptr);
  // Flipped after both launches are queued, so the refusal shows in the next request alone.
  eng::review_service(h.game())->grants_flows = false;
  auto refused = client.request_review_flow();
  h.step();
  EXPECT_EQ(again->error(), eng::ReviewErrorCode::ErrorLaunchingFlow);
  EXPECT_EQ(none->error(), eng::ReviewErrorCode::ErrorLaunchingFlow);
  EXPECT_EQ(refused->error(), eng::ReviewErrorCode::ErrorRequestingFlow);
  EXPECT_EQ(refused->result(), nullptr);
  // Three launches were asked for; the reused info and the null one do not count, which leaves 1.
  EXPECT_EQ(eng::review_service(h.game())->launches(), 1);
}

TEST_F(ReviewTest, NoStoreReportsStoreNotFound) {
  install(true);
  EXPECT_EQ(eng::review_service(h.game()), nullptr);
  eng::ReviewManager client(h.game());
  auto request = client.request_review_flow();
  h.step();
  ASSERT_TRUE(request->is_done());
  EXPECT_EQ(request->error(), eng::ReviewErrorCode::StoreNotFound);
}

}  // namespace
