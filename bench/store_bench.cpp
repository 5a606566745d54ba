// The stored settings: what a write costs through SqliteStore against the same upsert sent
// straight to SQLite (same pragmas, same prepared statement), what a read costs, and what
// opening costs with its integrity check. Files go to $DM_BENCH_DIR when set (to measure a
// real disk), else the system temp directory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/sqlite_store.h"
#include "engine/store/store.h"

namespace {

constexpr int kWrites = 10'000;

// About the number and shape of the keys the game keeps.
const std::vector<std::string>& keys() {
  static const std::vector<std::string> k = [] {
    std::vector<std::string> v = {
        "SelectedCar",   "TotalCoins", "TotalScores",    "ADTimer",   "FireLevelNo", "PowerLevelNo",
        "SphereLevelNo", "AppReview",  "IsReviwedPress", "BannerPos", "Sound",       "SoundCheck",
        "Mode",          "Mylevel",    "PlayerCar",      "RemoveAds", "ADSUNLOCK",   "MainLoading"};
    for (int i = 0; i < 15; ++i) v.push_back("Car" + std::to_string(i));
    return v;
  }();
  return k;
}

class BenchDir {
 public:
  BenchDir() {
    const char* base = std::getenv("DM_BENCH_DIR");
    std::string tmpl =
        ((base && *base) ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
        "dm-store-bench-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
  }
  ~BenchDir() { std::filesystem::remove_all(path_); }
  std::filesystem::path file() const { return path_ / "progress.db"; }

 private:
  std::filesystem::path path_;
};

std::unique_ptr<eng::SqliteStore> open_store(const std::filesystem::path& file, eng::Log& log) {
  auto opened = eng::SqliteStore::open(file, &log);
  if (!opened.store) std::abort();
  return std::move(opened.store);
}

void BM_SqliteStoreSet(benchmark::State& state) {
  BenchDir dir;
  eng::Log log;
  auto store = open_store(dir.file(), log);
  const auto& k = keys();
  std::int32_t i = 0;
  for (auto _ : state) {
    store->set(k[static_cast<std::size_t>(i) % k.size()], i);
    ++i;
  }
}
BENCHMARK(BM_SqliteStoreSet)->Iterations(kWrites)->Repetitions(5)->Unit(benchmark::kMicrosecond);

// An event the game shows as done: a purchase's two writes in one batch, which commits
// durably (its WAL synced before it returns). Fewer iterations: each one waits for the disk.
void BM_SqliteStorePurchase(benchmark::State& state) {
  BenchDir dir;
  eng::Log log;
  auto store = open_store(dir.file(), log);
  std::int32_t i = 0;
  for (auto _ : state) {
    eng::Store::Batch purchase(*store);
    store->set("TotalCoins", 100'000 - i);
    store->set("Car" + std::to_string(i % 15), 1);
    ++i;
  }
}
BENCHMARK(BM_SqliteStorePurchase)->Iterations(kWrites / 10)->Repetitions(5)->Unit(benchmark::kMicrosecond);

// The floor: the same statement on a connection set up the same way, nothing around it.
void BM_RawSqliteUpsert(benchmark::State& state) {
  BenchDir dir;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(dir.file().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK)
    std::abort();
  sqlite3_exec(db,
               "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
               "CREATE TABLE settings (key TEXT PRIMARY KEY, value INTEGER NOT NULL"
               " CHECK (value BETWEEN -2147483648 AND 2147483647)) STRICT, WITHOUT ROWID",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db,
                         "INSERT INTO settings (key, value) VALUES (?1, ?2)"
                         " ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                         -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
    std::abort();
  const auto& k = keys();
  std::int32_t i = 0;
  for (auto _ : state) {
    const std::string& key = k[static_cast<std::size_t>(i) % k.size()];
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(stmt, 2, i);
    if (sqlite3_step(stmt) != SQLITE_DONE) std::abort();
    sqlite3_reset(stmt);
    ++i;
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteUpsert)->Iterations(kWrites)->Repetitions(5)->Unit(benchmark::kMicrosecond);

// Reads go through the Store interface, as the game makes them.
void BM_StoreGet(benchmark::State& state) {
  BenchDir dir;
  eng::Log log;
  auto sqlite = open_store(dir.file(), log);
  const auto& k = keys();
  for (std::size_t i = 0; i < k.size(); ++i) sqlite->set(k[i], static_cast<std::int32_t>(i));
  const eng::Store& store = *sqlite;
  const std::string_view key = state.range(0) ? "TotalCoins" : "NeverWritten";
  for (auto _ : state) benchmark::DoNotOptimize(store.get(key));
}
BENCHMARK(BM_StoreGet)->ArgName("present")->Arg(1)->Arg(0);

// Start-up: open, integrity check, load.
void BM_Open(benchmark::State& state) {
  BenchDir dir;
  eng::Log log;
  {
    auto store = open_store(dir.file(), log);
    for (const auto& key : keys()) store->set(key, 1);
  }
  for (auto _ : state) benchmark::DoNotOptimize(open_store(dir.file(), log));
}
BENCHMARK(BM_Open)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
