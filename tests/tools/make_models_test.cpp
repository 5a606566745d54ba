// The committed models are what the generator makes: a change to tools/models without
// `make models` (or a hand-edited file) shows here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

std::string bytes(const fs::path& p) {
  // Binary mode keeps line endings as they are, so the comparison really is byte for byte.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(MakeModels, RegeneratesTheCommittedFilesByteForByte) {
  const fs::path src = fs::path(DM_SOURCE_DIR);
  // The process id keeps test runs that overlap out of each other's folder.
  const fs::path out = fs::temp_directory_path() / ("dm-make-models-" + std::to_string(::getpid()));
  // Clears what an earlier process with the same id may have left, which would upset the count
  // below.
  fs::remove_all(out);
  const std::string cmd =
      "python3 " + (src / "tools/models/make_models.py").string() + " --out " + out.string() + " >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  int compared = 0;
  for (const auto& e : fs::directory_iterator(src / "assets/models")) {
    const fs::path made = out / e.path().filename();
    ASSERT_TRUE(fs::exists(made)) << e.path().filename() << " is committed but not generated";
    // Compared inside EXPECT_TRUE so that a failure prints the file name and not the contents of
    // both files.
    EXPECT_TRUE(bytes(made) == bytes(e.path()))
        << e.path().filename() << " differs from the generator's output";
    ++compared;
  }
  int made = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(out)) ++made;
  // Each committed file was found in the output, so equal counts mean that both folders hold the
  // same names.
  EXPECT_EQ(made, compared) << "the generator makes files that are not committed";
  fs::remove_all(out);
}

}  // namespace
