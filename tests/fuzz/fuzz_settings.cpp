// settings.toml on arbitrary text: every fault is a problem with a line, never a crash, and
// the file the game writes from what it read reads back with no problem and the same values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/platform/user_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  eng::UserSettings read;
  read.problems = eng::parse_settings(text, eng::settings_table(read));
  for (const eng::SettingsProblem& p : read.problems)
    if (p.line < 0 || p.message.empty()) __builtin_trap();
  eng::UserSettings defaults;
  const std::string written =
      eng::format_settings(eng::settings_table(read), eng::settings_table(defaults), "fuzz");
  eng::UserSettings again;
  again.problems = eng::parse_settings(written, eng::settings_table(again));
  if (!again.problems.empty()) __builtin_trap();
  eng::UserSettings defaults2;
  if (eng::format_settings(eng::settings_table(again), eng::settings_table(defaults2), "fuzz") != written)
    __builtin_trap();
  return 0;
}
