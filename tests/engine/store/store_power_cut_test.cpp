// The power cut at every point of a purchase, a reward and a level opened: whatever the
// disk had not been told to keep is dropped, and the store the game then opens holds what
// it last showed as done, or that and the event under way, never less.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/store/sqlite_store.h"
#include "tests/engine/store/faulty_vfs.h"
#include "tests/engine/store/scratch_dir.h"

namespace {

using Values = std::map<std::string, std::int32_t, std::less<>>;

struct Event {
  const char* name;
  std::function<void(eng::Store&)> run;
};

// The game's events in the order of a session, each grouped as the game groups it, with
// the once-a-second ad count between them (a single write, allowed to be lost).
const std::vector<Event> kSession = {
    {"purchase",
     [](eng::Store& s) {
       eng::Store::Batch purchase(s);
       s.set("TotalCoins", s.get("TotalCoins") - 600);
       s.set("Car3", 1);
     }},
    {"ad count", [](eng::Store& s) { s.add_saturating("ADTimer", 1); }},
    {"mission reward",
     [](eng::Store& s) {
       eng::Store::Batch reward(s);
       s.add_saturating("TotalCoins", s.get("TotalScores") + 319);
       s.set("TotalScores", 0);
     }},
    {"level opened",
     [](eng::Store& s) {
       eng::Store::Batch opened(s);
       s.set("FireLevelNo", s.get("FireLevelNo") + 1);
     }},
    {"ad count", [](eng::Store& s) { s.add_saturating("ADTimer", 1); }},
    {"rewarded video",
     [](eng::Store& s) {
       eng::Store::Batch reward(s);
       s.add_saturating("TotalCoins", 1000);
     }},
};

// Sessions in a row: enough commits for the WAL to be folded back into the file (every 64
// pages) while the cuts come, so the checkpoint's writes and syncs are cut too.
constexpr int kSessions = 12;

const Values kBefore = {
    {"ADTimer", 12}, {"Car0", 1}, {"FireLevelNo", 2}, {"TotalCoins", 5000}, {"TotalScores", 700}};

// The keys a power cut must not take back; the ad count may be.
Values durable(Values v) {
  v.erase("ADTimer");
  return v;
}

class StorePowerCut : public ::testing::Test {
 protected:
  std::unique_ptr<eng::SqliteStore> open() {
    auto opened = eng::SqliteStore::open(dir_.path() / "progress.db", &rec_.log);
    EXPECT_EQ(opened.error, eng::SqliteStore::OpenError::None) << opened.reason;
    return std::move(opened.store);
  }

  // In memory where there is a folder for it: what counts here is which writes were
  // synced, not how long a real disk takes to sync them.
  static std::filesystem::path scratch_base() {
    std::error_code ec;
    return std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm"
                                                         : std::filesystem::temp_directory_path();
  }

  test::FaultyVfs vfs_;
  test::ScratchDir dir_{scratch_base()};
  test::RecordingLog rec_;
};

TEST_F(StorePowerCut, EveryEventShownAsDoneSurvivesACutAtEveryPoint) {
  // The state after each prefix of the session: states[n] once n events are done.
  std::vector<Values> states;
  {
    eng::MemoryStore m;
    for (const auto& [k, v] : kBefore) m.set(k, v);
    states.push_back(durable(m.all()));
    for (int n = 0; n < kSessions; ++n)
      for (const Event& e : kSession) {
        e.run(m);
        states.push_back(durable(m.all()));
      }
  }
  int cuts = 0;
  for (int k = 1;; ++k) {
    for (const char* suffix : {"", "-wal", "-shm"})
      std::filesystem::remove(dir_.path() / (std::string("progress.db") + suffix));
    {
      auto store = open();
      ASSERT_TRUE(store);
      eng::Store::Batch start(*store);
      for (const auto& [key, v] : kBefore) store->set(key, v);
    }
    vfs_.cut_power_at(k);
    std::size_t shown = 0;  // events the game had shown as done when the power went
    {
      auto store = open();
      ASSERT_TRUE(store);
      for (int n = 0; n < kSessions; ++n)
        for (const Event& e : kSession) {
          e.run(*store);
          if (!vfs_.power_was_cut()) ++shown;
        }
    }
    if (!vfs_.power_was_cut()) break;  // past the session's last write
    ++cuts;
    vfs_.restore_disk_at_cut();
    SCOPED_TRACE("cut at point " + std::to_string(k) + ", after " + std::to_string(shown) + " events");
    auto store = open();
    ASSERT_TRUE(store);
    const Values after = durable(store->all());
    // A single write under way may have made it or not: it is no event of its own here.
    std::size_t at_least = shown;
    while (at_least > 0 && states[at_least] == states[at_least - 1]) --at_least;
    bool ok = false;
    for (std::size_t n = at_least; n < states.size() && n <= shown + 1; ++n) ok = ok || after == states[n];
    EXPECT_TRUE(ok) << "the store lost an event the game had shown as done (" << shown << " shown, "
                    << after.at("TotalCoins") << " coins)";
  }
  // Every write and sync of the session was a point.
  EXPECT_GT(cuts, 15 * kSessions);
  std::printf("power cuts tried: %d\n", cuts);
}

}  // namespace
