/*
 * Drives the review panel through simulated time and checks it by the service's request and launch
 * counts, the info object it holds and the exact log lines. Each test calls install first, since
 * the panel and the store() accessor rely on the services being there, then loadPanel, then
 * advances the clock with the harness.
 */
#include "ads/appreview.h"

#include <gtest/gtest.h>

#include "engine/simulated/services.h"
#include "engine/store/store.h"
#include "tests/support/harness.h"

namespace {

class AppReviewTest : public ::testing::Test {
 protected:
  void install(bool noStore = false) {
    eng::LaunchOptions options;
    options.headless = true;
    options.no_store = noStore;
    eng::install_platform_services(h.game(), options);
  }
  appreview& loadPanel(bool active = true) {
    h.load([&](eng::Scene& s) {
      eng::Object& o = s.create("UiAppReviewObject");
      // Set before the component is added, so with false the panel never sees an active object
      // while the scene is built.
      o.set_active(active);
      review = &o.add<appreview>();
    });
    return *review;
  }
  // Dereferences the service, so it must not be called after install(true), where the lookup gives
  // null.
  eng::ReviewService& store() { return *eng::review_service(h.game()); }

  test::Harness h;
  appreview* review = nullptr;
};

TEST_F(AppReviewTest, FirstActivationRequestsThenLaunchesAfterOneSecond) {
  install();
  store().launch_seconds = 0.5;
  loadPanel();
  // 0.95 s stays just short of the one-second wait; the further 0.1 s makes 1.05 s and crosses it.
  h.run_seconds(0.95);
  EXPECT_EQ(store().requests(), 0);
  h.run_seconds(0.1);
  EXPECT_EQ(store().requests(), 1);
  ASSERT_TRUE(h.run_until([&] { return store().launches() == 1; }, 1));
  EXPECT_NE(review->_playReviewInfo, nullptr) << "held while the launch runs";
  ASSERT_TRUE(h.run_until([&] { return store().prompt_shown(); }, 1)) << "the store's card comes up";
  // Longer than the 0.5 s set as launch_seconds, so info still held here shows that closing the
  // card, not elapsed time, ends the launch.
  h.run_seconds(0.6);
  EXPECT_NE(review->_playReviewInfo, nullptr) << "the launch runs until the card is closed";
  ASSERT_TRUE(h.click(eng::kReviewNotNow));
  h.step(2);
  EXPECT_EQ(review->_playReviewInfo, nullptr);
  EXPECT_EQ(h.logs(), (std::vector<std::string>{"Store review requested", "Store review closed: not now"}));
}

TEST_F(AppReviewTest, StoppedTimeHoldsTheRequest) {
  install();
  // Stopped before the panel loads, so none of its wait can elapse during the 3 s run; the 1.1 s
  // after the restart then cover it in full.
  h.game().clock().set_time_scale(0);
  loadPanel();
  h.run_seconds(3);
  EXPECT_EQ(store().requests(), 0);
  h.game().clock().set_time_scale(1);
  h.run_seconds(1.1);
  EXPECT_EQ(store().requests(), 1);
}

TEST_F(AppReviewTest, NoStoreShowsNoCardAndSaysSo) {
  install(true);
  loadPanel();
  h.run_seconds(2);
  EXPECT_EQ(eng::review_service(h.game()), nullptr);
  EXPECT_EQ(review->_playReviewInfo, nullptr);
  EXPECT_EQ(h.scene().find(eng::kReviewPromptLayer), nullptr);
  EXPECT_EQ(h.logs(),
            (std::vector<std::string>{"Store review requested", "Store review not shown: StoreNotFound"}));
  // The failed attempt must also end its sequence rather than leave it waiting.
  EXPECT_EQ(h.game().running_sequence_count(), 0u);
}

TEST_F(AppReviewTest, RefusedRequestLaunchesNothing) {
  install();
  store().grants_flows = false;
  loadPanel();
  h.run_seconds(2);
  // The refused request still counts as one; only the launch is missing.
  EXPECT_EQ(store().requests(), 1);
  EXPECT_EQ(store().launches(), 0);
  EXPECT_EQ(h.logs(), (std::vector<std::string>{"Store review requested",
                                                "Store review not shown: ErrorRequestingFlow"}));
  EXPECT_EQ(review->_playReviewInfo, nullptr);
}

TEST_F(AppReviewTest, TwoCallsInQuickSuccessionRunTwoSequences) {
  install();
  loadPanel();
  // Lets the activation's own request finish first; the two calls one step apart then bring the
  // total from 1 to 3.
  h.run_seconds(2);
  review->AppReviewCall();
  h.step();
  review->AppReviewCall();
  h.run_seconds(2);
  EXPECT_EQ(store().requests(), 3);
  EXPECT_EQ(store().launches(), 3);
  EXPECT_EQ(review->_playReviewInfo, nullptr);
}

TEST_F(AppReviewTest, ReactivationStartsNoSecondRequest) {
  install();
  loadPanel(false);
  h.run_seconds(2);
  EXPECT_EQ(store().requests(), 0) << "not active yet";
  review->object().set_active(true);
  h.run_seconds(2);
  review->object().set_active(false);
  h.step();
  review->object().set_active(true);
  h.run_seconds(2);
  // The one request comes from the first activation; switching off and on again adds none.
  EXPECT_EQ(store().requests(), 1);
}

}  // namespace
