#include "engine/platform/files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace eng {
namespace {

// An I/O error of a disk or a network folder can pass: each read is tried this often, a
// little apart, before the file counts as unreadable.
constexpr int kReadAttempts = 3;
constexpr auto kRetryPause = std::chrono::milliseconds(20);

bool transient(int err) { return err == EIO || err == EAGAIN || err == EINTR || err == ETIMEDOUT; }

std::string kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

std::string size_text(std::size_t bytes) {
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

FileRead failure(FileReadStatus status, const std::filesystem::path& file, const std::string& fault) {
  return {status, {}, file.string() + ": " + fault};
}

// Reads to the end, at most max_bytes + 1 so that a file past the cap shows. Proc files
// and files that grow say nothing true in st_size, so the end is where read says it is.
bool read_all(int fd, std::size_t max_bytes, std::string& out, int& err) {
  std::size_t done = 0;
  int failures = 0;
  while (done <= max_bytes) {
    if (out.size() < done + 64 * kKiB) out.resize(std::min(done + 64 * kKiB, max_bytes + 1));
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0) {
      err = errno;
      if (err == EINTR) continue;
      if (transient(err) && ++failures < kReadAttempts) {
        std::this_thread::sleep_for(kRetryPause);
        continue;
      }
      return false;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return true;
}

}  // namespace

FileRead read_small_file(const std::filesystem::path& file, std::size_t max_bytes, std::string_view what) {
  int fd = -1;
  for (int attempt = 1;; ++attempt) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the fstat below turns it away.
    fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) break;
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return failure(FileReadStatus::Missing, file, std::strerror(err));
    if (err == EINTR || (transient(err) && attempt < kReadAttempts)) {
      std::this_thread::sleep_for(kRetryPause);
      continue;
    }
    return failure(FileReadStatus::Failed, file, std::strerror(err));
  }
  const Fd owned(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failure(FileReadStatus::Failed, file, std::strerror(errno));
  if (!S_ISREG(st.st_mode))
    return failure(FileReadStatus::Refused, file, kind_of(st.st_mode) + ", not a regular file");
  const std::string too_big =
      "larger than the " + size_text(max_bytes) + " a " + std::string(what) + " may hold";
  if (st.st_size > 0 && static_cast<std::uintmax_t>(st.st_size) > max_bytes)
    return failure(FileReadStatus::Refused, file, too_big);
  // Reads of a regular file never wait; clearing the flag keeps odd file systems honest.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FileRead out;
  int err = 0;
  if (!read_all(fd, max_bytes, out.bytes, err))
    return failure(FileReadStatus::Failed, file, std::strerror(err));
  if (out.bytes.size() > max_bytes) return failure(FileReadStatus::Refused, file, too_big);
  out.status = FileReadStatus::Ok;
  return out;
}

namespace {

bool write_all(int fd, std::string_view text, int& err) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The rename is only as durable as the folder's entry for it.
void sync_folder(const std::filesystem::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempRandom = 6;  // the XXXXXX of mkstemps

}  // namespace

bool write_file_atomically(const std::filesystem::path& path, std::string_view text, std::string& error,
                           unsigned mode) {
  std::error_code ec;
  const std::filesystem::path dir = path.parent_path();
  if (!dir.empty()) {
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      error = "cannot create " + dir.string() + ": " + ec.message();
      return false;
    }
  }
  // mkostemps opens with O_CREAT | O_EXCL, which neither follows a link at the name nor
  // takes a file someone else made; each writer draws its own name.
  std::string tmp = path.string() + "." + std::string(kTempRandom, 'X') + std::string(kTempSuffix);
  const int fd = ::mkostemps(tmp.data(), static_cast<int>(kTempSuffix.size()), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot write a temporary file beside " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  int err = 0;
  bool ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 || (err = errno, false);
  ok = ok && write_all(fd, text, err);
  // On disk before the rename, or a power cut could leave an empty file under the real name.
  ok = ok && (::fsync(fd) == 0 || (err = errno, false));
  if (::close(fd) != 0 && ok) {
    err = errno;
    ok = false;
  }
  if (!ok) {
    error = "cannot write " + tmp + ": " + std::strerror(err);
    ::unlink(tmp.c_str());
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    error = "cannot replace " + path.string() + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  sync_folder(dir);
  return true;
}

bool is_temp_file_name(std::string_view name) {
  return name.size() > kTempSuffix.size() && name.ends_with(kTempSuffix);
}

int remove_stale_temp_files(const std::filesystem::path& dir, std::chrono::seconds min_age,
                            std::string_view target_name) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return 0;
  const auto now = std::filesystem::file_time_type::clock::now();
  int removed = 0;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    if (!is_temp_file_name(name)) continue;
    if (!target_name.empty() && !(name.starts_with(target_name) && name.size() > target_name.size() &&
                                  name[target_name.size()] == '.'))
      continue;
    if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
    const auto changed = entry.last_write_time(ec);
    if (ec || now - changed < min_age) continue;
    if (std::filesystem::remove(entry.path(), ec)) ++removed;
  }
  return removed;
}

}  // namespace eng
