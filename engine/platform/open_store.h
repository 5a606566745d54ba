#pragma once
// Opening the player's progress at start-up: the instance lock, the SQLite file in the data
// directory, and what to do when either is not to be had. Faults never stop play except a
// second running copy: a damaged file is moved aside and play starts empty; a file that
// cannot be written (read-only directory or file, no lock file, a full disk) is read and
// played but not saved; a directory that cannot be used at all, or a name that holds no
// regular file, gives an empty in-memory store. Each fault is one line in the log.
//
// Files in the data directory:
//   progress.db (+ -wal, -shm)   the stored settings
//   progress.lock                the single-instance lock, see instance_lock.h
//   progress.db.corrupt-<UTC time>[-N] (+ -wal, -shm, -journal)   damaged files kept aside
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/platform/instance_lock.h"
#include "engine/store/store.h"

namespace eng {

class Log;

inline constexpr const char* kProgressFileName = "progress.db";
inline constexpr const char* kProgressLockName = "progress.lock";

struct StoreOpenDef {
  std::filesystem::path data_dir;  // from data_dir(); empty means none could be found
  Log* log = nullptr;              // gets every fault line; must outlive the store
  // Names the moved-aside file; tests set a fixed time.
  std::function<std::chrono::system_clock::time_point()> now = [] {
    return std::chrono::system_clock::now();
  };
};

struct OpenedStore {
  enum class Status {
    Ok,              // progress is saved (message may still tell of a file moved aside)
    ReadOnly,        // the stored progress is loaded and played, but nothing is saved
    InMemory,        // play goes on from empty progress, nothing is saved; message says why
    AlreadyRunning,  // another copy holds the data directory; the game must not start
  };

  // Declared before the store so that the store closes its file before the lock drops.
  InstanceLock lock;
  // Never null: a MemoryStore for InMemory and AlreadyRunning; for ReadOnly a store that
  // holds the file's values and keeps its changes in memory.
  std::unique_ptr<Store> store;
  Status status = Status::InMemory;
  // The line that explains a fault (also written to the log); empty when all went well.
  std::string message;
};

OpenedStore open_store(const StoreOpenDef& def);

// What the app calls at start-up: finds the data directory (data_dir_override from
// --data-dir when not empty, else XDG_DATA_HOME, else ~/.local/share) and opens the store
// there with open_store. A directory that cannot be found is one more InMemory case.
OpenedStore open_progress(const std::filesystem::path& data_dir_override, Log* log);

// The name a damaged progress file is moved to: progress.db.corrupt-20261223T115900Z.
std::string corrupt_file_name(std::chrono::system_clock::time_point when);

}  // namespace eng
