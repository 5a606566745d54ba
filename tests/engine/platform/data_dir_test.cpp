/*
 * Checks how a per-user directory is chosen from an override, the XDG variables and HOME, and how
 * it is then created on disk. The resolution tests pass resolve_user_dir a lookup built by table,
 * so the variables of the process running them play no part. The creation tests go through
 * data_dir, state_dir and ensure_dir inside a ScratchDir and look at real directories, mode bits
 * and error text.
 */
#include "engine/platform/data_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "tests/engine/store/scratch_dir.h"

namespace {

using Env = std::map<std::string, std::string, std::less<>>;

// Moves the map into the returned callable, which therefore owns its data and can outlive the
// argument. A name absent from the map gives nullopt and a name mapped to "" gives an empty
// string, so cases can tell unset from empty.
eng::EnvLookup table(Env env) {
  return [env = std::move(env)](std::string_view name) -> std::optional<std::string> {
    // The transparent std::less<> in Env lets find take the string_view without building a
    // std::string.
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

TEST(DataDir, ResolvesFromOverrideXdgOrHome) {
  // Base for the relative override: "saves/../dm" must come out as cwd / "dm". Paths compare
  // element by element, so a result still holding "saves/.." would not match.
  const std::filesystem::path cwd = std::filesystem::current_path();
  struct Case {
    const char* name;
    eng::UserDirKind kind;
    std::filesystem::path override_dir;
    Env env;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {"override wins",
       eng::UserDirKind::Data,
       "/srv/dm",
       {{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}},
       "/srv/dm"},
      {"relative override is made absolute",
       eng::UserDirKind::Data,
       "saves/../dm",
       {{"HOME", "/h"}},
       cwd / "dm"},
      {"XDG_DATA_HOME",
       eng::UserDirKind::Data,
       {},
       {{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}},
       "/x/drift-missions"},
      {"empty XDG_DATA_HOME means default",
       eng::UserDirKind::Data,
       {},
       {{"XDG_DATA_HOME", ""}, {"HOME", "/h"}},
       "/h/.local/share/drift-missions"},
      {"relative XDG_DATA_HOME is ignored",
       eng::UserDirKind::Data,
       {},
       {{"XDG_DATA_HOME", "x"}, {"HOME", "/h"}},
       "/h/.local/share/drift-missions"},
      {"unset XDG_DATA_HOME", eng::UserDirKind::Data, {}, {{"HOME", "/h"}}, "/h/.local/share/drift-missions"},
      {"state ignores the data variable",
       eng::UserDirKind::State,
       {},
       {{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}},
       "/h/.local/state/drift-missions"},
      {"XDG_STATE_HOME",
       eng::UserDirKind::State,
       {},
       {{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}},
       "/s/drift-missions"},
      {"empty XDG_STATE_HOME",
       eng::UserDirKind::State,
       {},
       {{"XDG_STATE_HOME", ""}, {"HOME", "/h"}},
       "/h/.local/state/drift-missions"},
      {"XDG_CONFIG_HOME",
       eng::UserDirKind::Config,
       {},
       {{"XDG_CONFIG_HOME", "/c"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}},
       "/c/drift-missions"},
      {"relative XDG_CONFIG_HOME is ignored",
       eng::UserDirKind::Config,
       {},
       {{"XDG_CONFIG_HOME", "c"}, {"HOME", "/h"}},
       "/h/.config/drift-missions"},
  };
  for (const auto& c : cases) {
    const auto got = eng::resolve_user_dir(c.kind, c.override_dir, table(c.env));
    EXPECT_TRUE(got.ok()) << c.name << ": " << got.error;
    EXPECT_EQ(got.path, c.expected) << c.name;
  }
}

TEST(DataDir, NoHomeIsAnErrorNotTheWorkingDirectory) {
  // Three ways to have no usable base: HOME unset, HOME empty, and HOME relative alongside an
  // empty XDG_DATA_HOME.
  for (const Env& env : {Env{}, Env{{"HOME", ""}}, Env{{"HOME", "relative"}, {"XDG_DATA_HOME", ""}}}) {
    const auto got = eng::resolve_user_dir(eng::UserDirKind::Data, {}, table(env));
    EXPECT_FALSE(got.ok());
    EXPECT_TRUE(got.path.empty());
    EXPECT_NE(got.error.find("home"), std::string::npos) << got.error;
  }
}

TEST(DataDir, CreatesMissingLevelsPrivately) {
  test::ScratchDir dir;
  // The test creates neither "share" nor the level below it, so data_dir has to make both.
  const auto got = eng::data_dir({}, table({{"XDG_DATA_HOME", (dir / "share").string()}}));
  ASSERT_TRUE(got.ok()) << got.error;
  EXPECT_EQ(got.path, dir / "share" / "drift-missions");
  struct stat st {};
  ASSERT_EQ(stat(got.path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask drops the file type bits. A directory made with 0777 under a umask of 022 would show
  // 0755 here and fail.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Already there: fine, and nothing about it changes.
  EXPECT_TRUE(eng::ensure_dir(got.path).ok());

  // With only HOME given, the state path falls back to .local/state, so four nested levels
  // starting at "home" have to be created.
  const auto state = eng::state_dir({}, table({{"HOME", (dir / "home").string()}}));
  ASSERT_TRUE(state.ok()) << state.error;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "home" / ".local" / "state" / "drift-missions"));
}

TEST(DataDir, FileInTheWayIsNamedInTheError) {
  test::ScratchDir dir;
  test::write_bytes(dir / "blocker", "x");
  // The request lies two levels below a regular file. The error must name "blocker", the component
  // that stops the walk, and not the full path asked for.
  const auto below = eng::ensure_dir(dir / "blocker" / "a" / "b");
  EXPECT_FALSE(below.ok());
  EXPECT_EQ(below.error, (dir / "blocker").string() + " is not a directory");
  const auto itself = eng::ensure_dir(dir / "blocker");
  EXPECT_FALSE(itself.ok());
  EXPECT_NE(itself.error.find("not a directory"), std::string::npos) << itself.error;
}

}  // namespace
