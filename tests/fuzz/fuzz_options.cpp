// The command line on arbitrary arguments (one per line of the input): it parses, or it
// refuses with status 2 and a message; every accepted number is finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  for (std::string arg; std::getline(in, arg) && args.size() < 64;) args.push_back(arg);
  const app::Parsed p = app::parse_options(args);
  if (p.exit_now) {
    if (*p.exit_now != 0 && *p.exit_now != 2) __builtin_trap();
    if (p.message.empty()) __builtin_trap();
    return 0;
  }
  const auto& o = p.options;
  if (!std::isfinite(o.step) || o.step <= 0 || !std::isfinite(o.ad_latency) ||
      !std::isfinite(o.screenshot_at))
    __builtin_trap();
  if (o.seconds && (!std::isfinite(*o.seconds) || *o.seconds <= 0)) __builtin_trap();
  return 0;
}
