// The input-script parser on arbitrary bytes: a script either parses or names its line.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/input/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  eng::ScriptError error{};
  const auto commands = eng::parse_script(in, error);
  if (!commands && error.line <= 0) __builtin_trap();  // a refusal must name its line
  if (commands)
    for (std::size_t i = 1; i < commands->size(); ++i)
      if ((*commands)[i].at < (*commands)[i - 1].at || (*commands)[i].at < 0) __builtin_trap();
  return 0;
}
