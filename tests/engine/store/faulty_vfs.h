#pragma once
// A SQLite VFS over the system's one that fails the k-th read, write, sync or lock with the
// error a real disk gives (an I/O error, a full disk), the way SQLite's own fault tests do
// it, and that can cut the power: what was not synced when the cut came is dropped, as a
// disk's cache loses it (SQLite's crash tests do the same). While it lives it is the
// default VFS, so every store opened in the test goes through it.
#include <sqlite3.h>

#include <climits>
#include <filesystem>

namespace test {

class FaultyVfs {
 public:
  enum class Op { Read, Write, Sync, Lock };

  FaultyVfs();
  ~FaultyVfs();
  FaultyVfs(const FaultyVfs&) = delete;
  FaultyVfs& operator=(const FaultyVfs&) = delete;

  // From now on, the k-th call of op (1 = the next one) and every later one fails with
  // error, as a disk that stays full would, until disarm(); or only `times` of them, as an
  // error that passes.
  void arm(Op op, int k, int error, int times = INT_MAX);
  void disarm();
  // Whether an armed fault has been hit since arm().
  bool fired() const;

  // Power cuts. From now on every file opened is followed: its contents when first opened
  // (or that it did not exist) and again at each sync count as on the disk. Each write and
  // each sync is a point; at point k (1 = the next), before it runs, the files as they are
  // on the disk are noted. Play goes on afterwards as if nothing happened.
  void cut_power_at(int k);
  // The points passed since cut_power_at.
  int points() const;
  // Whether the cut came.
  bool power_was_cut() const;
  // After every connection is closed: puts the followed files back as they were on the disk
  // at the cut (a file that was not on it is removed; shared memory never survives a cut).
  void restore_disk_at_cut();
};

}  // namespace test
