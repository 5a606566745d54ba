/*
 * Checks the simulated secondary ad network through the callbacks it makes. A recorder turns
 * callbacks into text lines, and the tests compare the whole list, so order, count and error names
 * are pinned together. Time moves only when the harness is stepped or run, which lets a test look
 * just before and just after a wait ends. An ad goes through initialise, load and show in that
 * order, and the failure tests break that order or take away the network or the fill.
 */
#include "engine/simulated/secondary_ads.h"

#include <gtest/gtest.h>

#include "engine/simulated/services.h"
#include "tests/support/harness.h"

namespace {

// Records every callback as one line.
class Recorder : public eng::Lifetime,
                 public eng::InitializationListener,
                 public eng::LoadListener,
                 public eng::ShowListener {
 public:
  std::vector<std::string> lines;
  void on_initialization_complete() override { lines.push_back("init complete"); }
  void on_initialization_failed(eng::InitializationError e, const std::string& m) override {
    lines.push_back(std::string("init failed ") + eng::error_name(e) + " " + m);
  }
  void on_ad_loaded(const std::string& p) override { lines.push_back("loaded " + p); }
  // The message is left out of the line, so load and show tests pin the error code alone; failed
  // initialisation records its message too.
  void on_ad_load_failed(const std::string& p, eng::LoadError e, const std::string&) override {
    lines.push_back("load failed " + p + " " + eng::error_name(e));
  }
  void on_show_failure(const std::string& p, eng::ShowError e, const std::string&) override {
    lines.push_back("show failed " + p + " " + eng::error_name(e));
  }
  void on_show_start(const std::string& p) override { lines.push_back("start " + p); }
  void on_show_click(const std::string& p) override { lines.push_back("click " + p); }
  void on_show_complete(const std::string& p, eng::ShowCompletionState s) override {
    lines.push_back("complete " + p + " " + eng::state_name(s));
  }
};

// Fixture with services installed, an empty scene loaded and one recorder that serves as both the
// lifetime and the listener of the calls.
class SecondaryAdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::LaunchOptions options;
    options.headless = true;
    eng::install_platform_services(h.game(), options);
    // Pins the network state so the results don't depend on the connection of the machine running
    // the tests.
    eng::application(h.game()).set_reachability_override(eng::Reachability::ViaLocalAreaNetwork);
    h.load([](eng::Scene&) {});
  }
  eng::SecondaryAdNetwork& net() { return eng::secondary_ads(h.game()); }
  void init(const std::string& id = "1234567") {
    net().initialize(id, true, &rec, &rec);
    // Just past the initialisation wait, which the first test places between 0.9 and 1.1 s. A
    // failure has been reported by then as well.
    h.run_seconds(1.1);
  }
  using Lines = std::vector<std::string>;

  // Declared before rec, so it is destroyed after it: the recorder goes first, while the harness
  // still stands.
  test::Harness h;
  Recorder rec;
};

TEST_F(SecondaryAdsTest, InitialisationCompletesOrFailsAfterTheLatency) {
  net().initialize("1234567", true, &rec, &rec);
  h.run_seconds(0.9);
  EXPECT_TRUE(rec.lines.empty());
  // 0.9 + 0.2 = 1.1 s in total, so completion must fall within this short stretch.
  h.run_seconds(0.2);
  EXPECT_EQ(rec.lines, Lines{"init complete"});
  EXPECT_TRUE(net().initialized());
  EXPECT_TRUE(net().test_mode());
}

TEST_F(SecondaryAdsTest, InitialisationFailures) {
  init("");
  EXPECT_EQ(rec.lines, Lines{"init failed INVALID_ARGUMENT The game identifier is empty"});
  rec.lines.clear();
  eng::application(h.game()).set_reachability_override(eng::Reachability::NotReachable);
  // A failed attempt doesn't block another: this one gets as far as the network check and fails
  // there instead.
  init("1234567");
  EXPECT_EQ(rec.lines, Lines{"init failed INTERNAL_ERROR No network connection"});
  EXPECT_FALSE(net().initialized());
}

TEST_F(SecondaryAdsTest, LoadWaitsForAnInitialisationInProgress) {
  net().initialize("1234567", false, &rec, &rec);
  // Asked for before initialisation is done, so the load has to wait rather than fail. 2.1 s
  // leaves room for both waits, one after the other.
  net().load("Android_Interstitial", &rec, &rec);
  h.run_seconds(2.1);
  EXPECT_EQ(rec.lines, (Lines{"init complete", "loaded Android_Interstitial"}));
  EXPECT_TRUE(net().is_loaded("Android_Interstitial"));
}

TEST_F(SecondaryAdsTest, LoadFailures) {
  net().load("Android_Interstitial", &rec, &rec);  // never initialised
  h.step();
  init();
  net().load("", &rec, &rec);
  h.step();
  net().simulation.fill = false;
  net().load("Rewarded_Android", &rec, &rec);
  h.run_seconds(1.1);
  // Fill is restored so that the next failure can come only from the lost network.
  net().simulation.fill = true;
  eng::application(h.game()).set_reachability_override(eng::Reachability::NotReachable);
  net().load("Rewarded_Android", &rec, &rec);
  h.run_seconds(1.1);
  // The two spaces before INVALID_ARGUMENT are right: the empty placement name sits between them.
  EXPECT_EQ(rec.lines, (Lines{"load failed Android_Interstitial INITIALIZE_FAILED", "init complete",
                              "load failed  INVALID_ARGUMENT", "load failed Rewarded_Android NO_FILL",
                              "load failed Rewarded_Android INTERNAL_ERROR"}));
}

TEST_F(SecondaryAdsTest, ShowRunsStartThenCompletedOrSkipped) {
  struct Case {
    const char* name;
    double close_after;  // 0: headless auto-close at 5 s, after the 4 s video
    const char* state;
  };
  const Case cases[] = {{"watched", 0, "COMPLETED"}, {"closed early", 1.0, "SKIPPED"}};
  init();
  // Both cases share one initialised network, but each loads again because a show uses up the
  // loaded ad.
  for (const auto& c : cases) {
    rec.lines.clear();
    net().load("Rewarded_Android", &rec, &rec);
    h.run_seconds(1.1);
    net().show("Rewarded_Android", &rec, &rec);
    EXPECT_FALSE(net().is_loaded("Rewarded_Android")) << "spent by the show";
    // The ad has to be on screen before it can be clicked; the start line is expected ahead of the
    // click line.
    h.step();
    eng::ad_overlay(h.game()).click_ad();
    if (c.close_after > 0) {
      // Closing after 1 s, well inside the 4 s video, is what makes the state SKIPPED.
      h.run_seconds(c.close_after);
      h.click(eng::kCloseAdObject);
    }
    // Four lines end a case: loaded, start, click, complete. The 10 s limit is beyond the 5 s
    // auto-close, so a missing callback ends in a failed comparison.
    h.run_until([&] { return rec.lines.size() == 4; }, 10);
    EXPECT_EQ(rec.lines, (Lines{"loaded Rewarded_Android", "start Rewarded_Android", "click Rewarded_Android",
                                std::string("complete Rewarded_Android ") + c.state}))
        << c.name;
  }
}

TEST_F(SecondaryAdsTest, ShowFailures) {
  net().show("Android_Interstitial", &rec, &rec);
  h.step();
  init();
  net().show("Android_Interstitial", &rec, &rec);
  h.step();
  net().load("Android_Interstitial", &rec, &rec);
  net().load("Rewarded_Android", &rec, &rec);
  h.run_seconds(1.1);
  net().show("Android_Interstitial", &rec, &rec);
  // Asked for in the same frame as the show above. The ad is loaded, so what stops it is the other
  // ad already showing.
  net().show("Rewarded_Android", &rec, &rec);
  h.step();
  EXPECT_EQ(rec.lines, (Lines{"show failed Android_Interstitial NOT_INITIALIZED", "init complete",
                              "show failed Android_Interstitial NOT_READY", "loaded Android_Interstitial",
                              "loaded Rewarded_Android", "start Android_Interstitial",
                              "show failed Rewarded_Android ALREADY_SHOWING"}));
}

TEST_F(SecondaryAdsTest, CallbacksOfAListenerThatIsGoneAreDropped) {
  init();
  auto gone = std::make_unique<Recorder>();
  net().load("Android_Interstitial", gone.get(), gone.get());
  // The listener dies before the load's wait is over. Only its callback is dropped; the load
  // itself still finishes, as is_loaded() shows.
  gone.reset();
  h.run_seconds(1.5);  // would crash on a dangling listener
  EXPECT_TRUE(net().is_loaded("Android_Interstitial"));
}

}  // namespace
