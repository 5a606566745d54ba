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

const fs::path kSource = DM_SOURCE_DIR;

// Puts the keys of all groups into one map, so a key repeated in a later group replaces the
// earlier value. first_group must come in empty, since it is set only then. A file that cannot be
// opened gives an empty map.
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
    // Splits at the first equals sign, so a value may hold more of them: Exec=drift-missions gives
    // the key Exec and the value drift-missions. Spaces are kept, and lines without the sign are
    // dropped.
    if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

TEST(AppPackaging, DesktopEntryIsComplete) {
  std::string group;
  const auto keys = read_entry(kSource / "assets/drift-missions.desktop", group);
  EXPECT_EQ(group, "[Desktop Entry]");
  // at() throws on a missing key, which fails the test instead of comparing with an empty string.
  EXPECT_EQ(keys.at("Type"), "Application");
  EXPECT_EQ(keys.at("Exec"), "drift-missions");
  EXPECT_EQ(keys.at("Icon"), "drift-missions");
  EXPECT_EQ(keys.at("Categories").back(), ';');
  EXPECT_NE(keys.at("Categories").find("Game;"), std::string::npos);
  EXPECT_TRUE(fs::exists(kSource / "assets/icons/drift-missions.svg"));
  // The validator is optional: where it is not installed, the checks above are all that run.
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
    const std::string cmd = "desktop-file-validate " + (kSource / "assets/drift-missions.desktop").string();
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
}

TEST(AppPackaging, InstallUsesRelativeDestinations) {
  const fs::path build = fs::path(DM_BINARY).parent_path();
  // The process id keeps test processes running side by side apart; the folder is cleared first in
  // case an earlier process with the same id left one behind.
  const fs::path prefix = fs::temp_directory_path() / ("dm_install_" + std::to_string(getpid()));
  fs::remove_all(prefix);
  const std::string cmd =
      "cmake --install " + build.string() + " --prefix " + prefix.string() + " >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  // Debian's games layout under any prefix.
  EXPECT_TRUE(fs::exists(prefix / "games/drift-missions"));
  EXPECT_FALSE(fs::exists(prefix / "bin"));
  EXPECT_TRUE(fs::exists(prefix / "share/applications/drift-missions.desktop"));
  EXPECT_TRUE(fs::exists(prefix / "share/icons/hicolor/scalable/apps/drift-missions.svg"));
  EXPECT_TRUE(fs::exists(prefix / "share/games/drift-missions/vehicles.toml"));
  fs::remove_all(prefix);
}

}  // namespace

namespace {

// Runs a shell command line; returns its exit status, with stdout and stderr in out.
int shell(const std::string& cmd, std::string& out) {
  // The redirection is added at the end of the text, so in a chain of commands it covers just the
  // last one. A caller that wants all of a chain's stderr has to wrap it, as run_installed does
  // with sh -c.
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  out.clear();
  // Exit statuses run from 0 to 255, so -1 cannot be mistaken for one. It stands for a shell that
  // could not be started or, below, one that did not exit normally.
  if (!p) return -1;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  // Called after the output was read to its end; pclose waits for the command and returns a wait
  // status, which has to be decoded before it can be compared with 0 or 2.
  const int st = pclose(p);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

class InstalledGame : public testing::Test {
 protected:
  // Process id and test name together make the folder unique, so tests of this fixture can run in
  // parallel processes.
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
    // Takes away other ways to the data: DM_DATA_DIR is unset, and XDG_DATA_DIRS names a folder
    // that the fixture never creates. State and progress go below tmp, so the user's own files are
    // not touched.
    std::string game = "env -u DM_DATA_DIR XDG_DATA_DIRS=" + (tmp / "no-xdg").string() +
                       " XDG_STATE_HOME=" + (tmp / "state").string() + " " + binary.string() +
                       " --headless --autopilot --seconds 3 --log-level debug --data-dir " +
                       (tmp / "progress").string();
    std::string ignored;
    // Tries the namespace with a command that does nothing. Without the right to make one, the
    // game still runs, but with the build's folders in view; the probe's error text is kept out of
    // the caller's output.
    if (shell("unshare -m true", ignored) == 0) {
      std::string hide;
      for (const fs::path& d : {build / "data", kSource / "data", kSource / "assets"})
        hide += "mount -t tmpfs none " + d.string() + " && ";
      // The mounts are joined by &&, so one that fails ends the run with an error before the game
      // starts, and the test cannot pass with a folder left uncovered. The command sits in single
      // quotes, so no path in it may contain one.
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
  // A rename works here because both folders lie below tmp, on the same file system.
  fs::rename(tmp / "staged", prefix);
  const fs::path share = prefix / "share/games/drift-missions";
  for (const fs::path& f :
       {share / "fonts/DejaVuSans.ttf", share / "fonts/LICENSE", share / "sprites/lock.png",
        share / "controllers/gamecontrollerdb.txt", prefix / "share/man/man6/drift-missions.6.gz",
        prefix / "share/doc/drift-missions/changelog.gz",
        prefix / "share/doc/drift-missions/THIRD-PARTY-NOTICES.md",
        prefix / "share/doc/drift-missions/copyright",
        prefix / "share/metainfo/org.driftmissions.DriftMissions.metainfo.xml",
        prefix / "share/icons/hicolor/48x48/apps/drift-missions.png",
        prefix / "share/icons/hicolor/256x256/apps/drift-missions.png"})
    EXPECT_TRUE(fs::exists(f)) << f;

  ASSERT_EQ(run_installed(prefix / "games/drift-missions", out), 0) << out;
  EXPECT_NE(
      out.find("Data files from " + share.string() + ", font " + (share / "fonts/DejaVuSans.ttf").string()),
      std::string::npos)
      << out;

  // With a font in the configured install folder, removing the moved copy does not prove that a
  // missing font is noticed. The skip leaves the test here, but failures recorded above still
  // count.
  if (fs::exists(fs::path(DM_DATA_INSTALL_DIR) / "fonts/DejaVuSans.ttf"))
    GTEST_SKIP() << "a copy of the game is installed in " << DM_DATA_INSTALL_DIR;
  // Removes the fonts alone and leaves the other data in place, so the exit status 2 below comes
  // from the font.
  fs::remove_all(share / "fonts");
  EXPECT_EQ(run_installed(prefix / "games/drift-missions", out), 2) << out;
  EXPECT_NE(out.find("drift-missions: the UI font fonts/DejaVuSans.ttf is missing"), std::string::npos)
      << out;
  EXPECT_NE(out.find(share.string()), std::string::npos) << "names where it looked: " << out;
}

// The package made from this build by scripts/deb (make deb packs a hardened build the same
// way): its fields, its layout, and the installed game reading its installed data.
TEST_F(InstalledGame, TheDebianPackageInstallsAndRuns) {
  const fs::path build = fs::path(DM_BINARY).parent_path();
  std::string out;
  const std::string pack = (kSource / "scripts/deb").string() + " --pack " + build.string() + " ";
  // Packed into two folders so that the results can be compared byte by byte below.
  ASSERT_EQ(shell(pack + (tmp / "a").string(), out), 0) << out;
  ASSERT_EQ(shell(pack + (tmp / "b").string(), out), 0) << out;
  fs::path deb;
  // The file name is not assumed, just its extension; deb stays empty if the script wrote no
  // package, and the assertion below then shows the script's output.
  for (const auto& e : fs::directory_iterator(tmp / "a"))
    if (e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty()) << out;
  // Looks for the second package under the first one's file name, so a name that differs between
  // the two runs fails as well.
  EXPECT_EQ(shell("cmp " + deb.string() + " " + (tmp / "b" / deb.filename()).string(), out), 0)
      << "packing the same build twice gives the same bytes: " << out;

  ASSERT_EQ(shell("dpkg-deb -f " + deb.string() + " Package Section Depends Homepage", out), 0) << out;
  EXPECT_NE(out.find("Package: drift-missions"), std::string::npos) << out;
  EXPECT_NE(out.find("Section: games"), std::string::npos) << out;
  EXPECT_NE(out.find("Homepage: https://"), std::string::npos) << out;
  // Worked out from the libraries the program links, then what it loads at run time.
  for (const char* dep : {"libsdl2", "libfontconfig1", "libbullet", ", libgl1", "fonts-dejavu-core"})
    EXPECT_NE(out.find(dep), std::string::npos) << dep << " in " << out;
  // Asked for a single field, dpkg-deb prints its value without the field name, so the lines
  // counted below are the short description and the long one after it.
  ASSERT_EQ(shell("dpkg-deb -f " + deb.string() + " Description", out), 0) << out;
  std::istringstream description(out);
  int lines = 0;
  for (std::string line; std::getline(description, line); ++lines)
    EXPECT_LE(line.size(), 80u) << "wrapped for a terminal: " << line;
  EXPECT_GT(lines, 4) << out;

  const fs::path root = tmp / "root";
  // Unpacks the files without installing: no root rights are needed, no maintainer script runs and
  // no dependency is fetched.
  ASSERT_EQ(shell("dpkg-deb -x " + deb.string() + " " + root.string(), out), 0) << out;
  for (const char* f :
       {"usr/games/drift-missions", "usr/share/applications/drift-missions.desktop",
        "usr/share/doc/drift-missions/copyright", "usr/share/doc/drift-missions/changelog.gz",
        "usr/share/man/man6/drift-missions.6.gz", "usr/share/lintian/overrides/drift-missions"})
    EXPECT_TRUE(fs::exists(root / f)) << f;
  EXPECT_FALSE(fs::exists(root / "usr/bin")) << "a game installs in /usr/games";
  ASSERT_EQ(shell("readelf -S " + (root / "usr/games/drift-missions").string(), out), 0) << out;
  // The absence of these two sections shows that the packed program was stripped.
  EXPECT_EQ(out.find(".comment"), std::string::npos) << out;
  EXPECT_EQ(out.find(".debug_info"), std::string::npos) << out;

  // The font is Debian's: a link to where fonts-dejavu-core puts it, resolved inside the
  // package's root, which then gets the file as installing the dependency would.
  const fs::path font = root / "usr/share/games/drift-missions/fonts/DejaVuSans.ttf";
  // is_symlink looks at the link itself. Its target is not in the unpacked root yet, so exists()
  // would be false here.
  ASSERT_TRUE(fs::is_symlink(font));
  const fs::path system_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // Joins the link's text to its own folder and resolves the dots on paper, as the target does not
  // exist yet. From usr/share/games/drift-missions/fonts, three steps up lead to usr/share, and
  // fonts/truetype/dejavu/DejaVuSans.ttf follows from there. An absolute target would replace the
  // joined path and fail, because it would point outside root.
  EXPECT_EQ((font.parent_path() / fs::read_symlink(font)).lexically_normal(),
            root / system_font.relative_path());
  EXPECT_FALSE(fs::exists(font.parent_path() / "LICENSE")) << "the font's terms come with its package";
  ASSERT_TRUE(fs::exists(system_font)) << "scripts/setup installs fonts-dejavu-core";
  fs::create_directories(root / system_font.parent_path().relative_path());
  // Has to come before the run: until this copy exists, the package's font link leads nowhere.
  fs::copy_file(system_font, root / system_font.relative_path());

  ASSERT_EQ(run_installed(root / "usr/games/drift-missions", out), 0) << out;
  const fs::path share = root / "usr/share/games/drift-missions";
  EXPECT_NE(
      out.find("Data files from " + share.string() + ", font " + (share / "fonts/DejaVuSans.ttf").string()),
      std::string::npos)
      << out;
}

// The release is written down once in Debian's changelog; the metainfo and the program say
// the same, and the man page carries its date.
TEST(AppPackaging, ChangelogMetainfoAndProgramNameOneRelease) {
  std::ifstream changelog(kSource / "packaging/changelog");
  std::string head, line, trailer;
  std::getline(changelog, head);
  // Stops at the first trailer, which belongs to the topmost entry, the same one that head was
  // read from.
  while (std::getline(changelog, line))
    if (line.starts_with(" -- ")) {
      trailer = line;
      break;
    }
  // Cuts the program's name and the space after it, 15 characters, so drift-missions 1.2.3 would
  // leave 1.2.3.
  const std::string version = std::string(app::game_version()).substr(std::string("drift-missions ").size());
  // Compares up to and including the first closing bracket. Without a bracket, npos + 1 wraps to 0
  // and the empty text fails the comparison.
  EXPECT_EQ(head.substr(0, head.find(')') + 1), "drift-missions (" + version + ")") << head;
  EXPECT_NE(trailer.find(">  "), std::string::npos) << "two spaces before the date: " << trailer;
  // " -- NAME <MAIL>  Wed, 23 Dec 2026 12:00:00 +0000" is released on 2026-12-23.
  std::istringstream when(trailer.substr(trailer.find(">  ") + 3));
  std::string weekday, day, month, year;
  when >> weekday >> day >> month >> year;
  const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const auto m = months.find(month);
  // Month names start at multiples of 3; the remainder test rejects a match that straddles two
  // names, such as anF at position 1.
  ASSERT_TRUE(m != std::string::npos && m % 3 == 0) << trailer;
  // Mar is at 6, so 6 / 3 + 1 gives 3 and a zero goes in front; Oct is at 27, where 27 / 3 is 9
  // and 10 needs none. The day is used as written, so the changelog must give it two digits.
  const std::string date = year + "-" + (m / 3 < 9 ? "0" : "") + std::to_string(m / 3 + 1) + "-" + day;
  std::ifstream in(kSource / "packaging/org.driftmissions.DriftMissions.metainfo.xml");
  std::stringstream metainfo;
  metainfo << in.rdbuf();
  EXPECT_NE(metainfo.str().find("<release version=\"" + version + "\" date=\"" + date + "\""),
            std::string::npos)
      << "the latest release of the changelog is " << version << " of " << date;
  EXPECT_NE(app::man_page().find(".TH DRIFT\\-MISSIONS 6 \"" + date + "\""), std::string::npos) << date;
}

// Every licence the copyright file names is there in full, not pointed at.
TEST(AppPackaging, CopyrightCarriesEveryLicenceText) {
  std::ifstream in(kSource / "packaging/copyright");
  std::stringstream text;
  text << in.rdbuf();
  const std::string copyright = text.str();
  EXPECT_EQ(copyright.find("The full text is in"), std::string::npos);
  const struct {
    const char* licence;
    const char* words;  // a phrase of the licence's own text
  } cases[] = {
      {"Expat", " The above copyright notice and this permission notice shall be included in all"},
      {"Bitstream-Vera", " The Font Software may be sold as part of a larger software package but no"},
      {"Zlib", " 3. This notice may not be removed or altered from any source distribution."},
      {"BSD-3-clause", " 2. Redistributions in binary form must reproduce the above copyright"},
  };
  for (const auto& c : cases) {
    // Matches a licence name that ends its line and is followed by an indented one, which is a
    // paragraph with text. A bare License field with no text below it does not match.
    const std::string paragraph = std::string("\nLicense: ") + c.licence + "\n ";
    const auto at = copyright.find(paragraph);
    ASSERT_NE(at, std::string::npos) << c.licence;
    // The paragraph ends at the next empty line. For the last one in the file, end is npos and
    // substr takes all that is left.
    const auto end = copyright.find("\n\n", at + 1);
    EXPECT_NE(copyright.substr(at, end - at).find(c.words), std::string::npos) << c.licence;
  }
  EXPECT_NE(copyright.find("Files: assets/controllers/gamecontrollerdb.txt\n"), std::string::npos);
}

TEST(AppPackaging, MetainfoAndDesktopEntryAgreeAndValidate) {
  const fs::path metainfo = kSource / "packaging/org.driftmissions.DriftMissions.metainfo.xml";
  std::ifstream in(metainfo);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("<launchable type=\"desktop-id\">drift-missions.desktop</launchable>"),
            std::string::npos);
  EXPECT_NE(text.str().find("<binary>drift-missions</binary>"), std::string::npos);
  EXPECT_NE(text.str().find("<url type=\"homepage\">https://"), std::string::npos);
  // The software centre shows the README's pictures: each one a file of docs/screenshots
  // that the README shows too.
  std::ifstream readme_in(kSource / "README.md");
  std::stringstream readme;
  readme << readme_in.rdbuf();
  int shots = 0;
  const std::string image = "/screenshots/";
  for (auto at = text.str().find("<image>"); at != std::string::npos;
       at = text.str().find("<image>", at + 1)) {
    // The name is what stands between /screenshots/ and the closing tag: an address ending in
    // /screenshots/menu.png gives menu.png.
    const auto name_at = text.str().find(image, at) + image.size();
    const std::string name = text.str().substr(name_at, text.str().find("</image>", at) - name_at);
    ++shots;
    EXPECT_TRUE(fs::exists(kSource / "docs/screenshots" / name)) << name;
    EXPECT_NE(readme.str().find("(docs/screenshots/" + name + ")"), std::string::npos) << name;
  }
  // Also guards the loop: if the tag were written differently, it would find nothing and its
  // checks would pass unseen.
  EXPECT_GE(shots, 10);
  std::string out;
  if (shell("command -v appstreamcli", out) == 0) {
    // With --no-net the validator does not follow the addresses in the file, so the result does
    // not depend on a connection.
    EXPECT_EQ(shell("appstreamcli validate --no-net " + metainfo.string(), out), 0) << out;
  }
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const std::string dir = std::to_string(size) + "x" + std::to_string(size);
    const fs::path png = kSource / "assets/icons/hicolor" / dir / "apps/drift-missions.png";
    ASSERT_TRUE(fs::exists(png)) << png;
    // The PNG header's width and height (big-endian, bytes 16..23) match the folder.
    std::ifstream f(png, std::ios::binary);
    // Zeroed, so a file cut short gives a size of 0 and not stray memory. The bytes must be
    // unsigned: the 128 pixel icon has the byte 0x80, which a signed char would turn into -128.
    unsigned char head[24] = {};
    f.read(reinterpret_cast<char*>(head), sizeof head);
    // For 256 pixels the four bytes are 0, 0, 1, 0, and 1 shifted left by 8 is 256.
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
    // Keeps the lines that begin an option; headings and wrapped descriptions start with other
    // words.
    if (!first.starts_with("--") && !first.starts_with("-h")) continue;
    ++options;
    // A first word such as -h, loses its comma; without a comma, find gives npos and the whole
    // word stays.
    const std::string name = first.substr(0, first.find(','));
    std::string roff;
    // The page writes hyphens as roff's escaped minus, so --seed must be looked for as \-\-seed.
    for (char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(page.find(".B " + roff), std::string::npos) << name;
  }
  // Fails if the help's layout changes so that the filter above no longer recognises its options.
  EXPECT_GT(options, 20) << help.message;
  for (const char* wanted :
       {".B \\-\\-data\\-root \\fITEXT\\fR", ".B \\-\\-log\\-level \\fITEXT\\fR", ".TH DRIFT\\-MISSIONS 6"})
    EXPECT_NE(page.find(wanted), std::string::npos) << wanted;
  // Where the game keeps what it reads and writes, and what the environment changes.
  const auto files = page.find(".SH FILES\n");
  const auto environment = page.find(".SH ENVIRONMENT\n");
  ASSERT_NE(files, std::string::npos);
  ASSERT_NE(environment, std::string::npos);
  // Each part runs to the other heading if that one comes later, and otherwise to the end of the
  // page, so the two sections may stand in either order.
  const std::string files_part =
      page.substr(files, environment < files ? std::string::npos : environment - files);
  const std::string environment_part =
      page.substr(environment, files > environment ? files - environment : std::string::npos);
  for (const char* name : {"settings.toml", "progress.db", "replays/", "gamecontrollerdb.txt",
                           "/usr/share/games/drift\\-missions/"})
    EXPECT_NE(files_part.find(name), std::string::npos) << name;
  for (const char* name : {".B XDG_CONFIG_HOME\n", ".B XDG_DATA_HOME\n", ".B XDG_STATE_HOME\n",
                           ".B SDL_GAMECONTROLLERCONFIG\n", ".B DM_DATA_DIR\n"})
    EXPECT_NE(environment_part.find(name), std::string::npos) << name;
  // The page the build wrote and installs is this one.
  std::ifstream built(fs::path(DM_BINARY).parent_path() / "drift-missions.6");
  std::stringstream text;
  text << built.rdbuf();
  // Byte for byte, so a page left over from an older build fails until it is built again.
  EXPECT_EQ(text.str(), page);
  std::string out;
  if (shell("command -v groff", out) == 0) {
    // -ww turns on all of groff's warnings and -z drops the formatted page, so whatever is left in
    // out is a complaint.
    EXPECT_EQ(
        shell("groff -man -Tutf8 -ww -z " + (fs::path(DM_BINARY).parent_path() / "drift-missions.6").string(),
              out),
        0);
    EXPECT_EQ(out, "") << "groff warnings";
  }
}

}  // namespace
