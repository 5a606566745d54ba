// The recording loader on arbitrary bytes, and what playback does with a file it accepts:
// decoding every frame and reading the launch and player settings out of its header. A
// refusal with a reason is the only acceptable failure.
//
// The last 8 bytes are a checksum of the rest, which a mutated input would almost never
// match: the target seals each input with the right one, so the fuzzer reaches the parser
// behind it (the checksum's own check is the unit tests').
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/build_id.h"
#include "app/replay_run.h"
#include "engine/replay/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  if (bytes.size() >= 8) {
    eng::Hash64 sum;
    sum.bytes(bytes.data(), bytes.size() - 8);
    for (std::size_t i = 0; i < 8; ++i)
      bytes[bytes.size() - 8 + i] = static_cast<std::uint8_t>(sum.value() >> (8 * i));
  }
  std::string error;
  const auto replay = eng::parse_replay(bytes, error);
  if (!replay) {
    if (error.empty()) __builtin_trap();  // refused without a reason
    return 0;
  }
  // Accepted: every frame decodes, exactly frame_count of them, and writes back to a file
  // that reads as the same recording.
  eng::ReplayWriter writer(replay->header);
  eng::FrameCursor cursor(*replay);
  eng::ReplayFrame frame;
  std::size_t next = 0;
  while (cursor.next(frame)) {
    writer.add_frame(frame);
    for (; next < replay->checkpoints.size() && replay->checkpoints[next].frame == writer.frame_count();
         ++next)
      writer.add_checkpoint(replay->checkpoints[next].hash);
  }
  if (!cursor.error().empty() || cursor.frames_read() != replay->frame_count) __builtin_trap();
  const auto again = eng::parse_replay(writer.bytes(replay->final_hash), error);
  if (!again || again->frame_count != replay->frame_count ||
      again->header.settings != replay->header.settings || again->header.stored != replay->header.stored ||
      again->checkpoints.size() != next)
    __builtin_trap();
  (void)app::options_from_settings(replay->header.settings, {}, error);
  (void)app::user_settings_from(replay->header.settings, error);
  (void)app::build_difference(replay->header.settings);
  return 0;
}
