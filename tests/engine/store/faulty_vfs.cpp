#include "tests/engine/store/faulty_vfs.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

namespace test {
namespace {

// One shim per process at a time; the state is global because SQLite's callbacks are
// plain functions.
struct Fault {
  sqlite3_vfs* real = nullptr;
  sqlite3_vfs shim{};
  bool armed = false;
  FaultyVfs::Op op = FaultyVfs::Op::Write;
  int left = 0;   // calls of op still to pass before the failures start
  int times = 0;  // failures still to give
  int error = SQLITE_IOERR;
  bool fired = false;
  // Power cuts: the files' contents on the disk, by name (nullopt: not there).
  bool following = false;
  int cut_at = 0, points = 0;
  bool cut = false;
  std::map<std::string, std::optional<std::string>> on_disk, at_cut;
} g;

struct ShimFile {
  sqlite3_file base;
  const char* name;    // null for SQLite's nameless temporary files
  sqlite3_file* real;  // allocated right after this struct
};

std::optional<std::string> contents(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool shared_memory(const std::string& name) { return name.ends_with("-shm"); }

// A write or a sync is about to happen: the cut may come first.
void point() {
  if (!g.following || g.cut) return;
  if (++g.points == g.cut_at) {
    g.at_cut = g.on_disk;
    g.cut = true;
  }
}

void synced(sqlite3_file* f) {
  const char* name = reinterpret_cast<ShimFile*>(f)->name;
  if (g.following && name) g.on_disk[name] = contents(name);
}

sqlite3_file* real_of(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

// True when this call of op is to fail.
bool hit(FaultyVfs::Op op) {
  if (!g.armed || g.op != op) return false;
  if (g.left > 0) {
    --g.left;
    return false;
  }
  if (g.times <= 0) return false;
  --g.times;
  g.fired = true;
  return true;
}

int x_close(sqlite3_file* f) {
  sqlite3_file* r = real_of(f);
  const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
  return rc;
}
int x_read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
  if (hit(FaultyVfs::Op::Read)) return SQLITE_IOERR_READ;
  return real_of(f)->pMethods->xRead(real_of(f), buf, n, off);
}
int x_write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
  point();
  if (hit(FaultyVfs::Op::Write)) return g.error == SQLITE_FULL ? SQLITE_FULL : SQLITE_IOERR_WRITE;
  return real_of(f)->pMethods->xWrite(real_of(f), buf, n, off);
}
int x_truncate(sqlite3_file* f, sqlite3_int64 size) {
  return real_of(f)->pMethods->xTruncate(real_of(f), size);
}
int x_sync(sqlite3_file* f, int flags) {
  point();
  if (hit(FaultyVfs::Op::Sync)) return g.error == SQLITE_FULL ? SQLITE_FULL : SQLITE_IOERR_FSYNC;
  const int rc = real_of(f)->pMethods->xSync(real_of(f), flags);
  if (rc == SQLITE_OK) synced(f);
  return rc;
}
int x_file_size(sqlite3_file* f, sqlite3_int64* size) {
  return real_of(f)->pMethods->xFileSize(real_of(f), size);
}
int x_lock(sqlite3_file* f, int level) {
  if (hit(FaultyVfs::Op::Lock)) return SQLITE_IOERR_LOCK;
  return real_of(f)->pMethods->xLock(real_of(f), level);
}
int x_unlock(sqlite3_file* f, int level) { return real_of(f)->pMethods->xUnlock(real_of(f), level); }
int x_check_reserved(sqlite3_file* f, int* out) {
  return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out);
}
int x_file_control(sqlite3_file* f, int op, void* arg) {
  return real_of(f)->pMethods->xFileControl(real_of(f), op, arg);
}
int x_sector_size(sqlite3_file* f) { return real_of(f)->pMethods->xSectorSize(real_of(f)); }
int x_device(sqlite3_file* f) { return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f)); }
int x_shm_map(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return real_of(f)->pMethods->xShmMap(real_of(f), page, size, extend, out);
}
int x_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  // Only taking a lock can fail; giving one back always works, as in the real VFS.
  if ((flags & SQLITE_SHM_LOCK) && hit(FaultyVfs::Op::Lock)) return SQLITE_IOERR_SHMLOCK;
  return real_of(f)->pMethods->xShmLock(real_of(f), offset, n, flags);
}
void x_shm_barrier(sqlite3_file* f) { real_of(f)->pMethods->xShmBarrier(real_of(f)); }
int x_shm_unmap(sqlite3_file* f, int del) { return real_of(f)->pMethods->xShmUnmap(real_of(f), del); }

// Version 2 adds the shared-memory calls that WAL mode needs. The last two entries belong to
// version 3, so SQLite does not call them.
const sqlite3_io_methods kMethods = {
    2,          x_close,       x_read,           x_write,        x_truncate,    x_sync,   x_file_size,
    x_lock,     x_unlock,      x_check_reserved, x_file_control, x_sector_size, x_device, x_shm_map,
    x_shm_lock, x_shm_barrier, x_shm_unmap,      nullptr,        nullptr,
};

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
  auto* shim = reinterpret_cast<ShimFile*>(f);
  shim->name = name;
  shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
  // What is there when a file is first opened was there before the test's cut could come.
  if (g.following && name && !g.on_disk.contains(name)) {
    g.on_disk[name] = contents(name);
    // First opened after the cut: untouched until now, so on the disk at the cut as it is.
    if (g.cut) g.at_cut[name] = g.on_disk[name];
  }
  std::memset(shim->real, 0, static_cast<std::size_t>(g.real->szOsFile));
  const int rc = g.real->xOpen(g.real, name, shim->real, flags, out_flags);
  // SQLite calls xClose only when pMethods is set, so a failed open leaves it null.
  shim->base.pMethods = shim->real->pMethods ? &kMethods : nullptr;
  return rc;
}

int x_delete(sqlite3_vfs*, const char* name, int sync_dir) {
  point();
  if (g.following && name) g.on_disk[name] = std::nullopt;
  return g.real->xDelete(g.real, name, sync_dir);
}
int x_access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return g.real->xAccess(g.real, name, flags, out);
}
int x_full_path(sqlite3_vfs*, const char* name, int n, char* out) {
  return g.real->xFullPathname(g.real, name, n, out);
}
int x_randomness(sqlite3_vfs*, int n, char* out) { return g.real->xRandomness(g.real, n, out); }
int x_sleep(sqlite3_vfs*, int us) { return g.real->xSleep(g.real, us); }
int x_current_time(sqlite3_vfs*, double* out) { return g.real->xCurrentTime(g.real, out); }
int x_last_error(sqlite3_vfs*, int n, char* out) { return g.real->xGetLastError(g.real, n, out); }
int x_current_time_int64(sqlite3_vfs*, sqlite3_int64* out) { return g.real->xCurrentTimeInt64(g.real, out); }

}  // namespace

FaultyVfs::FaultyVfs() {
  g = Fault{};
  // Looked up before the shim is registered; afterwards the default would be the shim itself, and
  // each call would forward to itself without end.
  g.real = sqlite3_vfs_find(nullptr);
  if (!g.real) std::abort();
  sqlite3_vfs& v = g.shim;
  v.iVersion = 2;
  v.szOsFile = static_cast<int>(sizeof(ShimFile)) + g.real->szOsFile;
  v.mxPathname = g.real->mxPathname;
  v.zName = "faulty";
  v.xOpen = x_open;
  v.xDelete = x_delete;
  v.xAccess = x_access;
  v.xFullPathname = x_full_path;
  v.xRandomness = x_randomness;
  v.xSleep = x_sleep;
  v.xCurrentTime = x_current_time;
  v.xGetLastError = x_last_error;
  v.xCurrentTimeInt64 = x_current_time_int64;
  // The 1 makes it the default, so code that opens a database without naming a VFS gets the shim.
  sqlite3_vfs_register(&g.shim, 1);
}

// g is cleared last because the shim being unregistered lives inside it and g.real is still needed
// to restore the old default.
FaultyVfs::~FaultyVfs() {
  sqlite3_vfs_unregister(&g.shim);
  sqlite3_vfs_register(g.real, 1);
  g = Fault{};
}

void FaultyVfs::arm(Op op, int k, int error, int times) {
  g.armed = true;
  g.op = op;
  g.left = k - 1;
  g.times = times;
  g.error = error;
  g.fired = false;
}

void FaultyVfs::cut_power_at(int k) {
  g.following = true;
  g.cut_at = k;
  g.points = 0;
  g.cut = false;
  g.on_disk.clear();
  g.at_cut.clear();
}

int FaultyVfs::points() const { return g.points; }

bool FaultyVfs::power_was_cut() const { return g.cut; }

void FaultyVfs::restore_disk_at_cut() {
  for (const auto& [name, was] : g.at_cut) {
    std::error_code ec;
    if (!was || shared_memory(name)) {
      std::filesystem::remove(name, ec);
      continue;
    }
    std::ofstream(name, std::ios::binary | std::ios::trunc) << *was;
  }
  g.following = false;
}

// Leaves fired as it is, so a test can disarm first and ask afterwards.
void FaultyVfs::disarm() { g.armed = false; }

bool FaultyVfs::fired() const { return g.fired; }

}  // namespace test
