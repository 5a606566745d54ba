#pragma once
// Where the game's shipped files (the *.toml data, sprites, fonts) are read from. The search
// path, first to last:
//   1. --data-root DIR, else the DM_DATA_DIR environment variable (read at every look-up,
//      so tests may point it elsewhere while the game runs);
//   2. the folder beside the executable: BASE/data (a build tree or an unpacked archive),
//      then BASE/../share/games/drift-missions and BASE/../share/drift-missions (an
//      installed prefix, even one moved elsewhere);
//   3. the install prefix's data folder, as configured at build time;
//   4. each folder of $XDG_DATA_DIRS (default /usr/local/share:/usr/share) + /drift-missions.
// The data files are all read from one folder: the chosen root when one was given (so a
// missing file there is an error, never a silent fall-back), else the first folder on the
// path that holds gameplay.toml. Other files (fonts, sprites) are looked up one by one along
// the whole path, so a root holding only edited *.toml files still finds the shipped font.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace eng {

inline constexpr const char* kDataRootEnv = "DM_DATA_DIR";
// The file whose presence marks a folder as holding the game's data files.
inline constexpr const char* kDataMarkerFile = "gameplay.toml";

struct DataRootSources {
  std::filesystem::path option;       // --data-root; empty when not given
  std::optional<std::string> env;     // DM_DATA_DIR; empty or unset counts as not given
  std::filesystem::path base_dir;     // the executable's folder; empty when unknown
  std::filesystem::path install_dir;  // the configured prefix's data folder
  std::optional<std::string> xdg_data_dirs;
};

struct DataSearchPath {
  std::vector<std::filesystem::path> folders;  // in search order, no repeats
  bool chosen = false;                         // folders.front() was given by the option or the environment
};

// The search path the sources describe, without touching the file system. Relative entries
// of $XDG_DATA_DIRS are ignored (the XDG rules ask for absolute paths); a relative
// --data-root is made absolute against the working directory.
DataSearchPath data_search_path(const DataRootSources& sources);

// The folder the data files are read from (see above); the first folder of the path when
// none holds the marker file, so the error about the missing file names a real place.
std::filesystem::path data_files_dir(const DataSearchPath& path);

// The first folder/relative that exists, or nullopt.
std::optional<std::filesystem::path> find_data_file(const DataSearchPath& path,
                                                    const std::filesystem::path& relative);

// The process-wide sources: set once at start by the app (the option and SDL's base path);
// before that, the executable's folder comes from /proc/self/exe. The environment variables
// are read afresh at every call of current_data_path().
void set_data_root_option(std::filesystem::path option);
void set_executable_dir(std::filesystem::path base_dir);
DataSearchPath current_data_path();

// current_data_path() shorthands.
std::filesystem::path data_files_dir();
std::optional<std::filesystem::path> find_data_file(const std::filesystem::path& relative);

// The folders of a search path as one line for messages: "A, B, C".
std::string describe(const DataSearchPath& path);

}  // namespace eng
