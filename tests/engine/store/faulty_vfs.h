#pragma once
// A SQLite VFS over the system's one that fails the k-th write, sync or lock with the error
// a real disk gives (an I/O error, a full disk), the way SQLite's own fault tests do it.
// While it lives it is the default VFS, so every store opened in the test goes through it.
#include <sqlite3.h>

namespace test {

class FaultyVfs {
 public:
  enum class Op { Write, Sync, Lock };

  FaultyVfs();
  ~FaultyVfs();
  FaultyVfs(const FaultyVfs&) = delete;
  FaultyVfs& operator=(const FaultyVfs&) = delete;

  // From now on, the k-th call of op (1 = the next one) and every later one fails with
  // error, as a disk that stays full would, until disarm().
  void arm(Op op, int k, int error);
  void disarm();
  // Whether an armed fault has been hit since arm().
  bool fired() const;
};

}  // namespace test
