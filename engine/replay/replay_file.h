#pragma once
// Recordings of a run: what the game was started with (version, data files, seed, stored
// settings, launch settings) and, per frame, the input state after the input step and the
// frame's real step. Never game state, except hashes of it once a second and at the end,
// so a replay can say where it parted from the recording.
//
// File layout (little-endian; "v" is an unsigned LEB128 varint, "s" a v length and bytes):
//   "DMRP" u16 format
//   s game_version  v data_files {s name, u64 hash}  u64 seed
//   v stored {s key, zigzag-v value}  v settings {s key, s value}  v meta {s key, s value}
//   v frame_count  v frame_bytes  frame_bytes of frames
//   v checkpoints {v frame_delta, u64 hash}  u64 final_hash  u64 checksum of all before
// Each frame starts with a v field mask saying what differs from the previous frame; a mask
// of 0 is followed by v n: n more frames exactly like the previous one.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/hash.h"
#include "engine/input/input.h"

namespace eng {

// What a frame's input step did besides the input model: presses that reached the 2D layer.
// The kinds are the run loop's; the file only carries them.
struct ReplayEvent {
  std::uint32_t kind = 0;
  std::int32_t code = 0;
  float x = 0, y = 0, w = 0, h = 0;  // a position and the viewport it was taken in
  std::string name;                  // a button's object name
  bool operator==(const ReplayEvent&) const = default;
};

struct ReplayFrame {
  Nanos step = 0;  // the frame's real step
  InputState input;
  int screen_width = 0, screen_height = 0;
  std::vector<ReplayEvent> events;
};

struct ReplayCheckpoint {
  std::uint64_t frame = 0;  // frames run when the hash was taken (1 = after the first)
  std::uint64_t hash = 0;
};

struct ReplayDataFile {
  std::string name;
  std::uint64_t hash = 0;
};

struct ReplayHeader {
  std::string game_version;
  std::vector<ReplayDataFile> data_files;  // sorted by name
  std::uint64_t seed = 0;
  std::map<std::string, std::int32_t> stored;   // the store's keys at the start
  std::map<std::string, std::string> settings;  // launch settings that shape the run
  std::map<std::string, std::string> meta;      // for the player: level, vehicle, date
};

// Format 2 is laid out as 1; its settings also carry the build ("build.*") and the
// player's settings ("user.*"), without which a format 1 recording is replayed as before.
// A game that reads only format 1 would replay a format 2 file without them, wrongly: the
// number tells it to refuse.
inline constexpr std::uint16_t kReplayFormat = 2;
inline constexpr std::uint16_t kReplayOldestFormat = 1;

// Limits a loaded file must keep; anything past them is refused, not allocated.
inline constexpr std::size_t kReplayMaxString = 4096;
inline constexpr std::size_t kReplayMaxEntries = 4096;
inline constexpr std::uint64_t kReplayMaxFrames = 60ull * 60 * 60 * 24 * 8;  // 8 days at 60 Hz
inline constexpr std::size_t kReplayMaxEvents = 256;                         // per frame
inline constexpr std::size_t kReplayMaxPointer = 256;                        // pointer presses per frame

// Appends frames as they are run and writes the file.
class ReplayWriter {
 public:
  explicit ReplayWriter(ReplayHeader header) : header_(std::move(header)) {}
  ReplayHeader& header() { return header_; }
  void add_frame(const ReplayFrame& frame);
  void add_checkpoint(std::uint64_t hash) { checkpoints_.push_back({frames_, hash}); }
  std::uint64_t frame_count() const { return frames_; }
  // The whole file with final_hash as the state after the last frame.
  std::vector<std::uint8_t> bytes(std::uint64_t final_hash) const;

 private:
  void flush_run();
  ReplayHeader header_;
  std::vector<std::uint8_t> frames_bytes_;
  std::vector<ReplayCheckpoint> checkpoints_;
  ReplayFrame last_;
  std::uint64_t frames_ = 0;
  std::uint64_t pending_repeats_ = 0;
};

// A loaded, fully checked recording. Its frames are decoded one by one with FrameCursor.
struct Replay {
  ReplayHeader header;
  std::uint64_t frame_count = 0;
  std::vector<std::uint8_t> frame_bytes;
  std::vector<ReplayCheckpoint> checkpoints;  // strictly increasing frames
  std::uint64_t final_hash = 0;
};

// Parses and checks a whole file held in memory: every length, count and frame is bounds-
// checked, the checksum must match, and the frames must decode to exactly frame_count. On
// any fault returns nullopt with the reason in error. Safe on arbitrary bytes.
std::optional<Replay> parse_replay(std::span<const std::uint8_t> bytes, std::string& error);

class FrameCursor {
 public:
  explicit FrameCursor(const Replay& replay) : replay_(&replay) {}
  // The next frame into out; false after the last one (or on a fault, with error set).
  bool next(ReplayFrame& out);
  std::uint64_t frames_read() const { return read_; }
  const std::string& error() const { return error_; }

 private:
  const Replay* replay_;
  std::size_t pos_ = 0;
  std::uint64_t read_ = 0;
  std::uint64_t repeats_ = 0;
  ReplayFrame last_;
  std::string error_;
};

}  // namespace eng
