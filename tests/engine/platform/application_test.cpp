/*
 * Checks the services around the application object: network reachability from route tables, proxy
 * detection, the filter for addresses, opening them, quitting and starting programs. The table
 * tests pass text or a lookup function directly to the free functions, so the machine's own
 * network does not matter. The ApplicationTest cases go through eng::Application and replace its
 * file paths, environment lookup and opener where a case depends on them. File names in the temp
 * folder carry the process id to keep parallel runs apart.
 */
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

// Builds one row in the column order of kHeader; the columns that no test varies are fixed.
// Address and mask are hex with the bytes reversed, so the mask 00FFFFFF stands for a prefix of 24
// bits.
std::string route(const char* iface, const char* dest, const char* flags, int metric, const char* mask) {
  return std::string(iface) + "\t" + dest + "\t0100A8C0\t" + flags + "\t0\t0\t" + std::to_string(metric) +
         "\t" + mask + "\t0\t0\t0\n";
}

TEST(RouteTable, DefaultRouteDecidesTheKindOfNetwork) {
  struct Case {
    const char* name;
    // Rows only; the loop puts kHeader in front.
    std::string body;
    Reachability expected;
  };
  // A destination and mask of all zeros mark a default route. In the flags, 1 means up and 2 means
  // through a gateway: 0003 is a usable default, while 0002 lacks the up bit and must not count.
  // The interface name then decides between local and carrier network.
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
    // One case needs text without even the header line, and it is picked out by its name, so
    // renaming that case changes what it tests.
    const std::string text = std::string(c.name) == "empty text" ? "" : kHeader + c.body;
    EXPECT_EQ(eng::parse_route_table(text), c.expected) << c.name;
  }
}

// One row of /proc/net/ipv6_route: destination, prefix length, metric, flags, interface.
std::string route6(const char* dest, const char* plen, const char* metric, const char* flags,
                   const char* iface) {
  // The numbers in this table are hex too, which is why metric and prefix length are passed as
  // text. The source and next hop columns are fixed.
  return std::string(dest) + " " + plen +
         " 00000000000000000000000000000000 00 fe800000000000000000000000000001 " + metric +
         " 00000001 00000000 " + flags + " " + iface + "\n";
}
// With prefix length 00 this is the IPv6 default route.
constexpr const char* kAny6 = "00000000000000000000000000000000";
// Used with prefix length 40, which is hex for 64, so it is a subnet and not a default route.
constexpr const char* kNet6 = "20010db8000000000000000000000000";

TEST(RouteTable, Ipv6OnlyAndProxiedNetworksAreReachable) {
  const std::string lan_subnet = kHeader + route("eth0", "0000A8C0", "0001", 100, "00FFFFFF");
  const std::string no_v4 = kHeader;
  // The kernel's own unreachable default sits on lo with the reject flag.
  const std::string v6_kernel_only = route6(kAny6, "00", "ffffffff", "00200200", "lo");
  struct Case {
    const char* name;
    std::string v4, v6;
    bool proxy;
    Reachability expected;
  };
  // A proxy makes a plain subnet route count as reachable, but a route on lo never does. Metrics
  // compare as hex: 00000100 on wlan0 is lower than 00000600 on wwan0, so the local network wins.
  const Case cases[] = {
      {"IPv6-only wired", no_v4, v6_kernel_only + route6(kAny6, "00", "00000400", "00450003", "eth0"), false,
       Reachability::ViaLocalAreaNetwork},
      {"IPv6-only cellular", no_v4, route6(kAny6, "00", "00000400", "00450003", "wwan0"), false,
       Reachability::ViaCarrierDataNetwork},
      {"IPv6 lowest metric wins", no_v4,
       route6(kAny6, "00", "00000600", "00000003", "wwan0") +
           route6(kAny6, "00", "00000100", "00000003", "wlan0"),
       false, Reachability::ViaLocalAreaNetwork},
      {"only the kernel's unreachable default", no_v4, v6_kernel_only, false, Reachability::NotReachable},
      {"IPv6 default that is down", no_v4, route6(kAny6, "00", "00000400", "00000002", "eth0"), false,
       Reachability::NotReachable},
      {"IPv6 subnet only", no_v4, route6(kNet6, "40", "00000100", "00000001", "eth0"), false,
       Reachability::NotReachable},
      {"IPv4 default decides first", kHeader + route("wwan0", "00000000", "0003", 1, "00000000"),
       route6(kAny6, "00", "00000100", "00000003", "eth0"), false, Reachability::ViaCarrierDataNetwork},
      {"proxy over a LAN route, no default", lan_subnet, "", true, Reachability::ViaLocalAreaNetwork},
      {"proxy over an IPv6 subnet", no_v4, route6(kNet6, "40", "00000100", "00000001", "wwan0"), true,
       Reachability::ViaCarrierDataNetwork},
      {"a LAN route without a proxy", lan_subnet, "", false, Reachability::NotReachable},
      {"a proxy with nothing but loopback", kHeader + route("lo", "0000007F", "0001", 0, "000000FF"),
       v6_kernel_only, true, Reachability::NotReachable},
  };
  for (const auto& c : cases) EXPECT_EQ(eng::reachability_from(c.v4, c.v6, c.proxy), c.expected) << c.name;
}

TEST(RouteTable, ProxyIsReadFromTheEnvironment) {
  // An empty value counts as no proxy, and no_proxy merely lists exceptions, so neither row may
  // report one.
  const struct {
    const char* name;
    const char* value;
    bool proxy;
  } cases[] = {
      {"https_proxy", "http://proxy:3128", true}, {"HTTP_PROXY", "http://proxy:3128", true},
      {"all_proxy", "socks5://proxy", true},      {"https_proxy", "", false},
      {"no_proxy", "localhost", false},
  };
  for (const auto& c : cases) {
    // Answers for the one name of the case and nothing else, so a proxy set on the test machine
    // cannot change the result.
    const eng::EnvLookup env = [&](std::string_view name) -> std::optional<std::string> {
      if (name == c.name) return std::string(c.value);
      return std::nullopt;
    };
    EXPECT_EQ(eng::proxy_configured(env), c.proxy) << c.name << "=" << c.value;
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
  // Has to stay below h: members are built in order of declaration, and this one takes the
  // harness's game.
  eng::Application app{h.game()};
};

TEST_F(ApplicationTest, RecordsAcceptedAddressesAndLogsRefusedOnes) {
  // In this mode an accepted address is noted and reported as opened even though no opener is
  // installed.
  app.record_only = true;
  EXPECT_TRUE(app.open_url("https://example.org/more-games"));
  EXPECT_FALSE(app.open_url("file:///etc/passwd"));
  // The refused address is absent: the filter runs before anything is recorded.
  EXPECT_EQ(app.opened(), (std::vector<std::string>{"https://example.org/more-games"}));
  EXPECT_TRUE(h.logged("Not opening address (only http and https are opened): file:///etc/passwd"));
}

TEST_F(ApplicationTest, AnAddressNoOpenerTookIsReportedAsNotOpened) {
  // No opener installed, an opener that fails, one that takes the address.
  EXPECT_FALSE(app.open_url("https://example.org/a"));
  std::vector<std::string> handed;
  // Notes each address it is handed and accepts those ending in /ok, so one opener serves both the
  // failing and the working call.
  app.opener = [&](const std::string& url) {
    handed.push_back(url);
    return url.ends_with("/ok");
  };
  EXPECT_FALSE(app.open_url("https://example.org/fails"));
  EXPECT_TRUE(app.open_url("https://example.org/ok"));
  EXPECT_FALSE(app.open_url("file:///etc/passwd"));
  // The file address is missing here, which shows that it was turned away before the opener was
  // called.
  EXPECT_EQ(handed, (std::vector<std::string>{"https://example.org/fails", "https://example.org/ok"}));
  // An address counts as opened only after the opener has returned true.
  EXPECT_EQ(app.opened(), (std::vector<std::string>{"https://example.org/ok"}));
  EXPECT_TRUE(h.logged("Could not start xdg-open for https://example.org/fails"));
}

TEST(UrlOpener, OpenerProgramIsLookedUpOnPath) {
  const fs::path dir = fs::temp_directory_path() / ("dm_path_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "opener") << "#!/bin/sh\n";
  std::ofstream(dir / "plain") << "not executable";
  // Grants the execute bit to this file alone; "plain" is found in the same folder but must be
  // passed over for lacking it.
  fs::permissions(dir / "opener", fs::perms::owner_all);
  // The missing folder comes first, so the lookup has to go on past an entry that does not exist.
  const std::string path = "/nonexistent:" + dir.string();
  EXPECT_TRUE(eng::program_on_path("opener", path));
  EXPECT_FALSE(eng::program_on_path("plain", path));
  EXPECT_FALSE(eng::program_on_path("opener", "/nonexistent"));
  EXPECT_FALSE(eng::program_on_path("opener", ""));
  EXPECT_FALSE(eng::program_on_path((dir / "opener").string(), path)) << "names only, never paths";
  fs::remove_all(dir);
}

TEST_F(ApplicationTest, QuitEndsTheMainLoop) {
  app.quit(3);
  // quit() leaves a request and a status on the game; the loop itself is not run here.
  EXPECT_TRUE(h.game().quit_requested());
  EXPECT_EQ(h.game().exit_status(), 3);
}

TEST_F(ApplicationTest, ReachabilityReadsTheTableAfreshAndTheOverrideWins) {
  const fs::path file = fs::temp_directory_path() / ("dm_route_" + std::to_string(getpid()));
  app.route_table_path = file.string();
  // A missing IPv6 table and, below, an environment without values leave the IPv4 file as the sole
  // input.
  app.ipv6_route_table_path = (fs::temp_directory_path() / "dm_no_such_ipv6_route").string();
  app.env = [](std::string_view) { return std::optional<std::string>(); };
  EXPECT_EQ(app.reachability(), Reachability::NotReachable) << "missing table";
  // The temporary stream is closed at the end of the statement, so the whole table is on disk
  // before it is read.
  std::ofstream(file) << kHeader << route("wwan0", "00000000", "0003", 0, "00000000");
  EXPECT_EQ(app.reachability(), Reachability::ViaCarrierDataNetwork);
  // Opening the file again empties it first, so the default route is gone. A result kept from the
  // previous call would still say carrier network.
  std::ofstream(file) << kHeader;
  EXPECT_EQ(app.reachability(), Reachability::NotReachable);
  app.set_reachability_override(Reachability::ViaLocalAreaNetwork);
  // The table still holds no default route, so this answer can come from the override alone.
  EXPECT_EQ(app.reachability(), Reachability::ViaLocalAreaNetwork);
  fs::remove(file);
}

TEST(SpawnDetached, StartsProgramsWithoutAShell) {
  const fs::path dir = fs::temp_directory_path() / ("dm_spawn_" + std::to_string(getpid()));
  fs::create_directories(dir);
  // Through a shell this would create "b"; without one it is a single odd file name.
  const std::string odd = (dir / "a;touch b").string();
  ASSERT_TRUE(eng::spawn_detached({"touch", odd}));
  // The program runs on its own and the test gets no handle to wait on, so it polls for the file:
  // 200 tries of 10 ms, about two seconds at most.
  for (int i = 0; i < 200 && !fs::exists(odd); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(odd));
  EXPECT_FALSE(fs::exists(dir / "b"));
  // A shell would run "touch b" in the working directory and not in dir, so that place is checked
  // too.
  EXPECT_FALSE(fs::exists("b"));
  fs::remove_all(dir);
}

TEST(SpawnDetached, ReportsAProgramThatCannotStart) {
  // The failed start has to show in the return value, since a detached program has no other way to
  // tell the caller.
  EXPECT_FALSE(eng::spawn_detached({"/nonexistent/drift-missions-opener"}));
  // An empty list names no program at all and is refused as well.
  EXPECT_FALSE(eng::spawn_detached({}));
}

}  // namespace
