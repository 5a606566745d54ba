#pragma once
// The stored settings in one SQLite file. The file holds a single table,
//   settings(key TEXT PRIMARY KEY, value INTEGER in the signed 32-bit range)
// STRICT and WITHOUT ROWID. Every set and erase_all is its own committed transaction
// before it returns; reads are served from a copy in memory loaded at open, so a read
// never touches the disk.
//
// Durability: WAL journal with synchronous=NORMAL. A commit is in the WAL file (in the OS
// page cache) when set returns, so a crash or SIGKILL of the game loses nothing. After a
// power cut or an OS crash the file stays consistent, but the last commits before the cut
// may be rolled back, since NORMAL does not fsync the WAL on each commit. Progress of a
// game is worth that trade: an fsync per coin would cost milliseconds per write.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/store/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class Log;

class SqliteStore final : public Store {
 public:
  enum class OpenError {
    None,
    Damaged,      // not a database, or failed the integrity check: move it aside
    Unavailable,  // cannot be opened or written (permissions, read-only mount, I/O error)
  };

  struct Opened {
    std::unique_ptr<SqliteStore> store;  // set only when error is None
    OpenError error = OpenError::None;
    std::string reason;  // SQLite's words for what went wrong
  };

  // Opens or creates file, checks it and loads every row. The log, when given, gets a line
  // when a later write cannot be saved; it must outlive the store.
  static Opened open(const std::filesystem::path& file, Log* log);

  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;
  ~SqliteStore() override;

  std::int32_t get(std::string_view key) const override;
  void set(std::string_view key, std::int32_t value) override;
  void erase_all() override;
  std::map<std::string, std::int32_t, std::less<>> all() const override;
  bool persistent() const override { return true; }

  const std::filesystem::path& file() const { return file_; }

 private:
  SqliteStore(std::filesystem::path file, sqlite3* db, Log* log);

  bool upsert(std::string_view key, std::int32_t value);
  bool delete_all();
  bool resync();
  void note_failure(int rc);
  void note_success();

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_all_ = nullptr;
  Log* log_ = nullptr;
  // Hashed rather than ordered: reads happen every frame, the sorted view only on request.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  std::unordered_map<std::string, std::int32_t, KeyHash, std::equal_to<>> values_;
  // A write that could not be saved (disk full, file locked by an outside tool) leaves the
  // file behind the memory copy. While this is set, the next write rewrites the whole table
  // from memory instead, so no earlier change is lost once the disk takes writes again.
  bool behind_ = false;
};

}  // namespace eng
