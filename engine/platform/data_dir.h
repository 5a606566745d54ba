#pragma once
// Where the game keeps its files on this machine, resolved here and nowhere else. Progress
// goes to the data directory ($XDG_DATA_HOME/drift-missions, default
// ~/.local/share/drift-missions), log files to the state directory ($XDG_STATE_HOME/...,
// default ~/.local/state/...), settings.toml and the player's controller mappings to the
// config directory ($XDG_CONFIG_HOME/..., default ~/.config/...). A directory given on the
// command line wins.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

enum class UserDirKind {
  Data,    // progress that must survive: the stored settings
  State,   // things worth keeping but safe to lose: log files
  Config,  // what the player sets: settings.toml, gamecontrollerdb.txt
};

// Reads one environment variable; nullopt when it is not set. Tests pass a table.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The real process environment (and the password database when HOME is missing).
EnvLookup process_env();

struct UserDir {
  std::filesystem::path path;  // absolute; empty when no place could be found
  std::string error;           // why not, in words; empty on success
  bool ok() const { return error.empty(); }
};

// Picks the directory without touching the file system. A non-empty override_dir (from
// --data-dir) is taken as given, made absolute against the working directory. Empty or
// relative XDG variables are ignored, as the XDG base directory rules require.
UserDir resolve_user_dir(UserDirKind kind, const std::filesystem::path& override_dir, const EnvLookup& env);

// Creates dir and its missing parents (mode 0700, as XDG asks for directories it creates).
// Fails when a part of the path is not a directory or cannot be created.
UserDir ensure_dir(const std::filesystem::path& dir);

// resolve_user_dir followed by ensure_dir.
UserDir data_dir(const std::filesystem::path& override_dir = {}, const EnvLookup& env = process_env());
UserDir state_dir(const std::filesystem::path& override_dir = {}, const EnvLookup& env = process_env());

}  // namespace eng
