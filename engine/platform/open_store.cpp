#include "engine/platform/open_store.h"

#include <array>
#include <cstdio>
#include <system_error>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/data_dir.h"
#include "engine/store/sqlite_store.h"
#include "engine/store/store.h"

namespace eng {

namespace {

// SQLite's companions of a database file. The WAL and the rollback journal must go along
// with a damaged file: left beside a fresh progress.db, SQLite would replay them into it.
// Each keeps its suffix after the new name, so the moved set still opens as one database.
constexpr std::array<const char*, 3> kCompanions = {"-wal", "-journal", "-shm"};

constexpr const char* kNotSaved = "progress will not be saved this run";
constexpr const char* kShownNotSaved = "progress is loaded and played but will not be saved this run";

bool taken(const std::filesystem::path& p) {
  std::error_code ec;
  // symlink_status: a dangling link still occupies the name.
  return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found;
}

bool any_taken(const std::filesystem::path& dir, const std::string& stem) {
  if (taken(dir / stem)) return true;
  for (const char* c : kCompanions)
    if (taken(dir / (stem + c))) return true;
  return false;
}

struct Moved {
  std::filesystem::path to;  // the new name of the database file
  std::string error;         // empty on success
};

// Renames the damaged file and its companions under a free name. Nothing is deleted or
// overwritten: the names are checked first, and the instance lock keeps any other copy of
// the game from taking them in between.
Moved move_aside(const std::filesystem::path& dir, std::chrono::system_clock::time_point when) {
  const std::string base = corrupt_file_name(when);
  std::string stem = base;
  for (int n = 2; any_taken(dir, stem); ++n) stem = base + "-" + std::to_string(n);

  // Companions first: a database without its WAL is recoverable; a fresh database beside
  // an old WAL is not.
  for (const char* c : kCompanions) {
    const auto from = dir / (std::string(kProgressFileName) + c);
    if (!taken(from)) continue;
    std::error_code ec;
    std::filesystem::rename(from, dir / (stem + c), ec);
    if (ec) return {{}, "cannot rename " + from.string() + ": " + ec.message()};
  }
  std::error_code ec;
  std::filesystem::rename(dir / kProgressFileName, dir / stem, ec);
  if (ec) return {{}, "cannot rename " + (dir / kProgressFileName).string() + ": " + ec.message()};
  return {dir / stem, {}};
}

// Takes result by rvalue reference so that a message built from result's own fields (the
// lock's error) is complete before anything is moved out of it.
OpenedStore in_memory(OpenedStore&& result, std::string message, Log* log) {
  if (log) log->line(message);
  result.store = std::make_unique<MemoryStore>();
  result.status = OpenedStore::Status::InMemory;
  result.message = std::move(message);
  return std::move(result);
}

// The file cannot be written but may still be read: the player sees and plays what was
// saved. Only when it cannot even be read does play start empty.
OpenedStore read_only(OpenedStore&& result, const std::filesystem::path& file, const std::string& cause,
                      Log* log) {
  auto opened = SqliteStore::open(file, log, SqliteStore::Access::ReadOnly);
  if (opened.error != SqliteStore::OpenError::None)
    return in_memory(std::move(result),
                     cause + "; it cannot be read either (" + opened.reason + "): " + kNotSaved, log);
  result.message = cause + ": " + kShownNotSaved;
  if (log) log->line(result.message);
  result.store = std::move(opened.store);
  result.status = OpenedStore::Status::ReadOnly;
  return std::move(result);
}

// A file is moved aside only on proof of damage: two opens in a row that read the bytes and
// found them wrong. An I/O error may pass (a disk waking up, a network folder): it is tried
// a few times, and if it stays, the file is left where it is.
constexpr int kOpenAttempts = 4;

SqliteStore::Opened open_checked(const std::filesystem::path& file, Log* log) {
  SqliteStore::Opened opened;
  int damaged = 0;
  for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
    opened = SqliteStore::open(file, log);
    if (opened.error == SqliteStore::OpenError::Damaged) {
      if (++damaged == 2) return opened;
      continue;
    }
    if (opened.error != SqliteStore::OpenError::IoError) return opened;
    damaged = 0;
    if (attempt < kOpenAttempts) std::this_thread::sleep_for(std::chrono::milliseconds(50 * attempt));
  }
  return opened;
}

}  // namespace

std::string corrupt_file_name(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto secs = floor<seconds>(when);
  const auto day = floor<days>(secs);
  const year_month_day ymd{day};
  const hh_mm_ss hms{secs - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02u%02uT%02d%02d%02lldZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<long long>(hms.seconds().count()));
  return std::string(kProgressFileName) + ".corrupt-" + buf;
}

OpenedStore open_store(const StoreOpenDef& def) {
  OpenedStore result;
  Log* log = def.log;
  if (def.data_dir.empty())
    return in_memory(std::move(result), std::string("no data directory could be found: ") + kNotSaved, log);

  const UserDir dir = ensure_dir(def.data_dir);
  if (!dir.ok())
    return in_memory(
        std::move(result),
        "cannot use the data directory " + def.data_dir.string() + " (" + dir.error + "): " + kNotSaved, log);

  result.lock = InstanceLock::try_acquire(dir.path / kProgressLockName);
  switch (result.lock.status()) {
    case InstanceLock::Status::Acquired:
      break;
    case InstanceLock::Status::Busy: {
      result.store = std::make_unique<MemoryStore>();
      result.status = OpenedStore::Status::AlreadyRunning;
      result.message = "another copy of Drift Missions is already running on " + dir.path.string() +
                       " (lock " + result.lock.error() + ")";
      if (log) log->line(result.message);
      return result;
    }
    case InstanceLock::Status::Failed: {
      std::string cause =
          "cannot write the data directory " + dir.path.string() + " (" + result.lock.error() + ")";
      return read_only(std::move(result), dir.path / kProgressFileName, cause, log);
    }
  }

  const auto file = dir.path / kProgressFileName;
  auto opened = open_checked(file, log);
  if (opened.error == SqliteStore::OpenError::NotAFile)
    return in_memory(
        std::move(result),
        "progress file " + file.string() + " is left alone (" + opened.reason + "): " + kNotSaved, log);
  if (opened.error == SqliteStore::OpenError::Damaged) {
    const Moved moved = move_aside(dir.path, def.now());
    if (!moved.error.empty())
      return in_memory(std::move(result),
                       "progress file " + file.string() + " is damaged (" + opened.reason +
                           ") and could not be moved aside (" + moved.error + "): " + kNotSaved,
                       log);
    result.message = "progress file " + file.string() + " is damaged (" + opened.reason + "); moved it to " +
                     moved.to.filename().string() + " and starting with empty progress";
    if (log) log->line(result.message);
    opened = SqliteStore::open(file, log);
  }
  if (opened.error == SqliteStore::OpenError::IoError)
    return read_only(
        std::move(result), file,
        "cannot read the progress file " + file.string() + " (" + opened.reason + "); it is left as it is",
        log);
  if (opened.error != SqliteStore::OpenError::None)
    return read_only(
        std::move(result), file,
        "cannot open the progress file " + file.string() + " for writing (" + opened.reason + ")", log);

  result.store = std::move(opened.store);
  result.status = OpenedStore::Status::Ok;
  return result;
}

OpenedStore open_progress(const std::filesystem::path& data_dir_override, Log* log) {
  const UserDir dir = resolve_user_dir(UserDirKind::Data, data_dir_override, process_env());
  if (!dir.ok())
    return in_memory(OpenedStore{}, "no data directory could be found (" + dir.error + "): " + kNotSaved,
                     log);
  return open_store({.data_dir = dir.path, .log = log});
}

}  // namespace eng
