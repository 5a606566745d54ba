/*
 * Tests the settings store against real SQLite files in a scratch directory. The usual pattern is
 * to write through one store, destroy it and open the same file again, which separates what
 * reached the disk from what the store merely remembers. A second, plain SQLite connection plays
 * the outside world: it prepares odd files, inspects the schema, or holds the write lock to make
 * saving fail. The recording log shows what the store reported. A lock must be rolled back before
 * the store is expected to catch up.
 */
#include "engine/store/sqlite_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>

#include "tests/engine/store/scratch_dir.h"

namespace {

// The store's values are 32-bit; the tests probe both ends and one step beyond.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

class SqliteStoreTest : public ::testing::Test {
 protected:
  // Opens the test's file and expects success. On failure the reason is reported and the pointer
  // may be null, so tests that would go on to use it assert it first.
  std::unique_ptr<eng::SqliteStore> open() {
    auto opened = eng::SqliteStore::open(file_, &rec_.log);
    EXPECT_EQ(opened.error, eng::SqliteStore::OpenError::None) << opened.reason;
    return std::move(opened.store);
  }

  // Runs SQL on the file through a second connection, as an outside tool would.
  void exec_outside(const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    // On success err is still null, which sqlite3_free() accepts.
    sqlite3_free(err);
    sqlite3_close(db);
  }

  // Must stay ahead of file_, whose initialiser uses it. It is also destroyed last, which removes
  // the directory after the rest of the fixture is gone.
  test::ScratchDir dir_;
  std::filesystem::path file_ = dir_ / "progress.db";
  test::RecordingLog rec_;
};

TEST_F(SqliteStoreTest, KeysAreExactAndAbsentKeysReadZero) {
  auto store = open();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->get("TotalCoins"), 0);
  store->set("TotalCoins", 500);
  store->set("Car1", 1);
  store->set("Car10", 7);

  // Near misses of stored keys: other case, a space at either end, a shorter prefix, an added
  // zero. Each must read 0 rather than a neighbour's value.
  struct Case {
    std::string_view key;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"TotalCoins", 500}, {"totalcoins", 0}, {"TOTALCOINS", 0}, {"TotalCoins ", 0},
      {" TotalCoins", 0},  {"TotalCoin", 0},  {"Car1", 1},       {"Car10", 7},
      {"Car01", 0},        {"Car", 0},        {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(store->get(c.key), c.expected) << '"' << c.key << '"';
}

TEST_F(SqliteStoreTest, WriteReplacesTheWholeValue) {
  auto store = open();
  store->set("ADTimer", 39);
  // From two digits to one: nothing of the 39 may remain.
  store->set("ADTimer", 3);
  EXPECT_EQ(store->get("ADTimer"), 3);
  store->set("ADTimer", 0);
  EXPECT_EQ(store->get("ADTimer"), 0);
  // A key written with 0 is still a stored key, as on the phone.
  EXPECT_EQ(store->all().count("ADTimer"), 1u);
}

TEST_F(SqliteStoreTest, ValuesSurviveReopenIncludingTheExtremes) {
  // The explicit length 10 keeps the zero byte inside the key (3 + 1 + 6 characters); without it
  // the string would end at "nul". The empty key is a valid key as well.
  const std::map<std::string, std::int32_t, std::less<>> written = {
      {"Max", kMax}, {"Min", kMin}, {"MinusOne", -1},   {"Zero", 0},
      {"Car12", 1},  {"", 42},      {"Clé ünïcode", 9}, {std::string("nul\0inside", 10), 5},
  };
  {
    // The inner scope destroys this store before the next one opens, so the values below come from
    // the file.
    auto store = open();
    for (const auto& [k, v] : written) store->set(k, v);
  }
  auto store = open();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->all(), written);
  for (const auto& [k, v] : written) EXPECT_EQ(store->get(k), v) << k;
  EXPECT_TRUE(store->persistent());
}

TEST_F(SqliteStoreTest, EraseAllClearsMemoryAndFile) {
  {
    auto store = open();
    store->set("TotalCoins", 100);
    store->set("Car0", 1);
    store->erase_all();
    EXPECT_EQ(store->get("TotalCoins"), 0);
    EXPECT_TRUE(store->all().empty());
    // Written after the erase, so it must outlive it: the reopened store holds this key and no
    // other.
    store->set("Car0", 1);  // the menu writes Car0 again right after
  }
  auto store = open();
  EXPECT_EQ(store->all(), (std::map<std::string, std::int32_t, std::less<>>{{"Car0", 1}}));
}

TEST_F(SqliteStoreTest, AddSaturatingStopsAtBothLimitsAndIsKept) {
  {
    auto store = open();
    // 2147483637 + 800 would pass the limit of 2147483647, so the sum stops there and a further 1
    // changes nothing.
    store->set("TotalCoins", kMax - 10);
    EXPECT_EQ(store->add_saturating("TotalCoins", 800), kMax);
    EXPECT_EQ(store->add_saturating("TotalCoins", 1), kMax);
    store->set("Debt", kMin + 5);
    // kMin + 5 - 6 is one below the limit, the smallest overshoot there is.
    EXPECT_EQ(store->add_saturating("Debt", -6), kMin);
    // An absent key counts as 0, so the sum is the amount itself.
    EXPECT_EQ(store->add_saturating("Fresh", -3), -3);
    // The amount is 64-bit and may alone exceed the value range; it has to be clamped, not cut to
    // its low 32 bits, which are zero here.
    EXPECT_EQ(store->add_saturating("Huge", std::int64_t{1} << 40), kMax);
  }
  auto store = open();
  EXPECT_EQ(store->get("TotalCoins"), kMax);
  EXPECT_EQ(store->get("Debt"), kMin);
  EXPECT_EQ(store->get("Fresh"), -3);
  EXPECT_EQ(store->get("Huge"), kMax);
}

TEST_F(SqliteStoreTest, ZeroLengthFileIsAnEmptyStore) {
  // SQLite takes a file of no bytes for a new, empty database, so this is no damage.
  test::write_bytes(file_, "");
  auto store = open();
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->all().empty());
  store->set("Sound", 1);
  store.reset();
  EXPECT_EQ(open()->get("Sound"), 1);
}

TEST_F(SqliteStoreTest, FileHasTheStrictTableAndWal) {
  // The temporary store is destroyed at the end of this statement, so the file is closed before
  // the plain connection looks at it.
  open()->set("Mode", 2);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  // sqlite_schema keeps the text of the CREATE TABLE statement, which is how the table's options
  // can be checked.
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_schema WHERE name = 'settings'", -1, &stmt, nullptr),
      SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  // Copied into a string first, because finalizing the statement frees the column's text.
  const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  EXPECT_NE(sql.find("STRICT"), std::string::npos) << sql;
  EXPECT_NE(sql.find("WITHOUT ROWID"), std::string::npos) << sql;
  // The range check is in the file itself, so no other writer can store a wider value.
  EXPECT_NE(sqlite3_exec(db, "INSERT INTO settings VALUES ('Wide', 2147483648)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_NE(sqlite3_exec(db, "INSERT INTO settings VALUES ('Text', 'abc')", nullptr, nullptr, nullptr),
            SQLITE_OK);
  // WAL mode is recorded in the database file, so a connection that never asked for it reports it
  // too.
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST_F(SqliteStoreTest, HandEditedValueBeyond32BitsSaturatesAndIsReported) {
  // A table made by hand without our checks can hold anything; it must not wrap.
  exec_outside(
      "CREATE TABLE settings (key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;"
      "INSERT INTO settings VALUES ('TotalCoins', 5000000000), ('Debt', -5000000000),"
      " ('Word', 'seven'), ('Fine', 12);");
  auto store = open();
  ASSERT_TRUE(store);
  // Cut to 32 bits, 5000000000 would read as 705032704; the store must give the nearest limit
  // instead.
  EXPECT_EQ(store->get("TotalCoins"), kMax);
  EXPECT_EQ(store->get("Debt"), kMin);
  // Text in the value column reads as 0, like an absent key, but is reported in the log.
  EXPECT_EQ(store->get("Word"), 0);
  EXPECT_EQ(store->get("Fine"), 12);
  EXPECT_TRUE(rec_.any_contains("\"TotalCoins\" holds 5000000000"));
  EXPECT_TRUE(rec_.any_contains("\"Word\" holds no integer"));
}

// Found by the store's fuzz target: another program's settings table was refused only after
// the journal mode switch had rewritten the file's header.
TEST_F(SqliteStoreTest, AForeignSettingsTableIsRefusedWithTheFileUntouched) {
  const char* layouts[] = {
      "CREATE TABLE settings (kye TEXT PRIMARY KEY, value INTEGER NOT NULL)",
      "CREATE TABLE settings (key TEXT, value INTEGER)",  // no key to upsert on
      "CREATE TABLE settings (key TEXT PRIMARY KEY, amount INTEGER)",
      "CREATE TABLE Settings (kcy TEXT PRIMARY KEY, value INTEGER)",  // the same table to SQLite
      "CREATE TABLE t (a); CREATE INDEX settings ON t (a)",           // the name taken
      "CREATE TABLE t (a)",                                           // another program's file
  };
  for (const char* layout : layouts) {
    SCOPED_TRACE(layout);
    // Each layout starts from no file, as the previous round's table would make CREATE TABLE fail
    // or mix the cases.
    std::filesystem::remove(file_);
    // Rollback journal mode matters here: a switch to WAL would alter the file's header, and the
    // byte comparison below would catch it.
    exec_outside((std::string("PRAGMA journal_mode = DELETE; ") + layout).c_str());
    const std::string before = test::read_bytes(file_);
    // Called directly, since the fixture's open() expects success.
    auto opened = eng::SqliteStore::open(file_, &rec_.log);
    EXPECT_EQ(opened.error, eng::SqliteStore::OpenError::Damaged);
    EXPECT_NE(opened.reason.find("unexpected table layout"), std::string::npos) << opened.reason;
    EXPECT_EQ(test::read_bytes(file_), before);
  }
}

TEST_F(SqliteStoreTest, WriteThatCannotBeSavedIsKeptAndRetried) {
  auto store = open();
  store->set("TotalCoins", 10);

  // An outside connection holds the write lock past our busy timeout.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
  // With the store in WAL mode this keeps other writers out until the rollback, so both writes
  // below fail.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  store->set("TotalCoins", 20);
  store->set("Car3", 1);
  EXPECT_EQ(store->get("TotalCoins"), 20);  // the run still sees its own writes
  // Two writes failed, yet there is a single line: the store reports the start of the trouble, not
  // each failure.
  EXPECT_EQ(rec_.lines.size(), 1u) << "one line per stretch of failures";
  EXPECT_TRUE(rec_.any_contains("progress could not be saved"));
  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);

  store->set("Sound", 1);  // the disk takes writes again: everything pending goes with it
  EXPECT_TRUE(rec_.any_contains("again"));
  store.reset();
  auto reopened = open();
  // Car3 and the 20 were never written again by the test, so finding them here proves that the
  // store kept them pending and saved them.
  EXPECT_EQ(reopened->all(), (std::map<std::string, std::int32_t, std::less<>>{
                                 {"Car3", 1}, {"Sound", 1}, {"TotalCoins", 20}}));
}

TEST_F(SqliteStoreTest, RewritingTheSameValueLeavesTheFileAlone) {
  auto store = open();
  store->set("MainLoading", 1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
  // The lock serves as a detector: a write that reached the file would fail and leave a line in
  // the log.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  store->set("MainLoading", 1);  // would fail, and say so, if it went to the file
  EXPECT_TRUE(rec_.lines.empty());
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(store->get("MainLoading"), 1);
}

TEST_F(SqliteStoreTest, FailedEraseAllIsRetriedToo) {
  auto store = open();
  store->set("TotalCoins", 10);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  // The erase can't reach the file while the lock is held, and no later write follows that could
  // carry it along.
  store->erase_all();
  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // Closing the store is the last chance to catch up; it must take it.
  store.reset();
  // If the pending erase had been dropped on closing, TotalCoins would be back with 10.
  EXPECT_TRUE(open()->all().empty());
}

}  // namespace
