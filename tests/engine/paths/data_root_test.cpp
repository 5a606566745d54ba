/*
 * Checks the order in which the game's data folders are searched and how files are then found
 * along that order. The first test is a pure table: sources go in, a folder list and a chosen flag
 * come out, and no folder has to exist. The fixture tests build a small folder tree on disk,
 * because lookup there depends on which files are present. The last test goes through process-wide
 * state, the executable folder and two environment variables, and puts it back before judging the
 * result.
 */
#include "engine/paths/data_root.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "engine/ui/font.h"

namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

TEST(DataSearchPath, OrderOfTheSources) {
  const fs::path cwd = fs::current_path();
  struct Case {
    const char* name;
    eng::DataRootSources sources;
    Paths expected;
    bool chosen;
  };
  // Each row gives the full expected list, so an extra, missing or misplaced folder fails. In the
  // first row /opt/dm/bin yields its own data folder and two under /opt/dm/share; the install
  // folder equals the first default XDG entry, so it is listed once.
  const Case cases[] = {
      {"defaults",
       {.base_dir = "/opt/dm/bin", .install_dir = "/usr/local/share/drift-missions"},
       {"/opt/dm/bin/data", "/opt/dm/share/games/drift-missions", "/opt/dm/share/drift-missions",
        "/usr/local/share/drift-missions", "/usr/share/drift-missions"},
       false},
      {"installed in the games layout",
       {.base_dir = "/usr/games",
        .install_dir = "/usr/share/games/drift-missions",
        .xdg_data_dirs = "/usr/share"},
       {"/usr/games/data", "/usr/share/games/drift-missions", "/usr/share/drift-missions"},
       false},
      {"option first, before the environment",
       {.option = "/mods", .env = "/env", .base_dir = "/g/bin", .xdg_data_dirs = "/x"},
       {"/mods", "/g/bin/data", "/g/share/games/drift-missions", "/g/share/drift-missions",
        "/x/drift-missions"},
       true},
      {"environment when no option",
       {.env = "/env", .xdg_data_dirs = "/x"},
       {"/env", "/x/drift-missions"},
       true},
      {"empty environment is not given", {.env = "", .xdg_data_dirs = "/x"}, {"/x/drift-missions"}, false},
      {"relative option made absolute",
       {.option = "mods", .xdg_data_dirs = "/x"},
       {cwd / "mods", "/x/drift-missions"},
       true},
      {"relative and empty XDG entries skipped, repeats dropped",
       {.install_dir = "/usr/share/drift-missions", .xdg_data_dirs = "rel::/usr/share/:/usr/share"},
       {"/usr/share/drift-missions"},
       false},
      {"unknown executable folder",
       {.install_dir = "/p/share/drift-missions", .xdg_data_dirs = "/q"},
       {"/p/share/drift-missions", "/q/drift-missions"},
       false},
  };
  for (const auto& c : cases) {
    const eng::DataSearchPath p = eng::data_search_path(c.sources);
    EXPECT_EQ(p.folders, c.expected) << c.name;
    EXPECT_EQ(p.chosen, c.chosen) << c.name;
  }
}

// The three folders differ on purpose: mods has no gameplay.toml, beside has it but no font, and
// installed has both. Each lookup can therefore succeed in only one expected place.
class DataFolders : public testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests running at the same time out of each other's folders.
    root = fs::temp_directory_path() / ("dm-data-root-" + std::to_string(getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    for (const char* d : {"mods", "beside", "installed/fonts"}) fs::create_directories(root / d);
    std::ofstream(root / "beside/gameplay.toml") << "# beside\n";
    std::ofstream(root / "installed/gameplay.toml") << "# installed\n";
    std::ofstream(root / "installed/fonts/UI.ttf") << "font";
    std::ofstream(root / "mods/menu.toml") << "# edited\n";
  }
  void TearDown() override { fs::remove_all(root); }
  eng::DataSearchPath path(bool with_mods) const {
    eng::DataSearchPath p{.folders = {root / "beside", root / "installed"}};
    if (with_mods) {
      // The chosen folder must come first, ahead of the searched ones.
      p.folders.insert(p.folders.begin(), root / "mods");
      p.chosen = true;
    }
    return p;
  }
  fs::path root;
};

TEST_F(DataFolders, DataFilesFromOneFolderOtherFilesAlongThePath) {
  // Searched: the first folder holding gameplay.toml.
  EXPECT_EQ(eng::data_files_dir(path(false)), root / "beside");
  // Chosen: that folder even without gameplay.toml, so its absence is reported there.
  EXPECT_EQ(eng::data_files_dir(path(true)), root / "mods");
  // A chosen folder of edited data files still finds the shipped font further down.
  EXPECT_EQ(eng::find_data_file(path(true), "fonts/UI.ttf"), root / "installed/fonts/UI.ttf");
  EXPECT_EQ(eng::find_data_file(path(true), "menu.toml"), root / "mods/menu.toml");
  EXPECT_EQ(eng::find_data_file(path(false), "fonts/None.ttf"), std::nullopt);
  // No folder holds the data: the first one is named in the error that follows.
  EXPECT_EQ(eng::data_files_dir(eng::DataSearchPath{.folders = {root / "none", root / "mods"}}),
            root / "none");
}

TEST_F(DataFolders, AMissingShippedFontIsAnErrorNamingTheFileAndEveryFolder) {
  // The process's own path with every source pointed at folders without the font.
  eng::set_executable_dir(root / "beside");
  setenv("XDG_DATA_DIRS", (root / "xdg").c_str(), 1);
  setenv(eng::kDataRootEnv, (root / "mods").c_str(), 1);
  // The install folder is fixed at build time, so the variables above cannot redirect it; a font
  // there would prevent the error.
  const bool installed = fs::exists(fs::path(DM_DATA_INSTALL_DIR) / eng::kDefaultFontFile);
  // Stays empty if nothing is thrown, which makes the checks below fail.
  std::string message;
  try {
    eng::shipped_font_path();
  } catch (const eng::FontError& e) {
    message = e.what();
  }
  eng::set_executable_dir(fs::read_symlink("/proc/self/exe").parent_path());
  unsetenv("XDG_DATA_DIRS");
  unsetenv(eng::kDataRootEnv);
  // GTEST_SKIP returns from the test, so it has to follow the restoring calls.
  if (installed) GTEST_SKIP() << "a copy of the game is installed in " << DM_DATA_INSTALL_DIR;
  EXPECT_NE(message.find(std::string("the UI font ") + eng::kDefaultFontFile + " is missing"),
            std::string::npos)
      << message;
  // The executable folder contributes its data subfolder and the XDG entry its drift-missions
  // subfolder, while the environment folder is used as given.
  for (const fs::path& folder : {root / "mods", root / "beside/data", root / "xdg/drift-missions"})
    EXPECT_NE(message.find(folder.string()), std::string::npos) << folder << " in: " << message;
}

}  // namespace
