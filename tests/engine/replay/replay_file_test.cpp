/*
 * Checks the recording format from both sides. Frames written by eng::ReplayWriter must come back
 * unchanged through eng::parse_replay and eng::FrameCursor, an hour of input must stay small, and
 * damaged or made-up files must be refused. header(), frame() and bytes_of() make valid recordings
 * with the real writer; RawFile puts bytes together by hand for values the writer would not
 * produce. Reading has two stages, which the first test follows: parse_replay checks the file and
 * yields the header, counts and checkpoints, then the cursor hands out the frames in order.
 */
#include "engine/replay/replay_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace {

// One frame at 60 Hz in nanoseconds, rounded up from 16,666,666.67.
constexpr eng::Nanos kStep = 16'666'667;

// Fills each list so that none is tested empty, with a negative stored value and a hash that needs
// all eight bytes. The round-trip test calls this again for its expected values, so it must return
// the same thing each time.
eng::ReplayHeader header() {
  eng::ReplayHeader h;
  h.game_version = "drift-missions 0.1.0";
  h.data_files = {{"gameplay.toml", 0x1234567890abcdefull}, {"vehicles.toml", 7}};
  h.seed = 42;
  h.stored = {{"TotalCoins", 450}, {"UnlockMode1", -3}};
  h.settings = {{"headless", "1"}, {"step", "0.016666666666666666"}};
  h.meta = {{"date", "20261223-171500"}};
  return h;
}

eng::ReplayFrame frame(eng::Nanos step = kStep) {
  eng::ReplayFrame f;
  f.step = step;
  f.screen_width = 1280;
  f.screen_height = 720;
  return f;
}

// Compares exactly, with no tolerance, since a replay must feed back the very same input.
void expect_same(const eng::ReplayFrame& a, const eng::ReplayFrame& b, std::size_t i) {
  EXPECT_EQ(a.step, b.step) << "frame " << i;
  EXPECT_EQ(a.input.held, b.input.held) << "frame " << i;
  EXPECT_EQ(a.input.down, b.input.down) << "frame " << i;
  EXPECT_EQ(a.input.up, b.input.up) << "frame " << i;
  // Compared as bits because -0.f == 0.f is true, and a lost sign would go unseen.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(a.input.scripted_throttle),
            std::bit_cast<std::uint32_t>(b.input.scripted_throttle));
  EXPECT_EQ(a.input.scripted_steer, b.input.scripted_steer) << "frame " << i;
  EXPECT_EQ(a.input.scripted_handbrake, b.input.scripted_handbrake) << "frame " << i;
  EXPECT_EQ(a.input.analog.throttle, b.input.analog.throttle) << "frame " << i;
  EXPECT_EQ(a.input.analog.steer, b.input.analog.steer) << "frame " << i;
  EXPECT_EQ(a.input.analog.handbrake, b.input.analog.handbrake) << "frame " << i;
  EXPECT_EQ(a.input.analog.key_steer, b.input.analog.key_steer) << "frame " << i;
  // Fatal, so that the loop below cannot index past the shorter list. It leaves only this
  // function; the caller goes on to the next frame.
  ASSERT_EQ(a.input.pointer.size(), b.input.pointer.size()) << "frame " << i;
  for (std::size_t p = 0; p < a.input.pointer.size(); ++p) {
    EXPECT_EQ(a.input.pointer[p].position, b.input.pointer[p].position);
    EXPECT_EQ(a.input.pointer[p].down, b.input.pointer[p].down);
  }
  EXPECT_EQ(a.input.pad_held, b.input.pad_held) << "frame " << i;
  EXPECT_EQ(a.input.pad_down, b.input.pad_down) << "frame " << i;
  EXPECT_EQ(a.screen_width, b.screen_width) << "frame " << i;
  EXPECT_EQ(a.screen_height, b.screen_height) << "frame " << i;
  EXPECT_EQ(a.events, b.events) << "frame " << i;
}

std::vector<std::uint8_t> bytes_of(const std::vector<eng::ReplayFrame>& frames,
                                   std::uint64_t final_hash = 99) {
  eng::ReplayWriter w(header());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    w.add_frame(frames[i]);
    // A checkpoint follows every third frame. The first comes after i = 2, so it stands at frame 3
    // with hash 1002; 40 frames give 13 of them.
    if (i % 3 == 2) w.add_checkpoint(1000 + i);
  }
  return w.bytes(final_hash);
}

TEST(ReplayFile, FramesComeBackExactlyAsWritten) {
  // Each row changes one thing, some only for one frame, with runs of plain frames between,
  // so every field is written, carried over and cleared again.
  std::vector<eng::ReplayFrame> frames;
  // Appends n copies of the last frame with the one-frame parts (presses, releases, pointers,
  // events) cleared; held keys, sticks, step and screen size carry over. The edits between calls
  // go to frames.back(), the last copy made.
  auto plain = [&](int n) {
    for (int i = 0; i < n; ++i) {
      eng::ReplayFrame f = frames.empty() ? frame() : frames.back();
      f.input.down = f.input.up = 0;
      f.input.pad_down = 0;
      f.input.pointer.clear();
      f.events.clear();
      frames.push_back(f);
    }
  };
  frames.push_back(frame());
  plain(5);
  frames.back().input.held = 1ull << static_cast<int>(eng::Key::W);
  frames.back().input.down = frames.back().input.held;
  plain(1);
  frames.back().input.scripted_throttle = -0.f;  // a negative zero keeps its sign bit
  frames.back().input.scripted_steer = 0.3f;
  frames.back().input.scripted_handbrake = true;
  plain(2);
  frames.back().input.analog = {.throttle = 0.75f, .steer = -1.f, .handbrake = true};
  plain(1);
  frames.back().input.analog.key_steer = 1;  // the D-pad steering right
  frames.back().input.pointer = {{{640.5f, 360.f}, true}, {{10.f, 700.f}, false}};
  plain(1);
  // The pad's look-back held over frames, its reset pressed in one.
  frames.back().input.pad_held = 1u << static_cast<unsigned>(eng::Action::LookBack);
  frames.back().input.pad_down =
      frames.back().input.pad_held | 1u << static_cast<unsigned>(eng::Action::Reset);
  plain(2);
  frames.back().input.pad_held = 0;
  plain(1);
  frames.back().step = 33'000'000;  // a slow frame in a window
  frames.back().events = {{.kind = 4, .name = "PlayBtn"},
                          {.kind = 1, .code = -7, .x = 1, .y = 2, .w = 1280, .h = 720}};
  plain(1);
  // Taken from held before the next line clears it; the other way round no key would be released.
  frames.back().input.up = frames.back().input.held;
  frames.back().input.held = 0;
  frames.back().screen_width = 1920;
  // Longer than 127, the most a one-byte varint holds, so a run of equal frames needs a longer
  // count. This brings the total to 315 frames.
  plain(300);

  std::string error;
  const auto r = eng::parse_replay(bytes_of(frames, 0xfeedull), error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->frame_count, frames.size());
  EXPECT_EQ(r->header.game_version, "drift-missions 0.1.0");
  ASSERT_EQ(r->header.data_files.size(), 2u);
  EXPECT_EQ(r->header.data_files[0].hash, 0x1234567890abcdefull);
  EXPECT_EQ(r->header.seed, 42u);
  EXPECT_EQ(r->header.stored, header().stored);
  EXPECT_EQ(r->header.settings, header().settings);
  EXPECT_EQ(r->header.meta, header().meta);
  EXPECT_EQ(r->final_hash, 0xfeedull);
  // 315 frames give 105 checkpoints, the last one after i = 314, at frame 315.
  ASSERT_EQ(r->checkpoints.size(), frames.size() / 3);
  EXPECT_EQ(r->checkpoints[0].frame, 3u);
  EXPECT_EQ(r->checkpoints[0].hash, 1002u);
  EXPECT_EQ(r->checkpoints.back().frame, frames.size() / 3 * 3);

  eng::FrameCursor cursor(*r);
  eng::ReplayFrame got;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    ASSERT_TRUE(cursor.next(got)) << "frame " << i << ": " << cursor.error();
    expect_same(frames[i], got, i);
  }
  // next() returns false both at the end and on bad data; the empty error shows that this is the
  // end.
  EXPECT_FALSE(cursor.next(got));
  EXPECT_TRUE(cursor.error().empty());
}

TEST(ReplayFile, AnHourOfDrivingIsWellUnderAMegabyte) {
  // 60 Hz for an hour with a steering stick moving every frame for a fifth of the time and
  // keys changing twice a second: far busier than play.
  eng::ReplayWriter w(header());
  eng::ReplayFrame f = frame();
  // 60 frames * 60 s * 60 min = 216,000 frames, with one checkpoint a second, 3,600 in all.
  for (int i = 0; i < 60 * 60 * 60; ++i) {
    f.input.down = f.input.up = 0;
    if (i % 30 == 0) {
      // Flips one of eight keys in turn. At i = 0 bit 0 goes down, at i = 30 bit 1, and at i = 240
      // bit 0 comes round again and goes up. The presses and releases are worked out from the old
      // held value, so it is replaced last.
      const std::uint64_t held = f.input.held ^ (1ull << (i / 30 % 8));
      f.input.down = held & ~f.input.held;
      f.input.up = f.input.held & ~held;
      f.input.held = held;
    }
    // Rises from 0 to 59/60 over the first 60 frames of each 300, then stays there until the next
    // rise.
    if (i % 300 < 60) f.input.analog.steer = static_cast<float>(i % 300) / 60.f;
    w.add_frame(f);
    if (i % 60 == 59) w.add_checkpoint(static_cast<std::uint64_t>(i));
  }
  const auto bytes = w.bytes(0);
  // 1,048,576 bytes over 216,000 frames leaves under five bytes a frame, so unchanged fields
  // cannot be written out each time.
  EXPECT_LT(bytes.size(), 1u << 20) << bytes.size() << " bytes";
  std::string error;
  const auto r = eng::parse_replay(bytes, error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->frame_count, 216000u);
  EXPECT_EQ(r->checkpoints.size(), 3600u);
}

// A file laid out by hand, so a test can put any value in any field and still pass the
// checksum: what a hostile file would do.
struct RawFile {
  // Four letters, then the format number in two bytes, low byte first. The newer-format case
  // replaces this whole start to put a 9 there.
  std::vector<std::uint8_t> b{'D', 'M', 'R', 'P', 1, 0};
  // A varint: seven bits a byte, lowest first, with the top bit set while more follow. 300 becomes
  // 0xAC 0x02, and a full 64-bit value takes ten bytes.
  RawFile& v(std::uint64_t x) {
    for (; x >= 0x80; x >>= 7) b.push_back(static_cast<std::uint8_t>(x | 0x80));
    b.push_back(static_cast<std::uint8_t>(x));
    return *this;
  }
  // Low byte first whatever the machine's own byte order; n is at most 8.
  RawFile& fixed(std::uint64_t x, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
    return *this;
  }
  // The length goes first and no terminating zero is written.
  RawFile& s(std::string_view t) {
    v(t.size());
    b.insert(b.end(), t.begin(), t.end());
    return *this;
  }
  RawFile& raw(std::initializer_list<std::uint8_t> bytes) {
    b.insert(b.end(), bytes);
    return *this;
  }
  // version, no data files, seed, no stored keys, settings or notes.
  RawFile& empty_header() { return s("v").v(0).fixed(0, 8).v(0).v(0).v(0); }
  // Hashes everything laid out so far and appends the eight bytes to a copy, so b itself can still
  // be extended.
  std::vector<std::uint8_t> sealed() const {
    eng::Hash64 h;
    h.bytes(b.data(), b.size());
    std::vector<std::uint8_t> out = b;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(h.value() >> (8 * i)));
    return out;
  }
};

TEST(ReplayFile, HostileFilesAreRefusedWithAReason) {
  // reason is a piece of the expected message. Matching it shows that the parser stopped at the
  // value under test and not at some earlier mistake in the layout.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  // Takes all 64 bits, so a bounds check that adds to it or multiplies it before comparing would
  // wrap round and pass.
  const std::uint64_t huge = 0xffffffffffffffffull;
  // After the header come the frame count, the byte length of the frame data, the data itself, the
  // checkpoint count with any checkpoints, and the final hash. Cases aimed at the frame data give
  // its true length, so the parser gets as far as the bad value: the run past the count is 1, 5, 0
  // and a ten-byte varint, 13 bytes.
  const std::vector<Case> cases = {
      {"empty", {}, "not a recording"},
      {"another file", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "not a recording"},
      {"newer format", RawFile{{'D', 'M', 'R', 'P', 9, 0}}.empty_header().sealed(), "format 9"},
      {"huge string", RawFile{}.v(huge).sealed(), "longer than"},
      {"string past the end", RawFile{}.v(100).raw({'a'}).sealed(), "ends early"},
      {"overlong varint",
       RawFile{}.raw({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f}).sealed(), "too long"},
      {"huge file list", RawFile{}.s("v").v(huge).sealed(), "too many data files"},
      {"stored value past 32 bits", RawFile{}.s("v").v(0).fixed(0, 8).v(1).s("k").v(1ull << 40).sealed(),
       "past 32 bits"},
      {"huge frame count", RawFile{}.empty_header().v(huge).v(0).v(0).fixed(0, 8).sealed(),
       "too many frames"},
      {"frames past the end", RawFile{}.empty_header().v(1).v(500).raw({1, 5}).sealed(), "past the end"},
      {"fewer frames than counted", RawFile{}.empty_header().v(3).v(2).raw({1, 5}).v(0).fixed(0, 8).sealed(),
       "end after 1 of 3"},
      {"more frames than counted",
       RawFile{}.empty_header().v(1).v(4).raw({1, 5, 1, 6}).v(0).fixed(0, 8).sealed(),
       "past the frame count"},
      {"a run past the count",
       RawFile{}.empty_header().v(2).v(13).raw({1, 5, 0}).v(huge).v(0).fixed(0, 8).sealed(),
       "repeated frames"},
      {"a run before any frame", RawFile{}.empty_header().v(2).v(2).raw({0, 2}).v(0).fixed(0, 8).sealed(),
       "repeated frames"},
      {"unknown field", RawFile{}.empty_header().v(1).v(3).raw({0x80, 0x10, 5}).v(0).fixed(0, 8).sealed(),
       "unknown field"},
      {"huge pointer list",
       RawFile{}.empty_header().v(1).v(11).v(64).v(huge).raw({}).v(0).fixed(0, 8).sealed(),
       "too many pointer presses"},
      {"flag of 2", RawFile{}.empty_header().v(1).v(10).v(16).fixed(0, 8).raw({2}).v(0).fixed(0, 8).sealed(),
       "neither 0 nor 1"},
      {"hash after the last frame",
       RawFile{}.empty_header().v(1).v(2).raw({1, 5}).v(1).v(2).fixed(0, 8).fixed(0, 8).sealed(),
       "outside the frames"},
      {"trailing bytes", RawFile{}.empty_header().v(0).v(0).v(0).fixed(0, 8).raw({7}).sealed(),
       "after the end"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(eng::parse_replay(c.bytes, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  // The hand layout itself is sound: the same shape with sane values loads.
  std::string error;
  // {1, 5} is a frame whose field mask has only the step, 5; {0, 2} has an empty mask and repeats
  // that frame twice. Together they make the three frames counted.
  EXPECT_TRUE(eng::parse_replay(
      RawFile{}.empty_header().v(3).v(4).raw({1, 5, 0, 2}).v(0).fixed(0, 8).sealed(), error))
      << error;
}

TEST(ReplayFile, EveryCutOrFlippedByteIsCaught) {
  std::vector<eng::ReplayFrame> frames(40, frame());
  // These two changes break up the run of equal frames, so the file holds full records, a named
  // event and repeats for the loop to damage.
  frames[3].input.held = 5;
  frames[9].events = {{.kind = 4, .name = "StartMissionClick"}};
  const auto good = bytes_of(frames);
  // Each position is tried twice: the file cut to its first n bytes, which includes the empty
  // file, and the full-length file with one bit of byte n turned over.
  for (std::size_t n = 0; n < good.size(); ++n) {
    std::string error;
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(eng::parse_replay(cut, error)) << "cut at " << n;
    std::vector<std::uint8_t> flipped = good;
    flipped[n] ^= 0x20;
    EXPECT_FALSE(eng::parse_replay(flipped, error)) << "flipped at " << n;
  }
}

}  // namespace
