#include "engine/platform/application.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using eng::Reachability;

constexpr const char* kHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

std::string route(const char* iface, const char* dest, const char* flags, int metric, const char* mask) {
  return std::string(iface) + "\t" + dest + "\t0100A8C0\t" + flags + "\t0\t0\t" + std::to_string(metric) +
         "\t" + mask + "\t0\t0\t0\n";
}

TEST(RouteTable, DefaultRouteDecidesTheKindOfNetwork) {
  struct Case {
    const char* name;
    std::string body;
    Reachability expected;
  };
  const Case cases[] = {
      {"header only", "", Reachability::NotReachable},
      {"empty text", "", Reachability::NotReachable},
      {"wired default", route("eth0", "00000000", "0003", 100, "00000000"),
       Reachability::ViaLocalAreaNetwork},
      {"predictable wired name", route("enp3s0", "00000000", "0003", 100, "00000000"),
       Reachability::ViaLocalAreaNetwork},
      {"wifi", route("wlan0", "00000000", "0003", 600, "00000000"), Reachability::ViaLocalAreaNetwork},
      {"wifi predictable", route("wlp2s0", "00000000", "0003", 600, "00000000"),
       Reachability::ViaLocalAreaNetwork},
      {"cellular wwan", route("wwan0", "00000000", "0003", 700, "00000000"),
       Reachability::ViaCarrierDataNetwork},
      {"cellular rmnet", route("rmnet_data0", "00000000", "0003", 700, "00000000"),
       Reachability::ViaCarrierDataNetwork},
      {"only a subnet route", route("eth0", "0000A8C0", "0001", 100, "00FFFFFF"), Reachability::NotReachable},
      {"default route that is down", route("eth0", "00000000", "0002", 100, "00000000"),
       Reachability::NotReachable},
      {"lowest metric wins",
       route("wwan0", "00000000", "0003", 700, "00000000") +
           route("wlan0", "00000000", "0003", 600, "00000000"),
       Reachability::ViaLocalAreaNetwork},
      {"lowest metric wins, cellular",
       route("eth0", "00000000", "0003", 900, "00000000") +
           route("rmnet0", "00000000", "0003", 50, "00000000"),
       Reachability::ViaCarrierDataNetwork},
      {"malformed rows skipped",
       std::string("garbage line\nwlan0 zz 0 0003 0 0 1 00000000\n") +
           route("wwan1", "00000000", "0003", 1, "00000000"),
       Reachability::ViaCarrierDataNetwork},
  };
  for (const auto& c : cases) {
    const std::string text = std::string(c.name) == "empty text" ? "" : kHeader + c.body;
    EXPECT_EQ(eng::parse_route_table(text), c.expected) << c.name;
  }
}

TEST(UrlOpener, OnlyHttpAndHttpsAddressesAreOpenable) {
  struct Case {
    const char* url;
    bool openable;
  };
  const Case cases[] = {
      {"https://example.org/game", true},
      {"http://example.org", true},
      {"HTTPS://EXAMPLE.ORG", true},
      {"https://", false},
      {"http:", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"market://details?id=game", false},
      {"ftp://example.org", false},
      {"", false},
      {"https://example.org/a b", false},
      {"https://example.org/;\nrm -rf ~", false},
      {"-https://example.org", false},
  };
  for (const auto& c : cases) EXPECT_EQ(eng::url_is_openable(c.url), c.openable) << c.url;
}

class ApplicationTest : public ::testing::Test {
 protected:
  test::Harness h;
  eng::Application app{h.game()};
};

TEST_F(ApplicationTest, RecordsAcceptedAddressesAndLogsRefusedOnes) {
  app.record_only = true;
  EXPECT_TRUE(app.open_url("https://example.org/more-games"));
  EXPECT_FALSE(app.open_url("file:///etc/passwd"));
  EXPECT_EQ(app.opened(), (std::vector<std::string>{"https://example.org/more-games"}));
  EXPECT_TRUE(h.logged("Not opening address (only http and https are opened): file:///etc/passwd"));
}

TEST_F(ApplicationTest, QuitEndsTheMainLoop) {
  app.quit(3);
  EXPECT_TRUE(h.game().quit_requested());
  EXPECT_EQ(h.game().exit_status(), 3);
}

TEST_F(ApplicationTest, ReachabilityReadsTheTableAfreshAndTheOverrideWins) {
  const fs::path file = fs::temp_directory_path() / ("dm_route_" + std::to_string(getpid()));
  app.route_table_path = file.string();
  EXPECT_EQ(app.reachability(), Reachability::NotReachable) << "missing table";
  std::ofstream(file) << kHeader << route("wwan0", "00000000", "0003", 0, "00000000");
  EXPECT_EQ(app.reachability(), Reachability::ViaCarrierDataNetwork);
  std::ofstream(file) << kHeader;
  EXPECT_EQ(app.reachability(), Reachability::NotReachable);
  app.set_reachability_override(Reachability::ViaLocalAreaNetwork);
  EXPECT_EQ(app.reachability(), Reachability::ViaLocalAreaNetwork);
  fs::remove(file);
}

TEST(SpawnDetached, StartsProgramsWithoutAShell) {
  const fs::path dir = fs::temp_directory_path() / ("dm_spawn_" + std::to_string(getpid()));
  fs::create_directories(dir);
  // Through a shell this would create "b"; without one it is a single odd file name.
  const std::string odd = (dir / "a;touch b").string();
  ASSERT_TRUE(eng::spawn_detached({"touch", odd}));
  for (int i = 0; i < 200 && !fs::exists(odd); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(odd));
  EXPECT_FALSE(fs::exists(dir / "b"));
  EXPECT_FALSE(fs::exists("b"));
  fs::remove_all(dir);
}

TEST(SpawnDetached, ReportsAProgramThatCannotStart) {
  EXPECT_FALSE(eng::spawn_detached({"/nonexistent/drift-missions-opener"}));
  EXPECT_FALSE(eng::spawn_detached({}));
}

}  // namespace
