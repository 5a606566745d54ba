// SIGKILL at random moments while a copy plays the game's writing events (purchases,
// rewards, offers, single settings), each acknowledged over a pipe once its commit returned.
// After every kill the file passes the integrity check, holds every acknowledged event and
// never half of one. DM_KILLS sets the number of kills (make soak runs 200).
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

#include "engine/platform/open_store.h"
#include "engine/store/sqlite_store.h"
#include "tests/engine/store/scratch_dir.h"

namespace {

// Event n writes "Event" = n and, in the same batch, "Coins" = 10 * n and "Car" + n % 15 = n:
// a file with Event = n must hold exactly the other two of n.
[[noreturn]] void play_until_killed(const std::filesystem::path& data, int ack_fd, std::int32_t first) {
  eng::Log quiet;
  quiet.set_echo(false);
  auto opened = eng::open_store({.data_dir = data, .log = &quiet});
  if (opened.status != eng::OpenedStore::Status::Ok) _exit(2);
  eng::Store& s = *opened.store;
  for (std::int32_t n = first;; ++n) {
    {
      eng::Store::Batch event(s);
      s.set("Event", n);
      s.set("Coins", 10 * n);
      s.set("Car" + std::to_string(n % 15), n);
    }
    if (n % 7 == 0) s.set("Sound", n);  // a single setting between events
    if (write(ack_fd, &n, sizeof n) != sizeof n) _exit(3);
  }
}

std::string integrity(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  std::string verdict = "cannot open";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return verdict;
}

TEST(StoreKill, EveryKillKeepsEveryAcknowledgedEventWholeAndTheFileSound) {
  const char* env = std::getenv("DM_KILLS");
  const int kills = env ? std::atoi(env) : 20;
  test::ScratchDir dir;
  const auto data = dir / "drift-missions";
  std::mt19937 rng(2026);
  std::uniform_int_distribution<int> delay_us(0, 20000);
  std::int32_t acked = 0;  // the last event the file must hold
  int survived = 0;
  for (int kill_no = 0; kill_no < kills; ++kill_no) {
    SCOPED_TRACE("kill " + std::to_string(kill_no));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      play_until_killed(data, fds[1], acked + 1);
    }
    close(fds[1]);
    // The first acknowledgement shows the copy is past its start; the kill comes at a
    // random moment after it, in the middle of whatever it is writing.
    std::int32_t got = 0;
    ASSERT_EQ(read(fds[0], &got, sizeof got), static_cast<ssize_t>(sizeof got));
    acked = got;
    usleep(static_cast<useconds_t>(delay_us(rng)));
    kill(child, SIGKILL);
    while (read(fds[0], &got, sizeof got) == sizeof got) acked = got;
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the copy ended on its own: " << WEXITSTATUS(status);

    ASSERT_EQ(integrity(data / "progress.db"), "ok");
    eng::Log quiet;
    quiet.set_echo(false);
    auto opened = eng::open_store({.data_dir = data, .log = &quiet});
    ASSERT_EQ(opened.status, eng::OpenedStore::Status::Ok) << opened.message;
    const eng::Store& s = *opened.store;
    const std::int32_t held = s.get("Event");
    ASSERT_GE(held, acked) << "an acknowledged event was lost";
    ASSERT_EQ(s.get("Coins"), 10 * held) << "half an event";
    ASSERT_EQ(s.get("Car" + std::to_string(held % 15)), held) << "half an event";
    acked = held;
    ++survived;
  }
  std::printf("kills survived: %d of %d, 0 acknowledged values lost, last event %d\n", survived, kills,
              acked);
  EXPECT_EQ(survived, kills);
}

}  // namespace
