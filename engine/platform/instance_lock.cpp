#include "engine/platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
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

void write_own_pid(int fd) {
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
  const int fd = open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    lock.error_ = "cannot open " + lock_file.string() + ": " + std::strerror(errno);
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
