#pragma once
// The one way the game reads and writes its own small files (settings, ghosts, recordings,
// scripts, models, the controller database, fonts, data files): the operating system's file
// calls, kept out of the portable core. escape_controls (engine/core/escape.h) comes along
// for the messages that quote a file.
//
// Reading: only a regular file is read (or a link to one); it is opened without blocking,
// so a FIFO at the name is refused instead of hanging the start, and read up to a cap per
// kind, so /dev/zero or a runaway file cannot take the memory. A read error is retried a
// few times before it is reported. Every error names the file.
//
// Writing: a temporary file with a unique name beside the target (NAME.XXXXXX.tmp), created
// exclusively (a planted link or file at that name is never followed or reused), written,
// flushed to disk, renamed over the target, then the folder flushed, so a crash or a power
// cut leaves the old file or the new one, whole, and two writers never share a temporary.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/escape.h"

namespace eng {

inline constexpr std::size_t kKiB = 1024;
inline constexpr std::size_t kMiB = 1024 * kKiB;

enum class FileReadStatus {
  Ok,
  Missing,  // nothing at the name (or a folder on the way is missing)
  Refused,  // not a regular file, or larger than the cap: nothing was read
  Failed,   // the file is there but could not be read (permissions, I/O error)
};

struct FileRead {
  FileReadStatus status = FileReadStatus::Missing;
  std::string bytes;  // the whole file when Ok
  std::string error;  // "FILE: what is wrong" unless Ok
  bool ok() const { return status == FileReadStatus::Ok; }
};

// Reads the whole of file, at most max_bytes. what names the kind of file in the message
// about its size ("larger than the 1 MiB a settings file may hold").
FileRead read_small_file(const std::filesystem::path& file, std::size_t max_bytes, std::string_view what);

// Replaces path with text through a unique temporary file, as described above; creates the
// missing folders. False with error set on failure: the old file, if any, is left as it
// was and no temporary file stays behind. mode is the new file's permission bits.
bool write_file_atomically(const std::filesystem::path& path, std::string_view text, std::string& error,
                           unsigned mode = 0644);

// The temporary name write_file_atomically uses for path is path + ".XXXXXX.tmp" (older
// versions used path + ".tmp"); this is whether name, a file name without its folder, has
// the shape of one. Only folders of the game's own hold such names.
bool is_temp_file_name(std::string_view name);

// Removes the temporary files of killed writes in dir (not its subfolders) whose last
// change is at least min_age old; returns how many went. A writer still at work keeps its
// file: two copies of the game may share the settings folder.
// With a target name, only the temporary files of that file go (the folder may be shared).
int remove_stale_temp_files(const std::filesystem::path& dir, std::chrono::seconds min_age,
                            std::string_view target_name = {});

}  // namespace eng
