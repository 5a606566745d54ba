#include "engine/store/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace eng {

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT PRIMARY KEY,"
    " value INTEGER NOT NULL CHECK (value BETWEEN -2147483648 AND 2147483647)"
    ") STRICT, WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT INTO settings (key, value) VALUES (?1, ?2)"
    " ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* kDeleteAll = "DELETE FROM settings";
constexpr const char* kSelectAll = "SELECT key, value FROM settings";
// Anything in the schema under our table's name, matched without regard to ASCII case as
// SQLite resolves names, and of any type: SQLite itself is lenient about the type's spelling.
constexpr const char* kFindTable = "SELECT name FROM sqlite_schema WHERE name = 'settings' COLLATE NOCASE";
constexpr const char* kCountSchema = "SELECT count(*) FROM sqlite_schema";

// The WAL is folded back into the file once it holds this many pages (4 KiB each), and is
// then written again from its start: with a store of a few pages it stays near 256 KiB,
// where SQLite's default lets it grow to 4 MB before the first checkpoint, and a disk that
// filled up in between took every later write with it. The size limit sits above that, so
// the WAL is reused in place (cutting it each time made every sync also commit the file
// system's journal, several times the cost of a write), and only a WAL that grew past it,
// by one large transaction, is cut back.
constexpr const char* kWalCheckpointPages = "PRAGMA wal_autocheckpoint = 64";
constexpr const char* kJournalSizeLimit = "PRAGMA journal_size_limit = 524288";

// Long enough to ride out an outside tool reading the file, short enough not to freeze
// the game for more than a few frames.
constexpr int kBusyTimeoutMs = 250;

bool is_damage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string describe(sqlite3* db, int rc) {
  std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  if (text.empty() || text == "not an error") text = sqlite3_errstr(rc);
  return text;
}

// Closes a connection that failed its checks. The checkpoint on close is switched off so
// that a damaged file's WAL stays beside it, untouched, for whoever looks at it later.
SqliteStore::Opened fail(sqlite3* db, SqliteStore::OpenError error, std::string reason) {
  if (db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(db);
  }
  return {nullptr, error, std::move(reason)};
}

bool is_io_error(int rc) { return (rc & 0xff) == SQLITE_IOERR; }

SqliteStore::OpenError error_of(int rc) {
  if (is_damage(rc)) return SqliteStore::OpenError::Damaged;
  return is_io_error(rc) ? SqliteStore::OpenError::IoError : SqliteStore::OpenError::Unavailable;
}

SqliteStore::Opened fail_rc(sqlite3* db, int rc) { return fail(db, error_of(rc), describe(db, rc)); }

// Runs a statement that returns at most one row of interest; `first` gets its first
// column as text. Returns the SQLite result code of the run.
int run(sqlite3* db, const char* sql, std::string* first = nullptr) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  bool have_first = false;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (first && !have_first) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      *first = text ? text : "";
      have_first = true;
    }
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The check's report can span lines ("*** in database main ***\nOn tree page 2 ..."); a log
// line must not.
std::string one_line(std::string text) {
  constexpr std::string_view kBanner = "*** in database main ***";
  if (text.starts_with(kBanner)) text.erase(0, kBanner.size());
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  const auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// What sits at the file's name. Only a regular file (or a link to one) is ever opened: a
// FIFO would block the start until some writer came along, a device could be anything.
enum class FileKind { Missing, Regular, Other };

struct Inspected {
  FileKind kind = FileKind::Missing;
  std::string what;        // for Other: what the name holds instead, in words
  bool header = false;     // for Regular: empty, or starts with the 16-byte SQLite magic
  std::string read_error;  // for Regular: the header could not be read, in SQLite's words
};

std::string kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

// An I/O error of a disk can pass; the header read is tried this often before the file
// counts as unreadable (never as damaged: only bytes read and found wrong prove that).
constexpr int kHeaderAttempts = 3;

// The first 16 bytes through SQLite's own file layer, as every later read of the file goes,
// so a read that fails here fails the same way there. SQLITE_IOERR_SHORT_READ is no fault:
// the file is shorter, and size says how long.
int read_header(const std::filesystem::path& file, char (&head)[16], sqlite3_int64& size) {
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  sqlite3_filename name = sqlite3_create_filename(file.c_str(), "", "", 0, nullptr);
  if (!name) return SQLITE_NOMEM;
  std::vector<std::max_align_t> mem(static_cast<std::size_t>(vfs->szOsFile) / sizeof(std::max_align_t) + 1);
  auto* f = reinterpret_cast<sqlite3_file*>(mem.data());
  int out_flags = 0;
  int rc = vfs->xOpen(vfs, name, f, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &out_flags);
  if (rc == SQLITE_OK) {
    rc = f->pMethods->xFileSize(f, &size);
    if (rc == SQLITE_OK) rc = f->pMethods->xRead(f, head, sizeof head, 0);
  }
  if (f->pMethods) f->pMethods->xClose(f);
  sqlite3_free_filename(name);
  return rc;
}

Inspected inspect(const std::filesystem::path& file) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) {
    if (errno != ENOENT) return {FileKind::Regular, {}, true};  // unreadable: SQLite says why
    // A link to nowhere: SQLite would create its target, wherever it points.
    if (lstat(file.c_str(), &st) == 0) return {FileKind::Other, "a link to a missing file", false};
    return {};
  }
  if (!S_ISREG(st.st_mode)) return {FileKind::Other, kind_of(st.st_mode), false};
  // O_NONBLOCK and the second look through the descriptor: the name may have been swapped
  // for a FIFO since the stat, and opening that must not wait for a writer.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {FileKind::Regular, {}, true};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  if (!regular) return {FileKind::Other, kind_of(st.st_mode), false};

  constexpr std::string_view kMagic{"SQLite format 3\0", 16};
  Inspected out{FileKind::Regular, {}, true};
  for (int attempt = 1; attempt <= kHeaderAttempts; ++attempt) {
    char head[16] = {};
    sqlite3_int64 size = 0;
    const int rc = read_header(file, head, size);
    if (rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ) {
      // Every byte the file has was read: an empty file is a new database, anything else
      // must start with the magic.
      out.header = size == 0 || (rc == SQLITE_OK && std::string_view(head, sizeof head) == kMagic);
      out.read_error.clear();
      return out;
    }
    out.read_error = sqlite3_errstr(rc);
    if (attempt < kHeaderAttempts) sqlite3_sleep(20 * attempt);
  }
  return out;
}

// A file: URI for opening without any write, even to the -shm file, for when the directory
// takes no writes at all. Only the characters a URI gives meaning to are escaped.
std::string immutable_uri(const std::filesystem::path& file) {
  std::string uri = "file:";
  for (const char c : file.string()) {
    if (c == '%' || c == '?' || c == '#') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
      uri += buf;
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

bool has_pending_wal(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file.string() + "-wal", ec);
  return !ec && size > 0;
}

std::int32_t clamp_to_int32(std::int64_t v) {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// Loads every row into the store's memory copy. Returns the SQLite result of the scan.
template <class Map>
int load_rows(sqlite3* db, Map& values, Log* log) {
  sqlite3_stmt* select = nullptr;
  int rc = sqlite3_prepare_v2(db, kSelectAll, -1, &select, nullptr);
  while (rc == SQLITE_OK && (rc = sqlite3_step(select)) == SQLITE_ROW) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
    const auto key_len = static_cast<std::size_t>(sqlite3_column_bytes(select, 0));
    std::string k(key ? key : "", key ? key_len : 0);
    // STRICT and the CHECK keep the value an in-range integer; a file edited by hand with
    // the checks switched off could still hold anything, and must not wrap silently.
    if (sqlite3_column_type(select, 1) != SQLITE_INTEGER) {
      if (log) log->line("progress: \"" + k + "\" holds no integer; it reads as 0");
      rc = SQLITE_OK;
      continue;
    }
    const std::int64_t raw = sqlite3_column_int64(select, 1);
    const std::int32_t v = clamp_to_int32(raw);
    if (v != raw && log)
      log->line("progress: \"" + k + "\" holds " + std::to_string(raw) +
                ", outside the 32-bit range; it reads as " + std::to_string(v));
    values.emplace(std::move(k), v);
    rc = SQLITE_OK;
  }
  sqlite3_finalize(select);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Opening never reads the file; damage shows at the first statement, and garbage in the
// middle of a file can let reads and writes succeed for a while. So the whole file is
// checked first, before anything writes to it (switching the journal mode already writes
// the header). The full integrity_check rather than quick_check: only it sees keys out of
// order, which would make look-ups miss and upserts add duplicates; on a file of a few
// dozen rows it costs well under a millisecond. A zero-length file is a valid empty
// database and passes.
int check(sqlite3* db, std::string& verdict) { return run(db, "PRAGMA integrity_check(1)", &verdict); }

// While it lives, each commit syncs the WAL before it returns (synchronous = FULL), so it
// survives a power cut; the other writes keep NORMAL, synced at the next checkpoint.
class Durable {
 public:
  explicit Durable(sqlite3* db) : db_(db) {
    sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  }
  ~Durable() { sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr); }
  Durable(const Durable&) = delete;
  Durable& operator=(const Durable&) = delete;

 private:
  sqlite3* db_;
};

}  // namespace

SqliteStore::Opened SqliteStore::open(const std::filesystem::path& file, Log* log, Access access) {
  const Inspected found = inspect(file);
  if (found.kind == FileKind::Other)
    return fail(nullptr, OpenError::NotAFile, "it is " + found.what + ", not a regular file");
  // A file that does not even start like a database is turned away before SQLite sees it:
  // SQLite would take a journal beside it for a hot one, find it invalid and delete it,
  // and that journal belongs with the damaged file.
  if (found.kind == FileKind::Regular && !found.read_error.empty())
    return fail(nullptr, OpenError::IoError, "cannot read its header: " + found.read_error);
  if (found.kind == FileKind::Regular && !found.header)
    return fail(nullptr, OpenError::Damaged, "not a database: no SQLite header");
  if (access == Access::ReadOnly) return open_read_only(file, log, found.kind == FileKind::Missing);

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return fail_rc(db, rc);
  sqlite3_extended_result_codes(db, 1);
  // Until the file has passed its checks, closing must not fold the WAL into it.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);

  std::string verdict;
  rc = check(db, verdict);
  if (rc != SQLITE_OK) return fail_rc(db, rc);
  if (verdict != "ok") return fail(db, OpenError::Damaged, "integrity check: " + one_line(verdict));

  if (sqlite3_db_readonly(db, "main") == 1) return fail(db, OpenError::Unavailable, "the file is read-only");

  // Nothing is written to the file before it is known to be ours (switching the journal
  // mode already writes its header, and a file that is not ours is moved aside as it
  // was): either it holds no schema at all (new, or created and never written), or our
  // statements prepare against it, which needs our table in our layout, and every row
  // reads. Preparing and reading write nothing.
  std::string objects;
  rc = run(db, kCountSchema, &objects);
  if (rc != SQLITE_OK) return fail_rc(db, rc);
  for (const char* sql : {kUpsert, kSelectAll, kDeleteAll}) {
    if (objects == "0") break;
    sqlite3_stmt* probe = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &probe, nullptr);
    std::string reason = "unexpected table layout: " + describe(db, rc);
    sqlite3_finalize(probe);
    if (rc != SQLITE_OK)
      return fail(db, (rc & 0xff) == SQLITE_ERROR ? OpenError::Damaged : error_of(rc), std::move(reason));
  }
  std::unique_ptr<SqliteStore> store(new SqliteStore(file, db, log));
  if (objects != "0") {
    rc = load_rows(db, store->values_, log);
    if (rc != SQLITE_OK) return store->abandon(error_of(rc), describe(db, rc));
  }

  // journal_mode answers with the mode in force; a file system without shared memory keeps
  // the rollback journal, which is just as safe against a killed process, only slower.
  std::string mode;
  rc = run(db, "PRAGMA journal_mode = WAL", &mode);
  if (rc == SQLITE_OK) rc = run(db, "PRAGMA synchronous = NORMAL");
  if (rc == SQLITE_OK) rc = run(db, kWalCheckpointPages);
  if (rc == SQLITE_OK) rc = run(db, kJournalSizeLimit);
  if (rc == SQLITE_OK) rc = run(db, kCreateTable);
  if (rc != SQLITE_OK) return store->abandon(error_of(rc), describe(db, rc));

  rc = sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &store->upsert_, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v3(db, kDeleteAll, -1, SQLITE_PREPARE_PERSISTENT, &store->delete_all_, nullptr);
  if (rc != SQLITE_OK) return store->abandon(error_of(rc), "unexpected table layout: " + describe(db, rc));

  // Checked and loaded: from here on a clean close may fold the WAL back into the file.
  // Folding it in now, too, gives the file its full size at the start (a fresh one has
  // only its first page until then), so that the checkpoint that frees a full disk later
  // rewrites pages in place and needs no room it cannot have.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  return {std::move(store), OpenError::None, {}};
}

SqliteStore::Opened SqliteStore::open_read_only(const std::filesystem::path& file, Log* log, bool missing) {
  // Nothing stored yet: an empty store that keeps nothing, with no file to hold open.
  if (missing) {
    std::unique_ptr<SqliteStore> store(new SqliteStore(file, nullptr, log));
    store->read_only_ = true;
    return {std::move(store), OpenError::None, {}};
  }
  // A plain read-only connection reads committed writes still in the WAL. Where it cannot
  // start (no -shm file and none can be made), a file whose WAL is empty holds everything
  // itself and is read as immutable, which touches nothing beside it.
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::string verdict;
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    rc = check(db, verdict);
  }
  if (rc != SQLITE_OK && !is_damage(rc) && !has_pending_wal(file)) {
    sqlite3_close_v2(std::exchange(db, nullptr));
    rc = sqlite3_open_v2(immutable_uri(file).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_extended_result_codes(db, 1);
      rc = check(db, verdict);
    }
  }
  if (rc != SQLITE_OK) return fail_rc(db, rc);
  if (verdict != "ok") return fail(db, OpenError::Damaged, "integrity check: " + one_line(verdict));

  std::unique_ptr<SqliteStore> store(new SqliteStore(file, db, log));
  store->read_only_ = true;
  // A database without our table (created, never written) holds no progress.
  std::string table;
  rc = run(db, kFindTable, &table);
  if (rc == SQLITE_OK && !table.empty()) rc = load_rows(db, store->values_, log);
  if (rc != SQLITE_OK) return store->abandon(error_of(rc), describe(db, rc));
  // The file is only read; the connection is of no further use.
  sqlite3_close_v2(std::exchange(store->db_, nullptr));
  return {std::move(store), OpenError::None, {}};
}

SqliteStore::Opened SqliteStore::abandon(OpenError error, std::string reason) {
  sqlite3_finalize(std::exchange(upsert_, nullptr));
  sqlite3_finalize(std::exchange(delete_all_, nullptr));
  return fail(std::exchange(db_, nullptr), error, std::move(reason));
}

SqliteStore::SqliteStore(std::filesystem::path file, sqlite3* db, Log* log)
    : file_(std::move(file)), db_(db), log_(log) {}

SqliteStore::~SqliteStore() {
  if (db_ && behind_) resync();
  sqlite3_finalize(upsert_);
  sqlite3_finalize(delete_all_);
  if (db_) sqlite3_close_v2(db_);
}

std::map<std::string, std::int32_t, std::less<>> SqliteStore::all() const {
  return {values_.begin(), values_.end()};
}

std::int32_t SqliteStore::get(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

void SqliteStore::set(std::string_view key, std::int32_t value) {
  ++writes_;
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), value);
  } else {
    // The file already holds this row (unless it is behind, handled below): components that
    // store the same value every frame need not grow the WAL.
    if (it->second == value && !behind_) return;
    it->second = value;
  }
  save(key);
}

void SqliteStore::erase_all() {
  ++writes_;
  values_.clear();
  if (read_only_) return;
  if (batch_depth_ > 0) {
    batch_erased_ = true;
    batch_keys_.clear();
    return;
  }
  if (behind_)
    resync();
  else
    delete_all();
}

void SqliteStore::save(std::string_view key) {
  if (read_only_) return;
  if (batch_depth_ > 0) {
    if (batch_keys_.find(key) == batch_keys_.end()) batch_keys_.emplace(key);
    return;
  }
  if (behind_)
    resync();
  else
    upsert(key, values_.find(key)->second);
}

void SqliteStore::end_batch() {
  if (--batch_depth_ > 0) return;
  commit_batch();
  batch_keys_.clear();
  batch_erased_ = false;
}

StoreCommitListener& commit_listener() {
  static StoreCommitListener listener = nullptr;
  return listener;
}

void set_store_commit_listener(StoreCommitListener listener) { commit_listener() = listener; }

bool SqliteStore::commit_batch() {
  if (read_only_ || (batch_keys_.empty() && !batch_erased_)) return true;
  // The game shows a batch as done at once (a car bought, a reward paid, a level opened):
  // it is on the disk, not only in the page cache, before this returns.
  const Durable durable(db_);
  // Behind, or an erase among the changes: the whole table from memory is the change.
  if (behind_ || batch_erased_) return resync();
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    note_failure(rc);
    return false;
  }
  bool ok = true;
  for (auto k = batch_keys_.begin(); ok && k != batch_keys_.end(); ++k)
    ok = upsert(*k, values_.find(*k)->second);
  if (ok) {
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      note_failure(rc);
      ok = false;
    } else if (commit_listener()) {
      commit_listener()();
    }
  }
  if (!ok) rollback();
  return ok;
}

bool SqliteStore::upsert(std::string_view key, std::int32_t value) {
  // An empty view may carry a null pointer, which SQLite would bind as NULL, not "".
  sqlite3_bind_text(upsert_, 1, key.empty() ? "" : key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_int(upsert_, 2, value);
  const int rc = sqlite3_step(upsert_);
  sqlite3_reset(upsert_);
  if (rc == SQLITE_DONE) return true;
  note_failure(rc);
  return false;
}

bool SqliteStore::delete_all() {
  const int rc = sqlite3_step(delete_all_);
  sqlite3_reset(delete_all_);
  if (rc == SQLITE_DONE) return true;
  note_failure(rc);
  return false;
}

bool SqliteStore::resync() {
  // Every commit in the WAL is already safe, so copying it into the file and cutting the
  // WAL to nothing loses nothing and gives its space back: on a full disk that space is
  // what the rewrite below needs. It fails harmlessly while an outside reader holds the WAL.
  sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    note_failure(rc);
    return false;
  }
  bool ok = delete_all();
  for (auto it = values_.begin(); ok && it != values_.end(); ++it) ok = upsert(it->first, it->second);
  if (ok) {
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      note_failure(rc);
      ok = false;
    } else if (commit_listener()) {
      commit_listener()();
    }
  }
  if (!ok) {
    rollback();
    return false;
  }
  note_success();
  return true;
}

void SqliteStore::rollback() {
  // A full disk or an I/O error may already have rolled the transaction back.
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteStore::note_failure(int rc) {
  // One line per stretch of failures: a full disk would otherwise log every coin.
  if (!behind_ && log_)
    log_->line("progress could not be saved to " + file_.string() + " (" + describe(db_, rc) +
               "); the next change will try again");
  behind_ = true;
}

void SqliteStore::note_success() {
  if (behind_ && log_) log_->line("progress is being saved to " + file_.string() + " again");
  behind_ = false;
}

}  // namespace eng
