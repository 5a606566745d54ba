/*
 * Opens a log file named by start time and process, then deletes the oldest run logs beyond the
 * number to keep.
 */
#include "app/log_files.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace app {
namespace {
constexpr const char* kPrefix = "run-";
constexpr const char* kSuffix = ".log";

// Both ends of the name must match, so other files in the directory are neither counted nor
// removed.
bool is_run_log(const std::filesystem::path& p) {
  const std::string name = p.filename().string();
  return name.starts_with(kPrefix) && name.ends_with(kSuffix);
}
}  // namespace

std::filesystem::path open_run_log(const std::filesystem::path& dir, std::ofstream& out, std::string& error,
                                   int keep) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The error code is not examined: if the directory cannot be made, opening the file fails below
  // and reports it.
  fs::create_directories(dir, ec);
  // UTC with milliseconds and the process id: names sort by start time and two runs in the
  // same second do not share a file.
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d.%03d-%d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms),
                static_cast<int>(getpid()));
  const fs::path path = dir / (std::string(kPrefix) + stamp + kSuffix);
  out.open(path, std::ios::app);
  if (!out) {
    error = "cannot write the log file " + path.string();
    return {};
  }
  std::vector<fs::path> logs;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file(ec) && is_run_log(entry.path())) logs.push_back(entry.path());
  // The date fields are zero-padded, so sorting by name puts the oldest first.
  std::sort(logs.begin(), logs.end());
  // The new file is already in the list. With keep 3 and five logs, excess is 2 and the two oldest
  // go; with two logs it is -1 and the loop does not run.
  const auto excess = static_cast<long>(logs.size()) - keep;
  for (long i = 0; i < excess; ++i) fs::remove(logs[static_cast<std::size_t>(i)], ec);
  return path;
}

}  // namespace app
