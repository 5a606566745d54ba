/*
 * Checks how launch options turn into settings on the simulated services. Each test installs the
 * services on a fresh game and reads the settings back through the accessors; no ad is played and
 * no time passes. Installing is repeatable: a second call changes the settings in place. A game
 * that never installs them still gets working defaults.
 */
#include "engine/simulated/services.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/harness.h"

namespace {

TEST(PlatformServices, OptionsConfigureTheServices) {
  test::Harness h;
  eng::LaunchOptions options;
  options.offline = true;
  options.ads_fill = false;
  options.ad_latency = 2.5;
  options.headless = true;
  eng::install_platform_services(h.game(), options);
  EXPECT_EQ(eng::application(h.game()).reachability(), eng::Reachability::NotReachable);
  EXPECT_TRUE(eng::application(h.game()).record_only);
  EXPECT_FALSE(eng::primary_ads(h.game()).simulation.fill);
  EXPECT_DOUBLE_EQ(eng::secondary_ads(h.game()).simulation.latency, 2.5);
  // ad_seconds was not set, so a headless run falls back to the default length.
  EXPECT_EQ(eng::ad_overlay(h.game()).auto_close_seconds, eng::kHeadlessAdSeconds);
  EXPECT_NE(eng::review_service(h.game()), nullptr);
}

TEST(PlatformServices, WindowedRunOpensAddressesAndKeepsAdsUntilClosed) {
  test::Harness h;
  eng::LaunchOptions options;
  eng::install_platform_services(h.game(), options);
  EXPECT_FALSE(eng::application(h.game()).record_only);
  EXPECT_FALSE(eng::ad_overlay(h.game()).auto_close_seconds.has_value());
  EXPECT_FALSE(eng::application(h.game()).reachability_override().has_value())
      << "read from the routing table";
}

TEST(PlatformServices, AdsCloseByThemselvesWhereNoPlayerClosesThem) {
  struct Case {
    bool headless, autopilot;
    double adSeconds;
    // Empty means the ad stays up until someone closes it.
    std::optional<double> closesAfter;
  };
  // Either headless or autopilot is enough to turn the timer on, and it takes ad_seconds as given:
  // 1.5 stays 1.5. With neither, the 5 is ignored.
  const Case cases[] = {
      {true, false, 5, 5}, {true, false, 1.5, 1.5}, {false, true, 5, 5}, {false, false, 5, std::nullopt}};
  for (const Case& c : cases) {
    test::Harness h;
    eng::LaunchOptions options;
    options.headless = c.headless;
    options.autopilot = c.autopilot;
    options.ad_seconds = c.adSeconds;
    eng::install_platform_services(h.game(), options);
    EXPECT_EQ(eng::ad_overlay(h.game()).auto_close_seconds, c.closesAfter)
        << "headless " << c.headless << ", autopilot " << c.autopilot;
  }
}

TEST(PlatformServices, InstallingAgainReconfiguresTheSameServices) {
  test::Harness h;
  eng::LaunchOptions options;
  options.headless = true;
  eng::install_platform_services(h.game(), options);
  // The address is kept to prove that the second install doesn't replace the object.
  eng::PrimaryAdNetwork* before = &eng::primary_ads(h.game());
  options.ads_fill = false;
  options.no_store = true;
  eng::install_platform_services(h.game(), options);
  EXPECT_EQ(&eng::primary_ads(h.game()), before) << "ad objects keep pointing at a live network";
  EXPECT_FALSE(before->simulation.fill);
  // The review service was there after the first install; no_store takes it away again.
  EXPECT_EQ(eng::review_service(h.game()), nullptr);
}

TEST(PlatformServices, GameWithoutLaunchOptionsGetsQuietHeadlessDefaults) {
  test::Harness h;
  // Nothing was installed here: the accessor alone must yield a configured service.
  auto& app = eng::application(h.game());
  EXPECT_TRUE(app.record_only);
  EXPECT_EQ(app.reachability(), eng::Reachability::ViaLocalAreaNetwork);
  EXPECT_EQ(eng::ad_overlay(h.game()).auto_close_seconds, eng::kHeadlessAdSeconds);
}

}  // namespace
