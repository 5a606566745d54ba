#pragma once
// Each run's log lines also go to a file in the state directory
// ($XDG_STATE_HOME/drift-missions, else ~/.local/state/drift-missions), named by the start
// time; the files of the last three runs are kept, older ones removed.
#include <filesystem>
#include <fstream>
#include <string>

namespace app {

inline constexpr int kKeptRunLogs = 3;

// Opens a new run log in dir and removes all but the newest `keep` run logs there. The
// stream is left closed and error set when the file cannot be made.
std::filesystem::path open_run_log(const std::filesystem::path& dir, std::ofstream& out, std::string& error,
                                   int keep = kKeptRunLogs);

}  // namespace app
