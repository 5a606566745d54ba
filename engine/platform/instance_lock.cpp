#include "engine/platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

namespace eng {

namespace {

// The holder writes its pid into the file so that a refused copy can name it; the lock
// itself never depends on this text.
std::string read_holder_pid(int fd) {
  char buf[32];
  const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return {};
  long pid = 0;
  const auto ec = std::from_chars(buf, buf + n, pid).ec;
  if (ec != std::errc{} || pid <= 0) return {};
  return std::to_string(pid);
}

// Ours: empty, or no more than a pid line. Anything else under the name (a file the player
// keeps there, a hard link to someone else's file) keeps its bytes; the lock works on it
// just the same, the refused copy only cannot name the holder.
bool holds_only_a_pid(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_nlink > 1) return false;
  if (st.st_size == 0) return true;
  char buf[32];
  if (st.st_size >= static_cast<off_t>(sizeof buf)) return false;
  const ssize_t n = pread(fd, buf, sizeof buf, 0);
  if (n != st.st_size) return false;
  long pid = 0;
  const auto [end, ec] = std::from_chars(buf, buf + n, pid);
  return ec == std::errc{} && pid > 0 && (end == buf + n || (*end == '\n' && end + 1 == buf + n));
}

void write_own_pid(int fd) {
  if (!holds_only_a_pid(fd)) return;
  const std::string text = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, text.data(), text.size(), 0);
}

}  // namespace

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      status_(std::exchange(other.status_, Status::Failed)),
      error_(std::exchange(other.error_, "moved from")),
      file_(std::move(other.file_)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    status_ = std::exchange(other.status_, Status::Failed);
    error_ = std::exchange(other.error_, "moved from");
    file_ = std::move(other.file_);
  }
  return *this;
}

InstanceLock InstanceLock::try_acquire(const std::filesystem::path& lock_file) {
  InstanceLock lock;
  lock.file_ = lock_file;
  // O_CLOEXEC: a flock belongs to the open file, so a child started through exec (the
  // desktop's address opener, say) would otherwise keep the game "running" after it quits.
  // O_NOFOLLOW: a link planted under the name must not lead the pid into another file.
  // O_NONBLOCK: opening a FIFO put there must not wait; it is refused below.
  const int fd =
      open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) {
    const int err = errno;
    lock.error_ = err == ELOOP ? lock_file.string() + " is a symbolic link, not a lock file"
                               : "cannot open " + lock_file.string() + ": " + std::strerror(err);
    return lock;
  }
  if (struct stat st{}; fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    lock.error_ = lock_file.string() + " is not a regular file";
    close(fd);
    return lock;
  }
  int rc;
  do rc = flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    if (err == EWOULDBLOCK) {
      lock.status_ = Status::Busy;
      const std::string pid = read_holder_pid(fd);
      lock.error_ = pid.empty() ? "held by another process" : "held by process " + pid;
    } else {
      lock.error_ = "cannot lock " + lock_file.string() + ": " + std::strerror(err);
    }
    close(fd);
    return lock;
  }
  write_own_pid(fd);
  lock.fd_ = fd;
  lock.status_ = Status::Acquired;
  lock.error_.clear();
  return lock;
}

void InstanceLock::release() {
  // Closing the last descriptor of the open file drops the flock.
  if (fd_ >= 0) close(std::exchange(fd_, -1));
}

}  // namespace eng
