/*
 * Turns a kind of user directory into an absolute path and, for data and state, makes sure it
 * exists. An explicit override wins, then the XDG variable, then a fixed folder under the home
 * directory. Environment reads in the resolving step go through the EnvLookup passed in, so a
 * table can stand in for the real process. Failures travel as text in UserDir::error.
 */
#include "engine/platform/data_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

namespace eng {

namespace {

constexpr const char* kAppDir = "drift-missions";

std::optional<std::string> home_from_passwd() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no fixed limit, hence the fallback size.
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  // A user without an entry gives return value 0 with found left null, so both are checked.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] == '\0')
    return std::nullopt;
  return std::string(found->pw_dir);
}

// An XDG variable counts only when it holds an absolute path.
std::optional<std::filesystem::path> absolute_var(const EnvLookup& env, std::string_view name) {
  auto value = env(name);
  if (!value || value->empty()) return std::nullopt;
  std::filesystem::path p(*value);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

}  // namespace

EnvLookup process_env() {
  return [](std::string_view name) -> std::optional<std::string> {
    const std::string key(name);
    // A HOME that is set but empty is returned as it is; only an unset one reaches the password
    // database.
    if (const char* v = std::getenv(key.c_str())) return std::string(v);
    // Services and some sandboxes start without HOME; the password database still knows.
    if (name == "HOME") return home_from_passwd();
    return std::nullopt;
  };
}

UserDir resolve_user_dir(UserDirKind kind, const std::filesystem::path& override_dir, const EnvLookup& env) {
  if (!override_dir.empty()) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(override_dir, ec);
    if (ec) return {{}, "cannot resolve " + override_dir.string() + ": " + ec.message()};
    // Normalising is purely textual: with working directory /home/u, "a/../b" becomes /home/u/b,
    // without consulting symbolic links.
    return {abs.lexically_normal(), {}};
  }
  struct Place {
    const char* variable;
    const char* under_home;
  };
  const Place place = kind == UserDirKind::Data    ? Place{"XDG_DATA_HOME", ".local/share"}
                      : kind == UserDirKind::State ? Place{"XDG_STATE_HOME", ".local/state"}
                                                   : Place{"XDG_CONFIG_HOME", ".config"};
  if (auto base = absolute_var(env, place.variable)) return {*base / kAppDir, {}};
  if (auto home = absolute_var(env, "HOME")) return {*home / place.under_home / kAppDir, {}};
  return {{}, "no home directory is known (HOME is unset or not an absolute path)"};
}

UserDir ensure_dir(const std::filesystem::path& dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {dir, {}};

  // Walk down from the root so that each missing level gets our mode, and so the error
  // names the exact level that failed (a file in the way, a read-only mount, ...).
  std::filesystem::path prefix;
  // For /a/b the prefixes are /, /a and /a/b; levels that already exist come back as EEXIST and
  // are passed over.
  for (const auto& part : dir) {
    prefix /= part;
    if (mkdir(prefix.c_str(), 0700) == 0) continue;
    // Saved at once because the stat below may overwrite errno.
    const int err = errno;
    if (err == EEXIST) {
      if (stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      return {dir, prefix.string() + " is not a directory"};
    }
    return {dir, "cannot create " + prefix.string() + ": " + std::strerror(err)};
  }
  return {dir, {}};
}

UserDir data_dir(const std::filesystem::path& override_dir, const EnvLookup& env) {
  UserDir d = resolve_user_dir(UserDirKind::Data, override_dir, env);
  // A failed resolve stops here: its empty path would pass through ensure_dir's loop untouched and
  // lose the error.
  return d.ok() ? ensure_dir(d.path) : d;
}

UserDir state_dir(const std::filesystem::path& override_dir, const EnvLookup& env) {
  UserDir d = resolve_user_dir(UserDirKind::State, override_dir, env);
  return d.ok() ? ensure_dir(d.path) : d;
}

}  // namespace eng
