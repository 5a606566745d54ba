#pragma once
// A user's settings file: TOML ([sections] of key = value with booleans, numbers and
// "strings"), read against a table that declares every setting once with its default, its
// limits and a description. Reading never throws: an unknown key or a value out of its
// limits is reported with its line and that setting keeps its default; a file that is not
// TOML (a syntax error, a key set twice) is reported with the line and every setting keeps
// its default. Writing produces the commented file a user can edit, and
// replaces the old one atomically (a temporary file beside it, then a rename), so a crash
// mid-write leaves the old file or the new one, never half of either.
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/platform/data_dir.h"
#include "engine/platform/files/file_io.h"

namespace eng {

// One declared setting, bound to the field it fills.
struct SettingDef {
  std::string_view section;  // "" for the top
  std::string_view key;
  std::string_view description;  // one line, written above it as a comment
  std::variant<bool*, int*, float*, std::string*> field;
  double min = 0, max = 0;                // numbers: inclusive limits
  std::vector<std::string> choices = {};  // strings: the allowed values; empty allows any
  std::vector<int> allowed = {};          // whole numbers: the allowed values; empty allows the range
  std::string (*note)(int) = nullptr;     // whole numbers: a reminder written beside the value
};

struct SettingsProblem {
  int line = 0;  // 1-based; 0 for the file as a whole
  std::string message;
  // The file is no TOML at all (a syntax error, a key set twice): no setting came from it,
  // so it is not to be replaced by one written from the defaults.
  bool whole_file = false;
};

// Sets every field of the table to the value in text, or leaves its default. Fields are
// expected to hold their defaults on entry.
std::vector<SettingsProblem> parse_settings(std::string_view text, const std::vector<SettingDef>& table);

// The whole file: a header comment, then each setting under its section with its
// description and default as comments.
std::string format_settings(const std::vector<SettingDef>& table, const std::vector<SettingDef>& defaults,
                            std::string_view header);

// $XDG_CONFIG_HOME/drift-missions/settings.toml (default ~/.config/...); empty path with
// error set when neither is known.
UserDir resolve_settings_file(const EnvLookup& env);

}  // namespace eng
