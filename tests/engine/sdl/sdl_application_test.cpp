/*
 * Checks the desktop side of the application: opening an address and finding the program's own
 * folder. The opener tests put a folder of their own on PATH, so that no real browser starts, and
 * TearDown restores PATH.
 */
#include "engine/sdl/sdl_application.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// PATH set for one test and put back afterwards.
class SdlOpener : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folder.
    dir = fs::temp_directory_path() / ("dm-sdl-open-" + std::to_string(getpid()));
    fs::create_directories(dir / "bin");
    if (const char* p = std::getenv("PATH")) saved_path = p;
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    fs::remove_all(dir);
  }
  fs::path dir;
  std::string saved_path;
};

TEST_F(SdlOpener, HandsTheAddressToTheDesktopOpenerAsOneArgument) {
  // A stand-in opener that writes down its arguments, one a line.
  const fs::path out = dir / "args.txt";
  std::ofstream(dir / "bin/xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > " << out.string()
                                      << ".tmp && mv " << out.string() << ".tmp " << out.string() << "\n";
  fs::permissions(dir / "bin/xdg-open", fs::perms::owner_all);
  setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  // A shell would act on the &, the $( ) and the semicolon. The address must arrive whole, as a
  // single line.
  const std::string url = "https://example.org/more?a=1&b=$(touch x);c";
  ASSERT_TRUE(eng::sdl_open_url(url));
  // The opener runs detached; its file appears whole (written aside, then renamed).
  for (int i = 0; i < 500 && !fs::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), url + "\n");
}

TEST_F(SdlOpener, NoOpenerOnThePathIsAFailure) {
  // The bin folder is still empty in this test.
  setenv("PATH", (dir / "bin").c_str(), 1);
  EXPECT_FALSE(eng::sdl_open_url("https://example.org"));
}

TEST(SdlBasePath, IsTheFolderOfTheRunningProgram) {
  EXPECT_EQ(fs::weakly_canonical(eng::sdl_base_path()), fs::read_symlink("/proc/self/exe").parent_path());
}

}  // namespace
