// The installed game: binary, launcher entry and icon land under the prefix in the usual
// places, and the launcher entry is one a desktop accepts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = DM_SOURCE_DIR;

std::map<std::string, std::string> read_entry(const fs::path& file, std::string& first_group) {
  std::ifstream in(file);
  std::map<std::string, std::string> keys;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      if (first_group.empty()) first_group = line;
      continue;
    }
    const auto eq = line.find('=');
    if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

TEST(AppPackaging, DesktopEntryIsComplete) {
  std::string group;
  const auto keys = read_entry(kSource / "assets/drift-missions.desktop", group);
  EXPECT_EQ(group, "[Desktop Entry]");
  EXPECT_EQ(keys.at("Type"), "Application");
  EXPECT_EQ(keys.at("Exec"), "drift-missions");
  EXPECT_EQ(keys.at("Icon"), "drift-missions");
  EXPECT_EQ(keys.at("Categories").back(), ';');
  EXPECT_NE(keys.at("Categories").find("Game;"), std::string::npos);
  EXPECT_TRUE(fs::exists(kSource / "assets/icons/drift-missions.svg"));
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
    const std::string cmd = "desktop-file-validate " + (kSource / "assets/drift-missions.desktop").string();
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
}

TEST(AppPackaging, InstallUsesRelativeDestinations) {
  const fs::path build = fs::path(DM_BINARY).parent_path();
  const fs::path prefix = fs::temp_directory_path() / ("dm_install_" + std::to_string(getpid()));
  fs::remove_all(prefix);
  const std::string cmd = "cmake --install " + build.string() + " --prefix " + prefix.string() + " >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  EXPECT_TRUE(fs::exists(prefix / "bin/drift-missions"));
  EXPECT_TRUE(fs::exists(prefix / "share/applications/drift-missions.desktop"));
  EXPECT_TRUE(fs::exists(prefix / "share/icons/hicolor/scalable/apps/drift-missions.svg"));
  EXPECT_TRUE(fs::exists(prefix / "share/drift-missions/vehicles.toml"));
  fs::remove_all(prefix);
}

}  // namespace
