#include "engine/platform/open_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <functional>

#include "engine/store/sqlite_store.h"
#include "tests/engine/store/faulty_vfs.h"
#include "tests/engine/store/scratch_dir.h"
#include "tests/engine/store/small_disk.h"

namespace {

using namespace std::chrono;
using Status = eng::OpenedStore::Status;

// 23 Dec 2026, 11:59:00 UTC.
const system_clock::time_point kNoon = sys_days{2026y / December / 23} + 11h + 59min;
// Must agree with kNoon: 23 Dec 2026, 11:59:00 is stamped as 20261223T115900Z.
constexpr const char* kAside = "progress.db.corrupt-20261223T115900Z";
// Used to place the damage at page offsets; 4096 bytes is SQLite's default page size.
constexpr std::size_t kPage = 4096;

class OpenStoreTest : public ::testing::Test {
 protected:
  eng::OpenedStore open(const std::filesystem::path& data_dir) {
    return eng::open_store({.data_dir = data_dir, .log = &rec_.log, .now = [] { return kNoon; }});
  }
  eng::OpenedStore open() { return open(data_); }

  // A progress file with n keys, closed cleanly so that everything is in the main file.
  void write_progress(int n) {
    // The result goes out of scope on return, which closes the store and frees the lock for the
    // test's own open(). Values are one more than the index, so write_progress(3) leaves Car0=1,
    // Car1=2 and Car2=3.
    auto opened = open();
    ASSERT_EQ(opened.status, Status::Ok) << opened.message;
    for (int i = 0; i < n; ++i) opened.store->set("Car" + std::to_string(i), i + 1);
  }

  std::filesystem::path file() const { return data_ / "progress.db"; }

  // Must stay declared before data_, whose initializer uses it.
  test::ScratchDir dir_;
  std::filesystem::path data_ = dir_ / "drift-missions";
  test::RecordingLog rec_;
};

TEST_F(OpenStoreTest, CreatesTheDirectoryAndSavesProgress) {
  // Three levels are missing here, and open_store has to create them itself.
  data_ = dir_ / "share" / "deep" / "drift-missions";
  {
    auto opened = open();
    ASSERT_EQ(opened.status, Status::Ok) << opened.message;
    EXPECT_TRUE(opened.message.empty());
    EXPECT_TRUE(rec_.lines.empty());
    EXPECT_TRUE(opened.store->persistent());
    EXPECT_TRUE(opened.lock.held());
    opened.store->set("SelectedCar", 4);
  }
  EXPECT_TRUE(std::filesystem::exists(data_ / "progress.db"));
  EXPECT_TRUE(std::filesystem::exists(data_ / "progress.lock"));
  EXPECT_EQ(open().store->get("SelectedCar"), 4);
}

TEST_F(OpenStoreTest, OpenProgressUsesTheDirectoryFromTheCommandLine) {
  {
    // Goes through the other entry point, which gets no clock from the test. Reading the value
    // back with open() shows that both use the same file.
    auto opened = eng::open_progress(data_, &rec_.log);
    ASSERT_EQ(opened.status, Status::Ok) << opened.message;
    opened.store->set("Mode", 3);
  }
  EXPECT_EQ(open().store->get("Mode"), 3);
}

struct Damage {
  const char* name;
  // With 0, apply starts from an empty string and supplies the whole file content.
  int keys;  // size of the valid file before the damage, 0 for none
  std::function<void(std::string& bytes)> apply;
};

TEST_F(OpenStoreTest, DamagedFileIsMovedAsideUntouchedAndPlayStartsEmpty) {
  // The header case overwrites bytes 16 to 99, the rest of SQLite's 100-byte header after the
  // magic. The truncated case keeps half the file plus 1000 bytes, which ends inside a page
  // whether the page count is even or odd. The garbage case covers bytes 8292 to 16383: pages
  // three and four, apart from the first 100 bytes of page three.
  const Damage cases[] = {
      {"text file", 0, [](std::string& b) { b = "TotalCoins=500\nSelectedCar=3\n"; }},
      {"magic smashed", 30, [](std::string& b) { b.replace(0, 16, 16, '\xa5'); }},
      // The magic is intact, so this one gets as far as SQLite's own header checks.
      {"header fields smashed", 30, [](std::string& b) { b.replace(16, 84, 84, '\xa5'); }},
      {"truncated mid-tree", 400, [](std::string& b) { b.resize(b.size() / 2 + 1000); }},
      {"garbage over two pages", 400,
       [](std::string& b) { b.replace(2 * kPage + 100, 2 * kPage - 100, 2 * kPage - 100, '\xa5'); }},
      // Reads and writes still succeed on this one; only the full integrity check sees the
      // keys out of order.
      {"key rewritten out of order", 30,
       [](std::string& b) {
         const auto at = b.find("Car0");
         ASSERT_NE(at, std::string::npos);
         // The new key has the same length, so the record layout stays valid and only the sort
         // order is broken.
         b.replace(at, 4, "Zzz0");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from an empty directory keeps kAside free, so no case gets a numbered name.
    std::filesystem::remove_all(data_);
    std::filesystem::create_directories(data_);
    rec_.lines.clear();
    std::string bytes;
    if (c.keys > 0) {
      write_progress(c.keys);
      bytes = test::read_bytes(file());
      // Guards the fixed offsets: replace throws when its start lies beyond the end of the string.
      ASSERT_GE(bytes.size(), 2 * kPage);
    }
    c.apply(bytes);
    test::write_bytes(file(), bytes);

    {
      auto opened = open();
      ASSERT_EQ(opened.status, Status::Ok) << opened.message;
      EXPECT_TRUE(opened.store->persistent());
      EXPECT_TRUE(opened.store->all().empty());
      EXPECT_NE(opened.message.find("is damaged"), std::string::npos) << opened.message;
      EXPECT_NE(opened.message.find(kAside), std::string::npos) << opened.message;
      // The message also goes to the log as one entry, so it must fit on one line.
      EXPECT_EQ(opened.message.find('\n'), std::string::npos) << opened.message;
      ASSERT_EQ(rec_.lines.size(), 1u);
      EXPECT_EQ(rec_.lines[0], opened.message);
      // Written to the fresh file that took the damaged one's place, and read back below after a
      // reopen.
      opened.store->set("TotalCoins", 77);
    }
    // Compared after the new store has been used and closed, so this also shows that its writes
    // did not reach the file set aside.
    EXPECT_EQ(test::read_bytes(data_ / kAside), bytes);
    auto again = open();
    ASSERT_EQ(again.status, Status::Ok) << again.message;
    EXPECT_EQ(again.store->get("TotalCoins"), 77);
  }
}

// Read errors at the start are no proof of damage: a passing one costs nothing, a lasting
// one leaves the file where it is and plays it unsaved, and nothing is ever moved aside.
TEST_F(OpenStoreTest, AReadErrorAtTheStartNeverDiscardsProgress) {
  struct Case {
    const char* name;
    int first_read;  // the read that fails first (1: the header)
    int times;       // how many fail
    bool lasting;
  };
  const Case cases[] = {
      {"one failed header read", 1, 1, false},
      {"two failed header reads", 1, 2, false},
      {"a failed read in the integrity check", 2, 1, false},
      {"every read from the header on", 1, INT_MAX, true},
      {"every read from the check on", 2, INT_MAX, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(data_);
    write_progress(3);
    const std::string before = test::read_bytes(file());
    test::FaultyVfs vfs;
    vfs.arm(test::FaultyVfs::Op::Read, c.first_read, SQLITE_IOERR, c.times);
    {
      auto opened = open();
      EXPECT_TRUE(vfs.fired());
      EXPECT_FALSE(std::filesystem::exists(data_ / kAside)) << opened.message;
      if (c.lasting) {
        EXPECT_NE(opened.status, Status::Ok);
        EXPECT_FALSE(opened.store->persistent());
        EXPECT_NE(opened.message.find("left as it is"), std::string::npos) << opened.message;
      } else {
        EXPECT_EQ(opened.status, Status::Ok) << opened.message;
        EXPECT_EQ(opened.store->get("Car2"), 3);
      }
    }
    vfs.disarm();
    if (c.lasting) {
      EXPECT_EQ(test::read_bytes(file()), before) << "the file is left as it was";
    }
    auto again = open();
    ASSERT_EQ(again.status, Status::Ok) << again.message;
    EXPECT_EQ(again.store->get("Car2"), 3) << "the progress is all there once the disk reads again";
  }
}

TEST_F(OpenStoreTest, MovedAsideWithCompanionsUnderAFreeName) {
  std::filesystem::create_directories(data_);
  // Takes the name the damaged file would get, which forces the "-2" suffix. The clock is fixed,
  // so the two stamps are equal.
  test::write_bytes(data_ / kAside, "an older damaged file");
  test::write_bytes(file(), "not a database");
  // SQLite finds a WAL or journal by the database's name. Left in place, these would be taken as
  // belonging to the new progress.db.
  test::write_bytes(data_ / "progress.db-wal", "its wal");
  test::write_bytes(data_ / "progress.db-journal", "its journal");

  auto opened = open();
  ASSERT_EQ(opened.status, Status::Ok) << opened.message;
  const std::string aside = std::string(kAside) + "-2";
  EXPECT_NE(opened.message.find(aside), std::string::npos) << opened.message;
  EXPECT_EQ(test::read_bytes(data_ / kAside), "an older damaged file");
  EXPECT_EQ(test::read_bytes(data_ / aside), "not a database");
  // The suffix goes after the "-2", so the moved files still match each other by name.
  EXPECT_EQ(test::read_bytes(data_ / (aside + "-wal")), "its wal");
  EXPECT_EQ(test::read_bytes(data_ / (aside + "-journal")), "its journal");
  // Only the journal is checked for absence, because an open database in WAL mode has a
  // progress.db-wal of its own.
  EXPECT_FALSE(std::filesystem::exists(data_ / "progress.db-journal"));
  EXPECT_TRUE(opened.store->all().empty());
}

TEST_F(OpenStoreTest, UnusableDirectoryPlaysOnInMemory) {
  struct Case {
    const char* name;
    std::function<std::filesystem::path()> make;  // returns the data directory to use
    const char* says;
    const char* why;  // the cause, as the player's log should name it
  };
  // Root ignores permission bits, so the faults are built from things in the way.
  const Case cases[] = {
      {"below a regular file",
       [&] {
         test::write_bytes(dir_ / "blocker", "x");
         return dir_ / "blocker" / "drift-missions";
       },
       "cannot use the data directory", "blocker is not a directory"},
      {"is a regular file",
       [&] {
         test::write_bytes(dir_ / "plain", "x");
         return dir_ / "plain";
       },
       "cannot use the data directory", "plain is not a directory"},
      {"progress file is a directory",
       [&] {
         std::filesystem::create_directories(dir_ / "d2" / "progress.db");
         return dir_ / "d2";
       },
       "is left alone", "a directory, not a regular file"},
      {"progress file is a FIFO",
       [&] {
         std::filesystem::create_directories(dir_ / "d3");
         EXPECT_EQ(mkfifo((dir_ / "d3" / "progress.db").c_str(), 0600), 0);
         return dir_ / "d3";
       },
       "is left alone", "a FIFO, not a regular file"},
      {"progress file is a link to nowhere",
       [&] {
         std::filesystem::create_directories(dir_ / "d4");
         std::filesystem::create_symlink(dir_ / "elsewhere.db", dir_ / "d4" / "progress.db");
         return dir_ / "d4";
       },
       "is left alone", "a link to a missing file"},
      {"no directory at all", [] { return std::filesystem::path(); }, "no data directory", "found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rec_.lines.clear();
    auto opened = open(c.make());
    ASSERT_EQ(opened.status, Status::InMemory);
    // Even when nothing on disk is usable the caller gets a store, and the lines below dereference
    // it.
    ASSERT_TRUE(opened.store);
    EXPECT_FALSE(opened.store->persistent());
    EXPECT_NE(opened.message.find(c.says), std::string::npos) << opened.message;
    EXPECT_NE(opened.message.find(c.why), std::string::npos) << opened.message;
    EXPECT_NE(opened.message.find("progress will not be saved"), std::string::npos) << opened.message;
    ASSERT_EQ(rec_.lines.size(), 1u);
    EXPECT_EQ(rec_.lines[0], opened.message);
    // The fallback has to work as a store for the session, not just exist.
    opened.store->set("TotalCoins", 5);
    EXPECT_EQ(opened.store->get("TotalCoins"), 5);
  }
  // Nothing that was in the way was moved or replaced.
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "d2" / "progress.db"));
  EXPECT_TRUE(std::filesystem::is_fifo(dir_ / "d3" / "progress.db"));
  // SQLite could have created this file by opening the database through the dangling link.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "elsewhere.db"));
  EXPECT_EQ(test::read_bytes(dir_ / "blocker"), "x");
}

// Progress that is there but cannot be written is shown and played; only saving stops.
TEST_F(OpenStoreTest, UnwritableProgressIsLoadedAndPlayedButNotSaved) {
  // Shared by the whole table, but only the read-only case puts its data there.
  test::SmallDisk disk(4 << 20);
  struct Case {
    const char* name;
    std::function<bool(const std::filesystem::path& data)> make;  // false: cannot be built here
    const char* why;
  };
  const Case cases[] = {
      {"the lock file cannot be created",
       [](const std::filesystem::path& data) {
         std::filesystem::remove(data / "progress.lock");
         std::filesystem::create_directories(data / "progress.lock");
         return true;
       },
       "progress.lock: Is a directory"},
      {"the lock file is a symbolic link",
       [](const std::filesystem::path& data) {
         std::filesystem::remove(data / "progress.lock");
         std::filesystem::create_symlink("/etc/hostname", data / "progress.lock");
         return true;
       },
       "is a symbolic link"},
      {"the file system is read-only", [&](const std::filesystem::path&) { return disk.make_read_only(); },
       "Read-only file system"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's name decides where it runs: renaming it without "read-only" would put its data in
    // the scratch directory.
    const bool on_disk = std::string_view(c.name).find("read-only") != std::string_view::npos;
    // Only this case is passed over. GTEST_SKIP would return from the test and drop whatever cases
    // follow.
    if (on_disk && !disk.mounted()) {
      std::printf("  skipped '%s': %s\n", c.name, disk.why_not().c_str());
      continue;
    }
    // Off the small disk, each case gets a directory named after it, so one case's obstacle does
    // not affect another.
    data_ = on_disk ? disk.path() / "drift-missions" : dir_ / c.name;
    // Progress has to be stored before make runs, since make is what stops later writes.
    write_progress(3);
    ASSERT_TRUE(c.make(data_));
    const std::string before = test::read_bytes(file());
    rec_.lines.clear();
    {
      auto opened = open();
      ASSERT_EQ(opened.status, Status::ReadOnly) << opened.message;
      EXPECT_FALSE(opened.store->persistent());
      // The stored values must show up even though saving is impossible; an empty store here would
      // look like lost progress.
      EXPECT_EQ(opened.store->all(),
                (std::map<std::string, std::int32_t, std::less<>>{{"Car0", 1}, {"Car1", 2}, {"Car2", 3}}));
      EXPECT_NE(opened.message.find(c.why), std::string::npos) << opened.message;
      EXPECT_NE(opened.message.find("will not be saved"), std::string::npos) << opened.message;
      opened.store->set("Car0", 50);  // played in memory, said nowhere again
      // The harshest change the store offers here: it must empty the copy in memory and leave the
      // file as it was.
      opened.store->erase_all();
      EXPECT_TRUE(opened.store->all().empty());
      ASSERT_EQ(rec_.lines.size(), 1u) << "said once";
    }
    EXPECT_EQ(test::read_bytes(file()), before) << "the file is intact";
  }
}

// A long run of single-coin commits is kept to the last coin. With 1 MiB free no write
// ever fails: the WAL is folded back and cut short long before it could fill the disk.
// With less room than the WAL takes, writes fail whenever it fills the disk, and each
// retry's checkpoint frees it again.
TEST_F(OpenStoreTest, EveryCoinIsKeptOnANearlyFullDisk) {
  struct Case {
    std::uint64_t free;
    bool writes_fail;
  };
  // 1 << 20 is 1 MiB and 96 << 10 is 98304 bytes, the case with less room than the WAL takes.
  for (const Case c : {Case{1 << 20, false}, Case{96 << 10, true}}) {
    SCOPED_TRACE(std::to_string(c.free) + " bytes free");
    // A new disk for each case, because the previous one has been filled.
    test::SmallDisk disk(4 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    data_ = disk.path() / "drift-missions";
    rec_.lines.clear();
    // Creates the database and lock file while there is still room, so the open below starts from
    // existing files.
    write_progress(3);
    disk.fill_leaving(c.free);
    constexpr int kCoins = 5000;
    {
      auto opened = open();
      ASSERT_EQ(opened.status, Status::Ok) << opened.message;
      for (int coin = 0; coin < kCoins; ++coin) opened.store->add_saturating("TotalCoins", 1);
      // Checks both directions: the tight case must really have hit failing writes, and the roomy
      // one must not have.
      EXPECT_EQ(rec_.any_contains("could not be saved"), c.writes_fail);
    }
    // The first store is closed by now, so the count comes from the disk. One lost coin would show
    // as 4999.
    EXPECT_EQ(open().store->get("TotalCoins"), kCoins);
  }
}

// A disk that fills up mid-play: saving stops, and resumes with everything as soon as
// there is room again.
TEST_F(OpenStoreTest, SavingResumesWhenTheFullDiskHasRoomAgain) {
  test::SmallDisk disk(4 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  data_ = disk.path() / "drift-missions";
  auto opened = open();
  ASSERT_EQ(opened.status, Status::Ok) << opened.message;
  opened.store->set("TotalCoins", 1);
  disk.fill_leaving(0);
  // These changes add up in memory while the disk has no room: 1 from before plus 300 makes the
  // 301 expected below.
  for (int coin = 0; coin < 300; ++coin) opened.store->add_saturating("TotalCoins", 1);
  disk.free_space();
  // No reopen or explicit retry is made. An ordinary change has to carry the whole backlog to disk
  // with it.
  opened.store->set("ADTimer", 7);  // the next change after room came back
  EXPECT_TRUE(rec_.any_contains("again")) << "saving resumed";
  // Read through a second connection while the game still runs: the commit is on disk.
  auto other = eng::SqliteStore::open(file(), nullptr, eng::SqliteStore::Access::ReadOnly);
  ASSERT_TRUE(other.store) << other.reason;
  EXPECT_EQ(other.store->get("TotalCoins"), 301);
  EXPECT_EQ(other.store->get("ADTimer"), 7);
}

// A disk with no room left at start: what is stored still shows, and nothing is harmed.
TEST_F(OpenStoreTest, FullDiskAtStartStillShowsTheProgress) {
  test::SmallDisk disk(4 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  data_ = disk.path() / "drift-missions";
  write_progress(3);
  std::filesystem::remove(data_ / "progress.lock");  // a lock file is needed anew
  disk.fill_leaving(0);
  auto opened = open();
  // Ok or ReadOnly will both do here. What matters is that the stored values were loaded and not
  // replaced by an empty store.
  ASSERT_NE(opened.status, Status::InMemory) << opened.message;
  EXPECT_EQ(opened.store->get("Car2"), 3) << opened.message;
}

TEST_F(OpenStoreTest, SecondCopyIsRefusedWhileTheFirstRuns) {
  auto first = open();
  ASSERT_EQ(first.status, Status::Ok);
  first.store->set("TotalCoins", 300);

  auto second = open();
  EXPECT_EQ(second.status, Status::AlreadyRunning);
  // A refused start still gets a store, but one that does not save and comes without the lock.
  ASSERT_TRUE(second.store);
  EXPECT_FALSE(second.store->persistent());
  EXPECT_FALSE(second.lock.held());
  EXPECT_NE(second.message.find("already running"), std::string::npos) << second.message;
  EXPECT_NE(second.message.find(std::to_string(getpid())), std::string::npos) << second.message;
  EXPECT_TRUE(rec_.any_contains("already running"));
  first.store->set("TotalCoins", 301);  // the first copy is not disturbed

  // The store goes before the lock, so the database is closed by the time another copy can get in.
  first.store.reset();  // the first copy quits
  first.lock.release();
  auto third = open();
  ASSERT_EQ(third.status, Status::Ok) << third.message;
  EXPECT_EQ(third.store->get("TotalCoins"), 301);
}

TEST_F(OpenStoreTest, KilledRightAfterWritesLosesNothingAcknowledged) {
  int pipe_fd[2];
  ASSERT_EQ(pipe(pipe_fd), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_fd[0]);
    eng::Log quiet;
    quiet.set_echo(false);
    // Opened in the child after the fork, so the lock and the database connection belong to the
    // process that gets killed. Its own quiet log stands in for the fixture's recorder.
    auto opened = eng::open_store({.data_dir = data_, .log = &quiet});
    if (opened.status != Status::Ok) _exit(2);
    // The bound only matters if the kill never comes: the child then ends with code 4 instead of
    // running on.
    for (std::int32_t i = 0; i < 1'000'000; ++i) {
      opened.store->set("Key" + std::to_string(i), i + 1);
      // Sent only after set has returned, so a number in the pipe stands for a write the store has
      // acknowledged. Four bytes go through a pipe in one piece.
      if (write(pipe_fd[1], &i, sizeof i) != sizeof i) _exit(3);
    }
    _exit(4);
  }
  // Without this the read loop would not see the end of the stream when the child dies.
  close(pipe_fd[1]);
  std::int32_t acked = -1;
  std::int32_t got = 0;
  while (read(pipe_fd[0], &got, sizeof got) == sizeof got) {
    acked = got;
    // The loop goes on after the kill to drain numbers already in the pipe, so acked may end up
    // above 300.
    if (acked == 300) kill(child, SIGKILL);  // mid-stream, with writes still coming
  }
  close(pipe_fd[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child that exits by itself was not interrupted mid-write. Its code tells why: 2 for a failed
  // open, 3 for a failed pipe write, 4 for running out of keys.
  ASSERT_TRUE(WIFSIGNALED(status)) << "child ended on its own with " << WEXITSTATUS(status);
  ASSERT_GE(acked, 300);

  // The kernel dropped the dead copy's lock, and every acknowledged write is in the file.
  auto opened = open();
  ASSERT_EQ(opened.status, Status::Ok) << opened.message;
  // Stops at acked: a later write may have reached the file without being reported, so its
  // presence is not judged. With acked at 300 this checks Key0=1 up to Key300=301.
  for (std::int32_t i = 0; i <= acked; ++i)
    ASSERT_EQ(opened.store->get("Key" + std::to_string(i)), i + 1) << "write " << i << " of " << acked;
}

TEST(CorruptFileName, IsUtcStampedAndSortable) {
  EXPECT_EQ(eng::corrupt_file_name(kNoon), kAside);
  // The 999 ms are cut off, not rounded up to 06. Single digits are padded with zeros, which makes
  // the names sort by time.
  EXPECT_EQ(eng::corrupt_file_name(sys_days{2027y / January / 2} + 3h + 4min + 5s + 999ms),
            "progress.db.corrupt-20270102T030405Z");
}

}  // namespace
