// settings.toml: read against the declared table, bad lines reported and defaulted, written
// commented and atomically.
#include "engine/platform/settings_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "engine/platform/user_settings.h"
#include "tests/engine/store/scratch_dir.h"

namespace {

// Copies the whole stream buffer in one go, so blanks and line ends come through unchanged. A file
// that cannot be opened gives an empty string and no error, so a missing file shows up as a failed
// text comparison in the caller.
std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The unnamed stream cuts off any old content and closes at the end of the statement, so the text
// is flushed before the next call reads it. It makes no folders: the parent has to exist.
void write_all(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }

TEST(SettingsFileTest, SavedDefaultsReadBackAndTheFileExplainsItself) {
  test::ScratchDir dir;
  // Nothing has made "sub" yet, so the save has to create the parent folder as well.
  const auto path = dir.path() / "sub" / "settings.toml";
  eng::UserSettings s;
  s.master_volume = 0.4f;
  s.window_mode = "borderless";
  s.colour_blind_palette = true;
  s.window_width = 1920;
  std::string error;
  ASSERT_TRUE(eng::save_user_settings(path, s, error)) << error;
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
  const eng::UserSettings back = eng::load_user_settings(path);
  // problems[0] is evaluated when the expectation fails, which means the list has an entry, so the
  // index is in range.
  EXPECT_TRUE(back.problems.empty()) << back.problems[0].message;
  // 0.4 has no exact float form and has been through decimal text, so the comparison allows for a
  // few units in the last place.
  EXPECT_FLOAT_EQ(back.master_volume, 0.4f);
  EXPECT_EQ(back.window_mode, "borderless");
  EXPECT_TRUE(back.colour_blind_palette);
  EXPECT_EQ(back.window_width, 1920);
  EXPECT_EQ(back.quality, "medium");  // the default of --quality too
  const std::string text = read_all(path);
  // Each setting carries its description, its limits and its default for a human editor.
  for (const char* want : {"[audio]", "[display]", "# Volume of everything, 0 silent to 1 full",
                           "# a number from 0 to 1; default 1\nmaster_volume = 0.4",
                           "one of \"windowed\", \"borderless\", \"fullscreen\"; default \"windowed\"",
                           "window_mode = \"borderless\"", "progress.db"})
    EXPECT_NE(text.find(want), std::string::npos) << want;
}

TEST(SettingsFileTest, EachBadValueIsReportedWithItsLineAndTheDefaultStays) {
  test::ScratchDir dir;
  const auto path = dir.path() / "settings.toml";
  write_all(path,
            "# edited by hand\n"                // 1
            "[audio]\n"                         // 2
            "master_volume = 2\n"               // 3: out of range
            "music_volume = 0.25  # quieter\n"  // 4: fine, with a comment
            "effects_volume = \"loud\"\n"       // 5: not a number
            "[display]\n"                       // 6
            "window_mode = \"tiny\"\n"          // 7: not a choice
            "vsync = 1\n"                       // 8: not a boolean
            "window_width = 800.5\n"            // 9: not whole
            "window_height = 900\n"             // 10: fine
            "sparkles = true\n"                 // 11: unknown
            "\"quality\" = 'low'\n"             // 12: quoted key, literal string: TOML as well
            "[accessibility]\n"                 // 13
            "text_scale = 1.5\n"                // 14: fine
            "colour_blind_palette = true\n"     // 15
            "[accessibility.extra]\n"           // 16: a table where values go
            "x = 1\n");                         // 17
  const eng::UserSettings s = eng::load_user_settings(path);
  std::map<int, std::string> byLine;
  // Keyed by line, so two problems on one line would collapse into the later one. Keep each bad
  // value in the text above on a line of its own.
  for (const auto& p : s.problems) byLine[p.line] = p.message;
  const std::map<int, std::string> want = {
      {3, "audio.master_volume = 2 is not a number from 0 to 1; using 1"},
      {5, "audio.effects_volume = \"loud\" is not a number from 0 to 1; using 1"},
      {7,
       "display.window_mode = \"tiny\" is not one of \"windowed\", \"borderless\", \"fullscreen\"; using "
       "\"windowed\""},
      {8, "display.vsync = 1 is not true or false; using true"},
      {9, "display.window_width = 800.5 is not a whole number from 320 to 16384; using 1280"},
      {11, "unknown setting display.sparkles (ignored)"},
      {16, "unknown setting accessibility.extra (ignored)"},
  };
  EXPECT_EQ(byLine, want);
  // Bad values do not set this flag as long as the text parses as TOML. The next test shows it
  // set, together with a refused save.
  EXPECT_FALSE(s.keep_file);
  EXPECT_FLOAT_EQ(s.master_volume, 1);
  EXPECT_FLOAT_EQ(s.music_volume, 0.25f);
  EXPECT_FLOAT_EQ(s.effects_volume, 1);
  EXPECT_EQ(s.window_mode, "windowed");
  EXPECT_TRUE(s.vsync);
  // 800.5 lies within 320 to 16384, so it is the fraction that is refused. The value falls back to
  // the default 1280 and is not rounded to 800 or 801.
  EXPECT_EQ(s.window_width, 1280);
  EXPECT_EQ(s.window_height, 900);
  EXPECT_EQ(s.quality, "low");
  EXPECT_FLOAT_EQ(s.text_scale, 1.5f);
  EXPECT_TRUE(s.colour_blind_palette);
}

// A file that is no TOML gives the defaults, says where it breaks, and is never replaced
// by a save from them: what the player wrote in it is not lost.
TEST(SettingsFileTest, AFileThatIsNoTomlIsToldByLineAndKept) {
  test::ScratchDir dir;
  const auto path = dir.path() / "settings.toml";
  const struct {
    std::string text;
    // Counted from 1, where the parser has to give up. In the first case that is 4, since a bare
    // yes is no TOML value.
    int line;
  } cases[] = {
      {"[audio]\nmaster_volume = 0.5\n[display]\nvsync = yes\n", 4},
      {"[audio]\nmaster_volume = 0.5\nmaster_volume = 0.25\n", 3},  // a key set twice
      {"[audio]\nmaster_volume = 0.5\n[accessibility\n", 3},
      {"[audio]\nmaster_volume = 0.5\nthis line has no equals sign\n", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write_all(path, c.text);
    eng::UserSettings s = eng::load_user_settings(path);
    // One problem stands for the whole file, however many settings it holds.
    ASSERT_EQ(s.problems.size(), 1u);
    EXPECT_EQ(s.problems[0].line, c.line) << s.problems[0].message;
    EXPECT_NE(s.problems[0].message.find("no setting is read from the file"), std::string::npos);
    // The 0.5 above the break is well formed, yet the default 1 stands: a file that breaks halfway
    // is not half applied.
    EXPECT_FLOAT_EQ(s.master_volume, 1);
    EXPECT_TRUE(s.keep_file);
    // Differs from both the file's 0.5 and the default, so a save that went through by mistake
    // would change the text compared below.
    s.master_volume = 0.1f;
    std::string error;
    EXPECT_FALSE(eng::save_user_settings(path, s, error));
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_EQ(read_all(path), c.text);
  }
}

TEST(SettingsFileTest, MissingUnreadableAndBinaryFilesNeverStopTheGame) {
  test::ScratchDir dir;
  const eng::UserSettings missing = eng::load_user_settings(dir.path() / "none.toml");
  // No file at all is an ordinary start with defaults and nothing to report, unlike the folder
  // below.
  EXPECT_TRUE(missing.problems.empty());
  EXPECT_FLOAT_EQ(missing.master_volume, 1);
  // A folder where the file should be.
  std::filesystem::create_directory(dir.path() / "folder.toml");
  const eng::UserSettings folder = eng::load_user_settings(dir.path() / "folder.toml");
  ASSERT_EQ(folder.problems.size(), 1u);
  EXPECT_EQ(folder.problems[0].line, 0);
  // Bytes that are no text at all.
  write_all(dir.path() / "junk.toml", std::string("\x00\xff\xfe=\x01\n\"\"\"=[\n", 12));
  // The bytes were written with an explicit length because the first one is NUL. A plain literal
  // would end there and leave an empty file, which has nothing in it to complain about.
  const eng::UserSettings junk = eng::load_user_settings(dir.path() / "junk.toml");
  EXPECT_FALSE(junk.problems.empty());
  EXPECT_EQ(junk.window_mode, "windowed");
}

TEST(SettingsFileTest, AFailedWriteLeavesTheOldFileAsItWas) {
  test::ScratchDir dir;
  const auto path = dir.path() / "settings.toml";
  write_all(path, "[audio]\nmaster_volume = 0.5\n");
  std::string error;
  // The rename cannot happen: a folder with a file in it stands at the name.
  const auto held = dir.path() / "held.toml";
  std::filesystem::create_directory(held);
  write_all(held / "inside", "x");
  EXPECT_FALSE(eng::write_file_atomically(held, "[audio]\nmaster_volume = 0.1\n", error));
  EXPECT_NE(error.find("cannot replace " + held.string()), std::string::npos) << error;
  // The failed replace must not have cleared its way by deleting what stood at the name.
  EXPECT_EQ(read_all(held / "inside"), "x");
  // A parent that is a file, not a folder.
  write_all(dir.path() / "plain", "x");
  // Nothing can be created below a regular file, so here the obstacle is the target's parent and
  // not the target itself.
  EXPECT_FALSE(eng::write_file_atomically(dir.path() / "plain" / "settings.toml", "x", error));
  // No temporary file of a failed write stays behind.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
  // And a write that works replaces the file whole.
  ASSERT_TRUE(eng::write_file_atomically(path, "new\n", error)) << error;
  // The old text was longer than the new one, so equality also shows that no tail of it is left.
  EXPECT_EQ(read_all(path), "new\n");
}

TEST(SettingsFileTest, TheFileLivesInTheXdgConfigFolder) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string want;  // "" for none
  } cases[] = {
      {{{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/p"}}, "/cfg/drift-missions/settings.toml"},
      {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/p"}},
       "/home/p/.config/drift-missions/settings.toml"},
      {{{"HOME", "/home/p"}}, "/home/p/.config/drift-missions/settings.toml"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    // The lookup is passed in as a function, so the cases do not depend on the real environment of
    // the machine running them. A relative XDG_CONFIG_HOME counts as unset, which is why the
    // second case lands under HOME like the third.
    const eng::UserDir d =
        eng::resolve_settings_file([&](std::string_view name) -> std::optional<std::string> {
          const auto it = c.env.find(std::string(name));
          if (it == c.env.end()) return std::nullopt;
          return it->second;
        });
    EXPECT_EQ(d.path.string(), c.want);
    // With neither variable there is no folder to fall back on, so the path is empty and ok() must
    // say so.
    EXPECT_EQ(d.ok(), !c.want.empty());
  }
}

// Bindings are stored by the key's place (its scancode) with its name beside it as a
// reminder, and pad controls by SDL's names; a code the game cannot bind keeps the default.
TEST(SettingsFileTest, BindingsRoundTripByScancodeAndABadOneKeepsItsDefault) {
  test::ScratchDir dir;
  const auto path = dir.path() / "settings.toml";
  eng::UserSettings s;
  eng::Bindings b = s.bindings();
  // An action has two key slots. Unknown in the second means no key, and is saved as throttle_alt
  // = 0.
  b.keys_of(eng::Action::Throttle) = {eng::Key::I, eng::Key::Unknown};
  b.pad_of(eng::Action::LookBack) = eng::PadControl::RightStick;
  // b is a copy, so the edits above reach the settings through this call.
  s.set_bindings(b);
  // Set on the settings field here and read back further down as stick_dead_zone in the bindings,
  // which checks that the two stay connected.
  s.pad_dead_zone = 0.3f;
  std::string error;
  ASSERT_TRUE(eng::save_user_settings(path, s, error)) << error;
  const std::string text = read_all(path);
  EXPECT_NE(text.find("[keys]"), std::string::npos);
  // The match runs across the line break to tie the description to its value: the default stays 26
  // while the saved code is 12.
  EXPECT_NE(text.find("default 26 (W)\nthrottle = 12  # I\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nthrottle_alt = 0  # none\n"), std::string::npos);
  // This action was not changed, so its presence shows that defaults are written out too. The
  // leading line break pins the name to the start of a line.
  EXPECT_NE(text.find("\nsteer_left = 4  # A\n"), std::string::npos);
  EXPECT_NE(text.find("\nlook_back = \"rightstick\""), std::string::npos);
  const eng::Bindings back = eng::load_user_settings(path).bindings();
  EXPECT_EQ(back.keys_of(eng::Action::Throttle)[0], eng::Key::I);
  EXPECT_EQ(back.keys_of(eng::Action::Throttle)[1], eng::Key::Unknown);
  EXPECT_EQ(back.pad_of(eng::Action::LookBack), eng::PadControl::RightStick);
  EXPECT_FLOAT_EQ(back.stick_dead_zone, 0.3f);

  // Covers codes that are refused, a key given by name and an unknown pad control. The name is a
  // reminder in the comment beside a code, so "S" is not accepted as a value.
  const struct {
    const char* line;
    const char* says;
  } bad[] = {
      {"[keys]\nbrake = 41",
       "keys.brake = 41 is not one of the codes listed at the top of the file; using 22"},
      {"[keys]\nbrake = 300", "keys.brake = 300 is not one of the codes"},
      {"[keys]\nbrake = \"S\"", "keys.brake = \"S\" is not one of the codes"},
      {"[pad]\nbrake = \"trigger\"", "pad.brake = \"trigger\" is not one of"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.line);
    write_all(path, c.line);
    const eng::UserSettings got = eng::load_user_settings(path);
    ASSERT_EQ(got.problems.size(), 1u);
    EXPECT_EQ(got.problems[0].line, 2);
    EXPECT_NE(got.problems[0].message.find(c.says), std::string::npos) << got.problems[0].message;
    const eng::Bindings kept = got.bindings();
    // Both devices are checked every time although a case spoils one of them, so a bad key must
    // leave the pad binding alone and the other way round.
    EXPECT_EQ(kept.keys_of(eng::Action::Brake)[0], eng::Key::S);
    EXPECT_EQ(kept.pad_of(eng::Action::Brake), eng::PadControl::LeftTrigger);
  }
}

}  // namespace
