/*
 * Builds an ordered list of candidate folders and answers file look-ups against it. The option and
 * the executable's folder are process-wide state behind one mutex; current_data_path() copies them
 * under the lock, adds the environment and the configured folder, and hands the lot to
 * data_search_path(). Nothing is cached beyond those two fields, so a setter or a changed variable
 * takes effect at the next look-up.
 */
#include "engine/paths/data_root.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace eng {

namespace {

namespace fs = std::filesystem;

constexpr const char* kAppDir = "drift-missions";
constexpr const char* kDefaultXdgDataDirs = "/usr/local/share:/usr/share";

// Keeps the first position of a repeated folder, so a later source can't lower its priority. The
// comparison is on text alone: two names for one folder through a symlink stay as two entries.
void add_unique(std::vector<fs::path>& list, fs::path p) {
  p = p.lexically_normal();
  // "a/b/" and "a/b" are one folder.
  if (!p.empty() && p.filename().empty()) p = p.parent_path();
  if (std::find(list.begin(), list.end(), p) == list.end()) list.push_back(std::move(p));
}

// The error_code overload doesn't throw; a path that can't be examined counts as absent and the
// search moves on.
bool path_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

struct ProcessSources {
  std::mutex mutex;
  fs::path option;
  std::optional<fs::path> base_dir;  // unset: read /proc/self/exe on first use
};

ProcessSources& process_sources() {
  static ProcessSources s;
  return s;
}

fs::path executable_dir_from_proc() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // An empty path on failure makes data_search_path() leave out the folders beside the executable.
  return ec ? fs::path{} : exe.parent_path();
}

std::optional<std::string> env_var(const char* name) {
  if (const char* v = std::getenv(name)) return std::string(v);
  return std::nullopt;
}

}  // namespace

DataSearchPath data_search_path(const DataRootSources& sources) {
  DataSearchPath out;
  fs::path chosen = sources.option;
  if (chosen.empty() && sources.env && !sources.env->empty()) chosen = *sources.env;
  if (!chosen.empty()) {
    std::error_code ec;
    const fs::path abs = fs::absolute(chosen, ec);
    // If the path can't be made absolute it is kept as given, so the user's choice still heads the
    // list.
    add_unique(out.folders, ec ? chosen : abs);
    out.chosen = true;
  }
  if (!sources.base_dir.empty()) {
    add_unique(out.folders, sources.base_dir / "data");
    // PREFIX/games/drift-missions reads PREFIX/share/games/drift-missions (the layout this
    // build installs, Debian's for games); PREFIX/bin the plain share/drift-missions.
    add_unique(out.folders, sources.base_dir / ".." / "share" / "games" / kAppDir);
    // With base_dir /opt/dm/bin this becomes /opt/dm/share/drift-missions once add_unique() has
    // folded the "..".
    add_unique(out.folders, sources.base_dir / ".." / "share" / kAppDir);
  }
  if (!sources.install_dir.empty()) add_unique(out.folders, sources.install_dir);
  const std::string dirs =
      sources.xdg_data_dirs && !sources.xdg_data_dirs->empty() ? *sources.xdg_data_dirs : kDefaultXdgDataDirs;
  std::stringstream in(dirs);
  std::string entry;
  // An empty entry, as in "/a::/b", isn't absolute and so drops out here.
  while (std::getline(in, entry, ':')) {
    const fs::path p(entry);
    if (p.is_absolute()) add_unique(out.folders, p / kAppDir);
  }
  return out;
}

fs::path data_files_dir(const DataSearchPath& path) {
  if (path.folders.empty()) return {};
  // Returned without looking for the marker file.
  if (path.chosen) return path.folders.front();
  for (const auto& folder : path.folders)
    if (path_exists(folder / kDataMarkerFile)) return folder;
  return path.folders.front();
}

std::optional<fs::path> find_data_file(const DataSearchPath& path, const fs::path& relative) {
  for (const auto& folder : path.folders)
    if (path_exists(folder / relative)) return folder / relative;
  return std::nullopt;
}

void set_data_root_option(fs::path option) {
  ProcessSources& s = process_sources();
  std::lock_guard lock(s.mutex);
  s.option = std::move(option);
}

void set_executable_dir(fs::path base_dir) {
  ProcessSources& s = process_sources();
  std::lock_guard lock(s.mutex);
  s.base_dir = std::move(base_dir);
}

DataSearchPath current_data_path() {
  ProcessSources& s = process_sources();
  DataRootSources sources;
  {
    std::lock_guard lock(s.mutex);
    // Read at most once: even an empty result is stored and stops another try, though
    // set_executable_dir() can still replace it.
    if (!s.base_dir) s.base_dir = executable_dir_from_proc();
    sources.option = s.option;
    sources.base_dir = *s.base_dir;
  }
  sources.env = env_var(kDataRootEnv);
  sources.install_dir = DM_DATA_INSTALL_DIR;
  sources.xdg_data_dirs = env_var("XDG_DATA_DIRS");
  return data_search_path(sources);
}

fs::path data_files_dir() { return data_files_dir(current_data_path()); }

std::optional<fs::path> find_data_file(const fs::path& relative) {
  return find_data_file(current_data_path(), relative);
}

std::string describe(const DataSearchPath& path) {
  std::string out;
  for (const auto& folder : path.folders) {
    if (!out.empty()) out += ", ";
    out += folder.string();
  }
  return out;
}

}  // namespace eng
