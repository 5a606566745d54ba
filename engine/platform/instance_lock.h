#pragma once
// One running copy of the game per data directory. Two copies writing the same progress
// would each keep their own in-memory picture and overwrite the other's writes, so the
// second one is refused. The lock is an advisory flock on a small file of its own: the
// kernel drops it when the process ends in any way (SIGKILL and crashes included), so a
// stale lock can never keep the game from starting.
#include <filesystem>
#include <string>

namespace eng {

class InstanceLock {
 public:
  enum class Status {
    Acquired,  // this process holds the lock until release() or destruction
    Busy,      // another process (or another InstanceLock in this one) holds it
    Failed,    // the lock file could not be created or opened: see error
  };

  InstanceLock() = default;
  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock() { release(); }

  // Tries once, never waits. On Busy, error names the holder's process id when the file
  // tells it. The file is created when missing and left in place afterwards: removing it
  // on exit would let a third copy lock a fresh file while a second still holds the old.
  // A symbolic link or anything but a regular file under the name fails; the pid is
  // written only into a file that holds nothing else, so no other file is ever emptied.
  static InstanceLock try_acquire(const std::filesystem::path& lock_file);

  // The outcome of try_acquire; held() turns false after release().
  Status status() const { return status_; }
  bool held() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }
  const std::filesystem::path& file() const { return file_; }

  void release();

 private:
  int fd_ = -1;
  Status status_ = Status::Failed;
  std::string error_ = "not acquired";
  std::filesystem::path file_;
};

}  // namespace eng
