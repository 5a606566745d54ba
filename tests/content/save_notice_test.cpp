/*
 * Drives a notice component in a real scene and reads its text after each step. Two sources feed
 * it: the log of a SQLite store whose disk writes are made to fail, and the game's own log. In
 * both tests a message has to appear once, expire, and return only when the state changes.
 */
#include "content/save_notice.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/store/sqlite_store.h"
#include "tests/engine/store/faulty_vfs.h"
#include "tests/engine/store/scratch_dir.h"
#include "tests/support/harness.h"

namespace {

class SaveNoticeTest : public ::testing::Test {
 protected:
  // Both fields are set inside the load callback, before the first step, so the notice has them
  // when it starts.
  content::SaveNotice& add(bool not_saved = false, eng::Log* store_log = nullptr) {
    content::SaveNotice* n = nullptr;
    h.load([&](eng::Scene& s) {
      n = &s.create("SaveNotice").add<content::SaveNotice>();
      n->progressNotSavedAtStart = not_saved;
      n->storeLog = store_log;
    });
    h.step();
    return *n;
  }
  // Before the harness: the notice's scene goes first, then the log it listens to.
  test::FaultyVfs vfs;
  test::ScratchDir dir;
  eng::Log store_log;
  test::Harness h;
};

// The store's own lines, from a disk that fails and then works: told once each way.
TEST_F(SaveNoticeTest, AStoreThatCannotSaveIsToldOnceAndAgainWhenItCan) {
  store_log.set_echo(false);
  auto opened = eng::SqliteStore::open(dir.path() / "progress.db", &store_log);
  ASSERT_TRUE(opened.store) << opened.reason;
  auto& notice = add(false, &store_log);
  EXPECT_EQ(notice.shown(), "");
  vfs.arm(test::FaultyVfs::Op::Write, 1, SQLITE_FULL);
  {
    // The inner scope ends the batch before the step, so the failed write is already logged when
    // the notice is next read.
    eng::Store::Batch purchase(*opened.store);
    opened.store->set("TotalCoins", 400);
    opened.store->set("Car3", 1);
  }
  h.step();
  EXPECT_EQ(notice.shown(), "PROGRESS CANNOT BE SAVED: THE DISK IS FULL OR READ-ONLY");
  // Gone after a while, and not told again while the disk stays full.
  h.run_seconds(content::SaveNotice::kShownSeconds + 0.5);
  EXPECT_EQ(notice.shown(), "");
  opened.store->set("ADTimer", 3);
  h.step();
  EXPECT_EQ(notice.shown(), "");
  vfs.disarm();
  // Disarming alone reports nothing; this write has to succeed first.
  opened.store->set("ADTimer", 4);
  h.step();
  EXPECT_EQ(notice.shown(), "PROGRESS IS SAVED AGAIN");
}

TEST_F(SaveNoticeTest, SettingsThatCannotBeSavedAndAnUnsaveableStartAreTold) {
  auto& notice = add(true);
  EXPECT_EQ(notice.shown(), "PROGRESS WILL NOT BE SAVED THIS RUN");
  // Lets the start notice expire, or the first row's empty text would not match.
  h.run_seconds(content::SaveNotice::kShownSeconds + 0.5);
  const struct {
    const char* line;
    const char* shown;  // "" for no new notice
  } steps[] = {
      {"Settings saved to /home/p/.config/drift-missions/settings.toml", ""},
      {"Settings not saved: cannot create /ro: Read-only file system", "SETTINGS COULD NOT BE SAVED"},
      {"Settings not saved: cannot create /ro: Read-only file system", ""},
      {"Settings saved to /home/p/.config/drift-missions/settings.toml", "SETTINGS ARE SAVED AGAIN"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.line);
    h.game().log().line(s.line);
    h.step();
    EXPECT_EQ(notice.shown(), s.shown);
    h.run_seconds(content::SaveNotice::kShownSeconds + 0.5);
  }
}

}  // namespace
