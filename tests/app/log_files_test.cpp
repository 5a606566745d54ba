/*
 * Opens real log files in temporary and unwritable places and looks at what is left on disk. The
 * first test calls open_run_log five times in a row and lists the directory afterwards; the second
 * wants an empty path and an error that names the directory.
 */
#include "app/log_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;

TEST(AppLogFiles, KeepsTheLastThreeRuns) {
  const fs::path dir = fs::temp_directory_path() / ("dm_logs_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "notes.txt") << "not a run log";
  std::vector<fs::path> made;
  for (int i = 0; i < 5; ++i) {
    std::ofstream out;
    std::string error;
    made.push_back(app::open_run_log(dir / "", out, error));
    ASSERT_FALSE(made.back().empty()) << error;
    out << "run " << i << '\n';
    std::this_thread::sleep_for(std::chrono::milliseconds(3));  // names carry milliseconds
  }
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  // Runs 2, 3 and 4 stay, and notes.txt makes four. After the sort the newest log must come last,
  // so log names have to order by time.
  ASSERT_EQ(left.size(), 4u);
  EXPECT_EQ(left.back(), made[4].filename()) << "the newest run is kept";
  EXPECT_TRUE(fs::exists(dir / "notes.txt")) << "other files are left alone";
  EXPECT_FALSE(fs::exists(made[0]));
  EXPECT_FALSE(fs::exists(made[1]));
  EXPECT_TRUE(fs::exists(made[2]));
  fs::remove_all(dir);
}

TEST(AppLogFiles, UnwritableDirectoryIsReported) {
  std::ofstream out;
  std::string error;
  EXPECT_TRUE(app::open_run_log("/proc/no-such-place", out, error).empty());
  EXPECT_NE(error.find("/proc/no-such-place"), std::string::npos);
}

}  // namespace
