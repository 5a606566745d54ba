// The installed game: binary, launcher entry and icon land under the prefix in the usual
// places, and the launcher entry is one a desktop accepts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/options.h"

namespace {

namespace fs = std::filesystem;

// Fixed when the tests are built, so they need the source tree to be still where it was then.
const fs::path kSource = DM_SOURCE_DIR;

// Puts the keys of all groups into one map, where a key met again replaces the earlier value.
// first_group is written only while it is empty, so the caller has to pass an empty string. A file
// that cannot be opened gives an empty map, and the callers' at() then throws.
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
    // Splits at the first equals sign, so a value may hold more of them: A=b=c gives the key A
    // with b=c. Lines without one are passed over.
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
  // Categories is a list in which a semicolon ends every item, the last one too.
  EXPECT_EQ(keys.at("Categories").back(), ';');
  EXPECT_NE(keys.at("Categories").find("Game;"), std::string::npos);
  EXPECT_TRUE(fs::exists(kSource / "assets/icons/drift-missions.svg"));
  // The validator is an optional tool: without it the checks above still count and this part is
  // left out.
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
    const std::string cmd = "desktop-file-validate " + (kSource / "assets/drift-missions.desktop").string();
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
}

TEST(AppPackaging, InstallUsesRelativeDestinations) {
  const fs::path build = fs::path(DM_BINARY).parent_path();
  const fs::path prefix = fs::temp_directory_path() / ("dm_install_" + std::to_string(getpid()));
  fs::remove_all(prefix);
  const std::string cmd =
      "cmake --install " + build.string() + " --prefix " + prefix.string() + " >/dev/null";
  // CMake puts the prefix only before relative destinations. A rule with an absolute one would
  // install outside this folder, and the files looked for below would be missing.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  EXPECT_TRUE(fs::exists(prefix / "bin/drift-missions"));
  EXPECT_TRUE(fs::exists(prefix / "share/applications/drift-missions.desktop"));
  EXPECT_TRUE(fs::exists(prefix / "share/icons/hicolor/scalable/apps/drift-missions.svg"));
  EXPECT_TRUE(fs::exists(prefix / "share/drift-missions/vehicles.toml"));
  fs::remove_all(prefix);
}

}  // namespace

namespace {

// Runs a shell command line; returns its exit status, with stdout and stderr in out.
int shell(const std::string& cmd, std::string& out) {
  // The added 2>&1 belongs to the last command of the line only: after cd and && it is cpack whose
  // errors are caught, not those of cd. The result is -1 if no pipe could be opened or the shell
  // was ended by a signal.
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  out.clear();
  if (!p) return -1;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int st = pclose(p);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Gives each test a folder that takes the installed tree, the package and what the game writes
// while it runs, so one removal clears it all.
class InstalledGame : public testing::Test {
 protected:
  void SetUp() override {
    tmp = fs::temp_directory_path() / ("dm-installed-" + std::to_string(getpid()) + "-" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(tmp);
    fs::create_directories(tmp);
  }
  void TearDown() override { fs::remove_all(tmp); }

  // Runs an installed binary headless, with nothing of the build tree in reach: when this
  // process may make a mount namespace (root), the build's and the source's data folders
  // are covered by empty ones for that run only; other tests running at the same time
  // still see them.
  int run_installed(const fs::path& binary, std::string& out) const {
    const fs::path build = fs::path(DM_BINARY).parent_path();
    // DM_DATA_DIR is unset and XDG_DATA_DIRS names a folder that does not exist, so neither
    // variable can lead the game to its data. The line begins with the program env, not with a
    // bare assignment, because exec is put before it further down and takes a program.
    std::string game = "env -u DM_DATA_DIR XDG_DATA_DIRS=" + (tmp / "no-xdg").string() +
                       " XDG_STATE_HOME=" + (tmp / "state").string() + " " + binary.string() +
                       " --headless --autopilot --seconds 3 --log-level debug --data-dir " +
                       (tmp / "progress").string();
    std::string ignored;
    // A trial run tells whether a mount namespace is allowed here. If not, the game runs with the
    // build tree in view: it can still pass, but then proves less.
    if (shell("unshare -m true", ignored) == 0) {
      std::string hide;
      for (const fs::path& d : {build / "data", kSource / "data", kSource / "assets"})
        hide += "mount -t tmpfs none " + d.string() + " && ";
      // The mounts are joined with &&, so one that fails stops the line before the game starts and
      // the caller sees a status other than 0. exec lets the game take the shell's place, so the
      // status returned is its own.
      game = "unshare -m sh -c '" + hide + "exec " + game + "'";
    }
    return shell(game, out);
  }

  fs::path tmp;
};

TEST_F(InstalledGame, AMovedInstallRunsWithoutTheBuildTreeAndAMissingFontStopsIt) {
  const fs::path build = fs::path(DM_BINARY).parent_path();
  std::string out;
  ASSERT_EQ(shell("cmake --install " + build.string() + " --prefix " + (tmp / "staged").string(), out), 0)
      << out;
  // Moved after installing: only the program's own folder can lead to its data now.
  const fs::path prefix = tmp / "moved";
  // Both names lie in the same folder, so the rename stays on one file system and moves the whole
  // tree in one step.
  fs::rename(tmp / "staged", prefix);
  const fs::path share = prefix / "share/drift-missions";
  for (const fs::path& f :
       {share / "fonts/DejaVuSans.ttf", share / "fonts/LICENSE", share / "sprites/lock.png",
        prefix / "share/man/man6/drift-missions.6.gz", prefix / "share/doc/drift-missions/LICENSE",
        prefix / "share/doc/drift-missions/THIRD-PARTY-NOTICES.md",
        prefix / "share/doc/drift-missions/copyright",
        prefix / "share/metainfo/org.driftmissions.DriftMissions.metainfo.xml",
        prefix / "share/icons/hicolor/48x48/apps/drift-missions.png",
        prefix / "share/icons/hicolor/256x256/apps/drift-missions.png"})
    EXPECT_TRUE(fs::exists(f)) << f;

  ASSERT_EQ(run_installed(prefix / "bin/drift-missions", out), 0) << out;
  EXPECT_NE(
      out.find("Data files from " + share.string() + ", font " + (share / "fonts/DejaVuSans.ttf").string()),
      std::string::npos)
      << out;

  // With an installed copy's font in reach, taking this one away need not stop the game. The skip
  // returns at once; the checks before it have already been made.
  if (fs::exists(fs::path(DM_DATA_INSTALL_DIR) / "fonts/DejaVuSans.ttf"))
    GTEST_SKIP() << "a copy of the game is installed in " << DM_DATA_INSTALL_DIR;
  // Only the fonts go; the data files stay, so the status 2 expected next comes from the font
  // alone.
  fs::remove_all(share / "fonts");
  EXPECT_EQ(run_installed(prefix / "bin/drift-missions", out), 2) << out;
  EXPECT_NE(out.find("drift-missions: the UI font fonts/DejaVuSans.ttf is missing"), std::string::npos)
      << out;
  EXPECT_NE(out.find(share.string()), std::string::npos) << "names where it looked: " << out;
}

TEST_F(InstalledGame, TheDebianPackageInstallsAndRuns) {
  const fs::path build = fs::path(DM_BINARY).parent_path();
  std::string out;
  // cpack works on the finished build and puts the package, with its working files, under the
  // test's folder rather than into the build tree.
  ASSERT_EQ(shell("cd " + tmp.string() + " && cpack -G DEB --config " +
                      (build / "CPackConfig.cmake").string() + " -B " + tmp.string(),
                  out),
            0)
      << out;
  fs::path deb;
  for (const auto& e : fs::directory_iterator(tmp))
    if (e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty()) << out;
  // dpkg-deb prints a field's name before its value only when more than one is asked for; the
  // searches below rely on those names.
  ASSERT_EQ(shell("dpkg-deb -f " + deb.string() + " Package Section Depends", out), 0) << out;
  EXPECT_NE(out.find("Package: drift-missions"), std::string::npos) << out;
  EXPECT_NE(out.find("Section: games"), std::string::npos) << out;
  // Worked out from the libraries the program links.
  EXPECT_NE(out.find("libsdl2"), std::string::npos) << out;
  EXPECT_NE(out.find("libfontconfig"), std::string::npos) << out;

  const fs::path root = tmp / "root";
  // Unpacking with -x needs no root and registers nothing with the package system. The game then
  // runs from root/usr, so it has to find its data from where its binary lies.
  ASSERT_EQ(shell("dpkg-deb -x " + deb.string() + " " + root.string(), out), 0) << out;
  for (const char* f : {"usr/bin/drift-missions", "usr/share/applications/drift-missions.desktop",
                        "usr/share/doc/drift-missions/copyright", "usr/share/man/man6/drift-missions.6.gz"})
    EXPECT_TRUE(fs::exists(root / f)) << f;
  ASSERT_EQ(run_installed(root / "usr/bin/drift-missions", out), 0) << out;
  EXPECT_NE(out.find("Data files from " + (root / "usr/share/drift-missions").string()), std::string::npos)
      << out;
}

TEST(AppPackaging, MetainfoAndDesktopEntryAgreeAndValidate) {
  const fs::path metainfo = kSource / "packaging/org.driftmissions.DriftMissions.metainfo.xml";
  std::ifstream in(metainfo);
  std::stringstream text;
  text << in.rdbuf();
  // The id is the file name of the installed launcher entry; renaming that entry means changing it
  // here and in the metainfo.
  EXPECT_NE(text.str().find("<launchable type=\"desktop-id\">drift-missions.desktop</launchable>"),
            std::string::npos);
  EXPECT_NE(text.str().find("<binary>drift-missions</binary>"), std::string::npos);
  std::string out;
  if (shell("command -v appstreamcli", out) == 0) {
    EXPECT_EQ(shell("appstreamcli validate --no-net " + metainfo.string(), out), 0) << out;
  }
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const std::string dir = std::to_string(size) + "x" + std::to_string(size);
    const fs::path png = kSource / "assets/icons/hicolor" / dir / "apps/drift-missions.png";
    ASSERT_TRUE(fs::exists(png)) << png;
    // The PNG header's width and height (big-endian, bytes 16..23) match the folder.
    std::ifstream f(png, std::ios::binary);
    // Zeroed, so a file shorter than 24 bytes gives a size of 0 and fails. The bytes must be
    // unsigned: 128 is stored as 0x80, which a signed char would turn into -128.
    unsigned char head[24] = {};
    f.read(reinterpret_cast<char*>(head), sizeof head);
    // A width of 256 is stored as 0, 0, 1, 0, and 1 << 8 gives 256 again.
    const int w = (head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19];
    const int h = (head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23];
    EXPECT_EQ(w, size) << png;
    EXPECT_EQ(h, size) << png;
  }
}

TEST(AppPackaging, ManPageDescribesEveryOptionOfHelp) {
  const std::string page = app::man_page();
  const app::Parsed help = app::parse_options({"--help"});
  std::istringstream lines(help.message);
  std::string line;
  int options = 0;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    // Reading a word skips the indentation, so only lines that begin with an option count; wrapped
    // text and headings are passed over, and an empty line leaves first empty.
    if (!first.starts_with("--") && !first.starts_with("-h")) continue;
    ++options;
    // "-h," becomes -h. Without a comma find gives npos and the whole word is kept.
    const std::string name = first.substr(0, first.find(','));
    std::string roff;
    // roff wants a hyphen that is to be typed written as \-, so --seed is looked for as \-\-seed.
    for (char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(page.find(".B " + roff), std::string::npos) << name;
  }
  // Should the layout of the help change so that the loop finds no options, it would pass without
  // checking anything; this count makes that fail.
  EXPECT_GT(options, 20) << help.message;
  for (const char* wanted :
       {".B \\-\\-data\\-root \\fITEXT\\fR", ".B \\-\\-log\\-level \\fITEXT\\fR", ".TH DRIFT\\-MISSIONS 6"})
    EXPECT_NE(page.find(wanted), std::string::npos) << wanted;
  // The page the build wrote and installs is this one.
  std::ifstream built(fs::path(DM_BINARY).parent_path() / "drift-missions.6");
  std::stringstream text;
  text << built.rdbuf();
  // Compared as a whole, so a page left over from an earlier build fails once the options change.
  EXPECT_EQ(text.str(), page);
  std::string out;
  if (shell("command -v groff", out) == 0) {
    // -ww turns on all of groff's warnings and -z drops the formatted page, so whatever lands in
    // out is a complaint.
    EXPECT_EQ(
        shell("groff -man -Tutf8 -ww -z " + (fs::path(DM_BINARY).parent_path() / "drift-missions.6").string(),
              out),
        0);
    EXPECT_EQ(out, "") << "groff warnings";
  }
}

}  // namespace
