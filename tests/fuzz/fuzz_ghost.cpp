// The ghost loader on arbitrary bytes: a track, or a refusal with a reason. A track it
// accepts writes back to bytes that read as the same track.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "content/ghost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto track = content::parse_ghost(std::span<const std::uint8_t>(data, size), error);
  if (!track) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  const auto again = content::parse_ghost(content::encode_ghost(*track), error);
  if (!again || again->samples.size() != track->samples.size() || again->level != track->level ||
      again->mission_type != track->mission_type)
    __builtin_trap();
  if (!track->samples.empty()) (void)track->at(track->samples.back().t * 0.5f);
  return 0;
}
