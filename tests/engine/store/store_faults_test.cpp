// Every write of one event, failed at every step where the disk could fail it: killed right
// after the failure, the file holds the whole event or none of it; played on, nothing of it
// is lost once the disk works again.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>

#include "engine/store/sqlite_store.h"
#include "tests/engine/store/faulty_vfs.h"
#include "tests/engine/store/scratch_dir.h"

namespace {

using Values = std::map<std::string, std::int32_t, std::less<>>;
using Op = test::FaultyVfs::Op;

// The events of the game that write, each as the game groups its writes.
struct Event {
  const char* name;
  std::function<void(eng::Store&)> run;
};

const Event kEvents[] = {
    {"purchase",  // BuyThisCar: the price off the coins, the car owned
     [](eng::Store& s) {
       eng::Store::Batch purchase(s);
       s.set("TotalCoins", s.get("TotalCoins") - 600);
       s.set("Car3", 1);
     }},
    {"mission reward",  // CalculateScore: the drift points paid, then cleared
     [](eng::Store& s) {
       eng::Store::Batch reward(s);
       s.add_saturating("TotalCoins", s.get("TotalScores") + 319);
       s.set("TotalScores", 0);
     }},
    {"coin offer",  // the offer's coins and the ad-break count's reset
     [](eng::Store& s) {
       eng::Store::Batch offer(s);
       s.add_saturating("TotalCoins", 800);
       s.set("ADTimer", 0);
     }},
    {"sound switch", [](eng::Store& s) { s.set("Sound", 1); }},
    {"erase all", [](eng::Store& s) { s.erase_all(); }},
};

const Values kBefore = {
    {"ADTimer", 12}, {"Car0", 1}, {"Sound", 0}, {"TotalCoins", 5000}, {"TotalScores", 700}};

class StoreFaults : public ::testing::Test {
 protected:
  std::unique_ptr<eng::SqliteStore> open(const std::filesystem::path& file) {
    auto opened = eng::SqliteStore::open(file, &rec_.log);
    EXPECT_EQ(opened.error, eng::SqliteStore::OpenError::None) << opened.reason;
    return std::move(opened.store);
  }

  // What a SIGKILL at this moment leaves: the database and its WAL as they are on disk.
  void snapshot_to(const std::filesystem::path& to) {
    std::filesystem::remove_all(to);
    std::filesystem::create_directories(to);
    for (const char* suffix : {"", "-wal"}) {
      const auto from = dir_ / (std::string("progress.db") + suffix);
      if (std::filesystem::exists(from))
        std::filesystem::copy_file(from, to / (std::string("progress.db") + suffix));
    }
  }

  test::FaultyVfs vfs_;
  test::ScratchDir dir_;
  test::RecordingLog rec_;
};

TEST_F(StoreFaults, EveryEventIsKeptWholeOrNotAtAllAtEveryFailingStep) {
  struct Fault {
    Op op;
    int error;
    const char* name;
  };
  const Fault faults[] = {{Op::Write, SQLITE_IOERR, "write I/O error"},
                          {Op::Write, SQLITE_FULL, "disk full"},
                          {Op::Sync, SQLITE_IOERR, "sync I/O error"},
                          {Op::Lock, SQLITE_IOERR, "lock I/O error"}};
  const auto file = dir_ / "progress.db";
  const auto snap = dir_ / "killed";
  int failures = 0;
  for (const Event& event : kEvents) {
    // What the event makes of kBefore, from a store that never fails.
    Values after;
    {
      eng::MemoryStore m;
      for (const auto& [k, v] : kBefore) m.set(k, v);
      event.run(m);
      after = m.all();
    }
    for (const Fault& fault : faults) {
      for (int k = 1;; ++k) {
        SCOPED_TRACE(std::string(event.name) + ", " + fault.name + " at call " + std::to_string(k));
        for (const char* suffix : {"", "-wal", "-shm"})
          std::filesystem::remove(dir_ / (std::string("progress.db") + suffix));
        auto store = open(file);
        ASSERT_TRUE(store);
        for (const auto& [key, v] : kBefore) store->set(key, v);

        vfs_.arm(fault.op, k, fault.error);
        event.run(*store);
        const bool fired = vfs_.fired();
        EXPECT_EQ(store->all(), after) << "the run sees the whole event whatever the disk did";
        snapshot_to(snap);
        vfs_.disarm();

        const Values killed = open(snap / "progress.db")->all();
        EXPECT_TRUE(killed == kBefore || killed == after)
            << "a kill right after the failure keeps half an event";
        store.reset();  // played on to a clean exit: the retry on close catches up
        EXPECT_EQ(open(file)->all(), after);
        if (!fired) break;
        ++failures;
      }
    }
  }
  // The loop reached real failures, not only runs past the last call.
  EXPECT_GT(failures, 20);
}

// Saving stops while the disk is full and resumes, with everything, as soon as it has room.
TEST_F(StoreFaults, SavingResumesOnceTheDiskHasRoomAgain) {
  const auto file = dir_ / "progress.db";
  auto store = open(file);
  store->set("TotalCoins", 100);
  vfs_.arm(Op::Write, 1, SQLITE_FULL);
  for (int coin = 1; coin <= 50; ++coin) store->add_saturating("TotalCoins", 1);
  vfs_.disarm();
  store->set("ADTimer", 3);  // the first write with room again
  snapshot_to(dir_ / "killed");
  EXPECT_EQ(open(dir_ / "killed" / "progress.db")->all(), (Values{{"ADTimer", 3}, {"TotalCoins", 150}}));
  EXPECT_TRUE(rec_.any_contains("progress could not be saved"));
  EXPECT_TRUE(rec_.any_contains("saved to " + file.string() + " again"));
}

}  // namespace
