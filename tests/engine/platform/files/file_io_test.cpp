/*
 * Exercises reading small files under a byte cap, replacing files atomically, removing leftover
 * temporary files and escaping control characters. The file tests share a fixture, which gtest
 * constructs anew for each test, so each works in its own ScratchDir. Contents are set up and
 * checked mostly through write_all and read_all, which use plain streams and so do not depend on
 * the functions under test.
 */
#include "engine/platform/files/file_io.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/engine/store/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// The stream is a temporary, so the file is flushed and closed by the end of the statement, before
// the caller goes on to use it. Existing content is truncated.
void write_all(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FileIo : public ::testing::Test {
 protected:
  test::ScratchDir dir;
};

TEST_F(FileIo, ReadsRegularFilesAndRefusesEverythingElseQuickly) {
  write_all(dir.path() / "small.txt", "hello\n");
  write_all(dir.path() / "big.txt", std::string(2000, 'x'));
  fs::create_directory(dir.path() / "folder");
  // Nothing writes to this FIFO, so an ordinary blocking open for reading would wait without end.
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir.path() / "small.txt", dir.path() / "link");
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
  struct Case {
    fs::path file;
    std::size_t cap;
    eng::FileReadStatus status;
    std::string said;  // in the message after "FILE: "
  };
  // The cap is inclusive: small.txt holds 6 bytes, so a cap of 6 reads it and a cap of 5 refuses
  // it. A path that goes through a regular file, such as small.txt/under, counts as Missing just
  // like an absent name.
  const Case cases[] = {
      {dir.path() / "small.txt", 100, eng::FileReadStatus::Ok, ""},
      {dir.path() / "link", 100, eng::FileReadStatus::Ok, ""},  // a link to a regular file reads
      {dir.path() / "small.txt", 6, eng::FileReadStatus::Ok, ""},
      {dir.path() / "small.txt", 5, eng::FileReadStatus::Refused,
       "larger than the 5 bytes a test file may hold"},
      {dir.path() / "big.txt", 1 * eng::kKiB, eng::FileReadStatus::Refused, "larger than the 1 KiB"},
      {dir.path() / "missing", 100, eng::FileReadStatus::Missing, "No such file"},
      {dir.path() / "dangling", 100, eng::FileReadStatus::Missing, "No such file"},
      {dir.path() / "small.txt" / "under", 100, eng::FileReadStatus::Missing, ""},
      {dir.path() / "folder", 100, eng::FileReadStatus::Refused, "a directory, not a regular file"},
      {dir.path() / "fifo", 100, eng::FileReadStatus::Refused, "a FIFO, not a regular file"},
      {"/dev/zero", 1 * eng::kMiB, eng::FileReadStatus::Refused, "a device, not a regular file"},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const eng::FileRead r = eng::read_small_file(c.file, c.cap, "test file");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.file;
    EXPECT_EQ(r.status, c.status) << c.file << ": " << r.error;
    if (c.status == eng::FileReadStatus::Ok) {
      // Each Ok row reaches small.txt, directly or through the link, so one expected text serves
      // them all.
      EXPECT_EQ(r.bytes, "hello\n");
      continue;
    }
    EXPECT_TRUE(r.bytes.empty());
    EXPECT_TRUE(r.error.starts_with(c.file.string() + ": ")) << r.error;
    // An empty said is found at position 0, so such a row checks only the status and the path
    // prefix.
    EXPECT_NE(r.error.find(c.said), std::string::npos) << r.error;
  }
}

TEST_F(FileIo, AFileWhoseSizeSaysNothingIsStillCapped) {
  // Proc files report a size of 0 and are read to their end.
  const eng::FileRead self = eng::read_small_file("/proc/self/status", 1 * eng::kMiB, "status");
  ASSERT_TRUE(self.ok()) << self.error;
  EXPECT_NE(self.bytes.find("Name:"), std::string::npos);
  // The reported size of 0 is below the cap, so the refusal has to come from counting the bytes
  // actually read.
  const eng::FileRead capped = eng::read_small_file("/proc/self/status", 16, "status");
  EXPECT_EQ(capped.status, eng::FileReadStatus::Refused);
}

TEST_F(FileIo, AWriteNeverFollowsOrReusesAPlantedTemporaryName) {
  const fs::path target = dir.path() / "settings.toml";
  const fs::path victim = dir.path() / "victim";
  write_all(victim, "precious");
  // The names earlier versions used, and a planted link at each.
  fs::create_symlink(victim, target.string() + ".tmp");
  std::string error;
  // Writing through the planted link would replace "precious" in the victim, which the next check
  // would show.
  ASSERT_TRUE(eng::write_file_atomically(target, "new\n", error, 0600)) << error;
  EXPECT_EQ(read_all(victim), "precious");
  EXPECT_EQ(read_all(target), "new\n");
  // read_all and stat both follow links, so only this check shows that the target is itself a
  // regular entry and not a link to one.
  EXPECT_FALSE(fs::is_symlink(target));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Only the planted link is left beside it: the temporary went with the rename.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  // The three are victim, settings.toml and the planted settings.toml.tmp. A fourth would be a
  // leftover temporary.
  EXPECT_EQ(entries, 3);
}

TEST_F(FileIo, TwoWritersOnOneFileAlwaysLeaveItWhole) {
  const fs::path target = dir.path() / "settings.toml";
  // The texts differ in both length and letter, so a truncated file or a mixture of the two equals
  // neither.
  const std::string a(20000, 'a'), b(30000, 'b');
  std::atomic<int> failures{0};
  std::atomic<bool> done{false};
  // Both threads share target and failures by reference, which holds because they are joined
  // before the test returns. Each call has its own error string, so the writers do not race on it.
  auto writer = [&](const std::string& text) {
    std::string error;
    for (int i = 0; i < 150; ++i)
      if (!eng::write_file_atomically(target, text, error)) ++failures;
  };
  std::thread reader([&] {
    while (!done) {
      const eng::FileRead r = eng::read_small_file(target, 1 * eng::kMiB, "settings file");
      // Only successful reads are compared, since the target does not exist until the first write
      // completes and a Missing result then is no failure.
      if (r.status == eng::FileReadStatus::Ok && r.bytes != a && r.bytes != b) ++failures;
    }
  });
  std::thread first(writer, a), second(writer, b);
  first.join();
  second.join();
  // The reader loops until this flag is set, so it must come before reader.join(), which would
  // otherwise not return. Setting it after both writer joins keeps the reader checking throughout
  // the writes.
  done = true;
  reader.join();
  EXPECT_EQ(failures, 0);
  const std::string last = read_all(target);
  EXPECT_TRUE(last == a || last == b);
}

TEST_F(FileIo, StaleTemporaryFilesGoAndFreshOnesStay) {
  write_all(dir.path() / "run.dmr.tmp", "old style");
  write_all(dir.path() / "best.dmr.aB3xYz.tmp", "killed");
  write_all(dir.path() / "fresh.ghost.Qw12er.tmp", "a writer at work");
  write_all(dir.path() / "run.dmr", "kept");
  // Two hours is well past the one-minute limit used below. run.dmr is aged as well, so it
  // survives because of its name and not its age, while fresh.ghost.Qw12er.tmp keeps its new
  // timestamp and survives because of that.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
  fs::last_write_time(dir.path() / "run.dmr.tmp", old);
  fs::last_write_time(dir.path() / "best.dmr.aB3xYz.tmp", old);
  fs::last_write_time(dir.path() / "run.dmr", old);
  EXPECT_EQ(eng::remove_stale_temp_files(dir.path(), std::chrono::minutes(1)), 2);
  EXPECT_FALSE(fs::exists(dir.path() / "run.dmr.tmp"));
  EXPECT_FALSE(fs::exists(dir.path() / "best.dmr.aB3xYz.tmp"));
  EXPECT_TRUE(fs::exists(dir.path() / "fresh.ghost.Qw12er.tmp"));
  EXPECT_TRUE(fs::exists(dir.path() / "run.dmr"));
  // A directory that does not exist counts as nothing removed.
  EXPECT_EQ(eng::remove_stale_temp_files(dir.path() / "missing", std::chrono::minutes(1)), 0);
  // In a folder shared with others, only the named file's own.
  write_all(dir.path() / "settings.toml.Zx81ab.tmp", "killed");
  write_all(dir.path() / "other.toml.Zx81ab.tmp", "someone else's");
  write_all(dir.path() / "settings.toml2.Zx81ab.tmp", "someone else's");
  // All three are made equally old, so only the name can decide. settings.toml2 begins with
  // "settings.toml" too, so a bare prefix match would wrongly take its temporary and return 2.
  for (const char* n : {"settings.toml.Zx81ab.tmp", "other.toml.Zx81ab.tmp", "settings.toml2.Zx81ab.tmp"})
    fs::last_write_time(dir.path() / n, old);
  EXPECT_EQ(eng::remove_stale_temp_files(dir.path(), std::chrono::minutes(1), "settings.toml"), 1);
  EXPECT_TRUE(fs::exists(dir.path() / "other.toml.Zx81ab.tmp"));
  EXPECT_TRUE(fs::exists(dir.path() / "settings.toml2.Zx81ab.tmp"));
}

TEST(EscapeControls, TerminalControlsBecomeVisibleTextAndTheRestStays) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"gameplay.toml", "gameplay.toml"},
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
      {"\x1b[2J", "\\x1b[2J"},
      {"a\nb\tc\r", "a\\nb\\tc\\r"},
      {"\x7f", "\\x7f"},
      {"\xc2\x9b"
       "31m",
       "\\u009b31m"},                                            // CSI as a C1 control in UTF-8
      {"caf\xc3\xa9 \xe2\x86\x92", "caf\xc3\xa9 \xe2\x86\x92"},  // other UTF-8 stays
  };
  for (const auto& c : cases) EXPECT_EQ(eng::escape_controls(c.in), c.out);
}

}  // namespace
