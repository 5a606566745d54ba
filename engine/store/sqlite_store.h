#pragma once
// The stored settings in one SQLite file. The file holds a single table,
//   settings(key TEXT PRIMARY KEY, value INTEGER in the signed 32-bit range)
// STRICT and WITHOUT ROWID. Every set and erase_all is its own committed transaction
// before it returns, except inside a Store::Batch, whose writes are one transaction made
// when it ends; reads are served from a copy in memory loaded at open, so a read never
// touches the disk.
//
// Disk space: the WAL is checkpointed back into the file every few commits and cut back to
// a small size afterwards, so the store never needs more than about 256 KiB beyond the
// file itself. A write that fails (disk full, I/O error, a lock held outside) leaves the
// file behind memory; the next write checkpoints, which frees the WAL's space, and then
// rewrites the whole table in one transaction.
//
// Durability: WAL journal. A commit is in the WAL file (in the OS page cache) when set
// returns, so a crash or SIGKILL of the game loses nothing. The commit of a Batch (the
// events the game shows as done: a purchase, a reward, a level opened) also syncs the WAL
// to the disk before it returns (synchronous=FULL), so a power cut or an OS crash keeps
// it too. Single writes use synchronous=NORMAL: after a power cut the file stays
// consistent, but the last of them before the cut may be rolled back. An fsync for each
// of those (the ad counter ticks once a second) would cost milliseconds of the frame for
// nothing the player was promised.
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/store/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

// Called after every transaction a store commits, by every store of the process: where the
// files live in memory until copied out (a browser's IndexedDB), the copy is made then.
using StoreCommitListener = void (*)();
void set_store_commit_listener(StoreCommitListener listener);

class Log;

class SqliteStore final : public Store {
 public:
  enum class OpenError {
    None,
    Damaged,      // not a database, or failed the integrity check: move it aside
    Unavailable,  // cannot be opened or written (permissions, read-only mount)
    IoError,      // a read or write failed: maybe for a moment, so the file is left as it is
    NotAFile,     // the name holds a directory, FIFO, device or dangling link: left alone
  };

  struct Opened {
    std::unique_ptr<SqliteStore> store;  // set only when error is None
    OpenError error = OpenError::None;
    std::string reason;  // SQLite's words for what went wrong
  };

  enum class Access {
    ReadWrite,  // create the file when missing; every change is saved
    ReadOnly,   // never writes the file or its directory; changes live in memory only
  };

  // Opens or creates file, checks it and loads every row. The log, when given, gets a line
  // when a later write cannot be saved; it must outlive the store. Anything at file's name
  // other than a regular file (or a link to one) is refused as Unavailable without being
  // opened: a FIFO would block the start forever.
  static Opened open(const std::filesystem::path& file, Log* log, Access access = Access::ReadWrite);

  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;
  ~SqliteStore() override;

  std::int32_t get(std::string_view key) const override;
  void set(std::string_view key, std::int32_t value) override;
  void erase_all() override;
  std::map<std::string, std::int32_t, std::less<>> all() const override;
  // False when opened read-only: the run's changes are not kept.
  bool persistent() const override { return !read_only_; }
  std::uint64_t write_count() const override { return writes_; }

  const std::filesystem::path& file() const { return file_; }

 protected:
  void begin_batch() override { ++batch_depth_; }
  void end_batch() override;

 private:
  SqliteStore(std::filesystem::path file, sqlite3* db, Log* log);
  static Opened open_read_only(const std::filesystem::path& file, Log* log, bool missing);
  // Gives up a store that failed its opening checks: finalizes, closes, reports error.
  Opened abandon(OpenError error, std::string reason);

  // A change to memory is done; this brings the file up to date (or notes that it is not).
  void save(std::string_view key);
  bool commit_batch();
  bool upsert(std::string_view key, std::int32_t value);
  bool delete_all();
  bool resync();
  void rollback();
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
  std::uint64_t writes_ = 0;  // sets and erases made
  // A write that could not be saved (disk full, file locked by an outside tool) leaves the
  // file behind the memory copy. While this is set, the next write rewrites the whole table
  // from memory instead, so no earlier change is lost once the disk takes writes again.
  bool behind_ = false;
  bool read_only_ = false;
  // Inside a batch: the keys changed so far, and whether erase_all was among the changes.
  int batch_depth_ = 0;
  std::set<std::string, std::less<>> batch_keys_;
  bool batch_erased_ = false;
};

}  // namespace eng
