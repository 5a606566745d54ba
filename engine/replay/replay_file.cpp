/*
 * Turns per-frame input into a compact byte stream and back. ReplayWriter compares each frame with
 * the one before and appends a mask and the fields that differ, counting identical frames as a
 * run; bytes() then wraps the stream in header, checkpoints and checksum. parse_replay undoes the
 * wrapping, keeps the frames encoded and runs them once through a FrameCursor, so a bad frame is
 * found at load. Writer and cursor both keep a last_ frame and must treat it alike, since a frame
 * is stored only as its difference from it.
 */
#include "engine/replay/replay_file.h"

#include <bit>
#include <cstring>

namespace eng {
namespace {

constexpr char kMagic[4] = {'D', 'M', 'R', 'P'};
// Longest frame step taken from a file: the window loop caps a stall at a tenth of this.
constexpr std::uint64_t kMaxStepNs = 10'000'000'000ull;

// What a frame's mask says follows it. Steps, held keys, axes and the screen carry over
// from the previous frame; went-down/up keys, pointer presses and events are this frame's.
enum Field : std::uint64_t {
  // The bits also set the order of the bytes: add_frame writes and read_fields reads the fields
  // from the lowest bit up. A field moved in only one of them would shift everything after it.
  kStep = 1,
  kHeld = 2,
  kDown = 4,
  kUp = 8,
  kScripted = 16,
  kAnalog = 32,
  kPointer = 64,
  kScreen = 128,
  kEvents = 256,
  kPad = 512,        // the pad's action buttons, held and went down (older files have none)
  kPadSteer = 1024,  // the pad's on/off steering buttons, eased as keys are (older files have none)
  // The sum of the bits above. read_fields refuses a mask with any other bit, so a new field left
  // out here could be written but not read back.
  kAllFields = 2047,
};

// Appends to a vector it only refers to, so the vector must outlive it. In has a matching reader
// for each method here, and the pairs must change together.
class Out {
 public:
  explicit Out(std::vector<std::uint8_t>& b) : b_(b) {}
  // Seven bits to a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
  // 0x02.
  void v(std::uint64_t x) {
    while (x >= 0x80) {
      b_.push_back(static_cast<std::uint8_t>(x | 0x80));
      x >>= 7;
    }
    b_.push_back(static_cast<std::uint8_t>(x));
  }
  // Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
  // become 0, 1, 2, 3.
  void zz(std::int64_t x) { v((static_cast<std::uint64_t>(x) << 1) ^ static_cast<std::uint64_t>(x >> 63)); }
  void fixed(std::uint64_t x, int n) {
    for (int i = 0; i < n; ++i) b_.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
  }
  void f32(float f) { fixed(std::bit_cast<std::uint32_t>(f), 4); }
  void s(std::string_view str) {
    v(str.size());
    b_.insert(b_.end(), str.begin(), str.end());
  }
  void byte(bool on) { b_.push_back(on ? 1 : 0); }

 private:
  std::vector<std::uint8_t>& b_;
};

// Reads with every access bounds-checked; the first fault sticks and later reads give 0.
class In {
 public:
  In(std::span<const std::uint8_t> b, std::size_t pos = 0) : b_(b), pos_(pos) {}
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::size_t pos() const { return pos_; }
  std::size_t left() const { return b_.size() - pos_; }
  void fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
  }
  std::uint64_t v() {
    std::uint64_t x = 0;
    // Ten bytes at most: nine carry 63 bits, and the tenth, at shift 63, has room for one more. A
    // tenth byte above 1 would overflow or ask for an eleventh, so it is refused.
    for (int shift = 0; shift < 64; shift += 7) {
      if (!need(1)) return 0;
      const std::uint8_t byte = b_[pos_++];
      if (shift == 63 && byte > 1) break;
      x |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
      if (!(byte & 0x80)) return x;
    }
    fail("a number is too long at byte " + std::to_string(pos_));
    return 0;
  }
  std::int64_t zz() {
    const std::uint64_t x = v();
    // Undoes Out::zz: 3 gives 1 ^ -1, which is -2.
    return static_cast<std::int64_t>(x >> 1) ^ -static_cast<std::int64_t>(x & 1);
  }
  std::uint64_t fixed(int n) {
    if (!need(static_cast<std::size_t>(n))) return 0;
    std::uint64_t x = 0;
    for (int i = 0; i < n; ++i) x |= static_cast<std::uint64_t>(b_[pos_++]) << (8 * i);
    return x;
  }
  float f32() { return std::bit_cast<float>(static_cast<std::uint32_t>(fixed(4))); }
  bool byte() {
    const std::uint64_t x = fixed(1);
    if (x > 1) fail("a flag is neither 0 nor 1 at byte " + std::to_string(pos_ - 1));
    return x == 1;
  }
  std::string s() {
    const std::uint64_t n = v();
    // Checked before the copy, so a huge length in the file never becomes an allocation.
    if (n > kReplayMaxString) {
      fail("a text is longer than " + std::to_string(kReplayMaxString) + " bytes");
      return {};
    }
    if (!need(n)) return {};
    std::string out(reinterpret_cast<const char*>(b_.data() + pos_), n);
    pos_ += n;
    return out;
  }
  // A count of entries, each at least min_bytes long, that the rest of the file can hold.
  std::size_t count(std::size_t max, std::size_t min_bytes, const char* what) {
    const std::uint64_t n = v();
    // The limit is tested first, which keeps n * min_bytes from wrapping. The product then stops a
    // short file from claiming many entries: 100 entries of 9 bytes need 900 bytes left.
    if (n > max || n * min_bytes > left()) {
      fail(std::string("too many ") + what + " (" + std::to_string(n) + ")");
      return 0;
    }
    return static_cast<std::size_t>(n);
  }

 private:
  // The reads pass through here before they touch b_. Comparing n with left() cannot overflow as
  // pos_ + n could, and it relies on pos_ never passing the end.
  bool need(std::size_t n) {
    if (!ok()) return false;
    if (n > left()) {
      fail("the file ends early (at byte " + std::to_string(b_.size()) + ")");
      return false;
    }
    return true;
  }
  std::span<const std::uint8_t> b_;
  std::size_t pos_;
  std::string error_;
};

void write_axes(Out& o, float throttle, float steer, bool handbrake) {
  o.f32(throttle);
  o.f32(steer);
  o.byte(handbrake);
}

// Compares bits because == would mislead: -0.0 equals 0.0, so the change would be lost, and a NaN
// differs from itself, so an unchanged one would be written every frame.
bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Carried fields count when they differ from last; per-frame ones count whenever this frame has
// any. Zero therefore means a repeat without presses or events, which add_frame turns into a run.
std::uint64_t mask_of(const ReplayFrame& f, const ReplayFrame& last) {
  const InputState &a = f.input, &b = last.input;
  std::uint64_t m = 0;
  if (f.step != last.step) m |= kStep;
  if (a.held != b.held) m |= kHeld;
  if (a.down) m |= kDown;
  if (a.up) m |= kUp;
  if (!same_bits(a.scripted_throttle, b.scripted_throttle) ||
      !same_bits(a.scripted_steer, b.scripted_steer) || a.scripted_handbrake != b.scripted_handbrake)
    m |= kScripted;
  if (!same_bits(a.analog.throttle, b.analog.throttle) || !same_bits(a.analog.steer, b.analog.steer) ||
      a.analog.handbrake != b.analog.handbrake)
    m |= kAnalog;
  if (!a.pointer.empty()) m |= kPointer;
  if (f.screen_width != last.screen_width || f.screen_height != last.screen_height) m |= kScreen;
  if (!f.events.empty()) m |= kEvents;
  // pad_held carries over but pad_down does not, so a press sets the bit even when the held
  // buttons are unchanged. Both values are then written.
  if (a.pad_held != b.pad_held || a.pad_down) m |= kPad;
  if (!same_bits(a.analog.key_steer, b.analog.key_steer)) m |= kPadSteer;
  return m;
}

void write_map(Out& o, const std::map<std::string, std::string>& m) {
  o.v(m.size());
  for (const auto& [k, val] : m) {
    o.s(k);
    o.s(val);
  }
}

std::map<std::string, std::string> read_map(In& in, const char* what) {
  std::map<std::string, std::string> m;
  // An entry takes at least 2 bytes, the lengths of an empty key and an empty value. If a key
  // comes twice, the later value stays.
  const std::size_t n = in.count(kReplayMaxEntries, 2, what);
  for (std::size_t i = 0; i < n && in.ok(); ++i) {
    std::string k = in.s();
    m[std::move(k)] = in.s();
  }
  return m;
}

// Decodes one frame's fields after its (non-zero) mask onto the previous frame.
void read_fields(In& in, std::uint64_t mask, ReplayFrame& f) {
  // The length of an unknown field is unknown too, so nothing after it could be located.
  if (mask & ~std::uint64_t{kAllFields}) return in.fail("a frame names an unknown field");
  if (mask & kStep) {
    const std::uint64_t step = in.v();
    if (step > kMaxStepNs) return in.fail("a frame step of " + std::to_string(step) + " ns");
    f.step = static_cast<Nanos>(step);
  }
  if (mask & kHeld) f.input.held = in.fixed(8);
  if (mask & kDown) f.input.down = in.fixed(8);
  if (mask & kUp) f.input.up = in.fixed(8);
  if (mask & kScripted) {
    f.input.scripted_throttle = in.f32();
    f.input.scripted_steer = in.f32();
    f.input.scripted_handbrake = in.byte();
  }
  if (mask & kAnalog) {
    f.input.analog.throttle = in.f32();
    f.input.analog.steer = in.f32();
    f.input.analog.handbrake = in.byte();
  }
  if (mask & kPointer) {
    // A press is 9 bytes: two floats and a flag.
    const std::size_t n = in.count(kReplayMaxPointer, 9, "pointer presses in a frame");
    for (std::size_t i = 0; i < n && in.ok(); ++i) {
      PointerPress p;
      p.position.x = in.f32();
      p.position.y = in.f32();
      p.down = in.byte();
      f.input.pointer.push_back(p);
    }
  }
  if (mask & kScreen) {
    // The width is read first: initializers in one declaration run left to right.
    const std::uint64_t w = in.v(), h = in.v();
    if (w > 65536 || h > 65536) return in.fail("a screen size past 65536");
    f.screen_width = static_cast<int>(w);
    f.screen_height = static_cast<int>(h);
  }
  if (mask & kEvents) {
    // The least an event takes is 19 bytes: one each for kind, code and name length, and 16 for
    // the four floats.
    const std::size_t n = in.count(kReplayMaxEvents, 19, "events in a frame");
    for (std::size_t i = 0; i < n && in.ok(); ++i) {
      ReplayEvent e;
      const std::uint64_t kind = in.v();
      const std::int64_t code = in.zz();
      if (kind > 0xffff || code < INT32_MIN || code > INT32_MAX) return in.fail("an event out of range");
      e.kind = static_cast<std::uint32_t>(kind);
      e.code = static_cast<std::int32_t>(code);
      e.x = in.f32();
      e.y = in.f32();
      e.w = in.f32();
      e.h = in.f32();
      e.name = in.s();
      f.events.push_back(std::move(e));
    }
  }
  if (mask & kPad) {
    f.input.pad_held = static_cast<std::uint32_t>(in.v());
    f.input.pad_down = static_cast<std::uint32_t>(in.v());
  }
  if (mask & kPadSteer) f.input.analog.key_steer = in.f32();
}

// Drops what belongs to one frame alone. Without this the cursor would repeat a key press in later
// frames, and the lists, which read_fields appends to, would keep growing.
void clear_per_frame(ReplayFrame& f) {
  f.input.down = f.input.up = 0;
  f.input.pad_down = 0;
  f.input.pointer.clear();
  f.events.clear();
}

}  // namespace

// Writes the waiting run as a zero mask and its length: nine repeats become the two bytes 0 and 9.
void ReplayWriter::flush_run() {
  if (pending_repeats_ == 0) return;
  Out o(frames_bytes_);
  o.v(0);
  o.v(pending_repeats_);
  pending_repeats_ = 0;
}

void ReplayWriter::add_frame(const ReplayFrame& frame) {
  ++frames_;
  // The first frame has its step forced in, so its mask is never 0. A run needs a frame before it,
  // and FrameCursor refuses one at the start.
  const std::uint64_t mask = frames_ == 1 ? (mask_of(frame, last_) | kStep) : mask_of(frame, last_);
  if (mask == 0) {
    ++pending_repeats_;
    return;
  }
  // The run came before this frame, so it has to go into the stream first.
  flush_run();
  Out o(frames_bytes_);
  o.v(mask);
  const InputState& in = frame.input;
  if (mask & kStep) o.v(static_cast<std::uint64_t>(frame.step));
  if (mask & kHeld) o.fixed(in.held, 8);
  if (mask & kDown) o.fixed(in.down, 8);
  if (mask & kUp) o.fixed(in.up, 8);
  if (mask & kScripted) write_axes(o, in.scripted_throttle, in.scripted_steer, in.scripted_handbrake);
  if (mask & kAnalog) write_axes(o, in.analog.throttle, in.analog.steer, in.analog.handbrake);
  if (mask & kPointer) {
    o.v(in.pointer.size());
    for (const PointerPress& p : in.pointer) {
      o.f32(p.position.x);
      o.f32(p.position.y);
      o.byte(p.down);
    }
  }
  if (mask & kScreen) {
    o.v(static_cast<std::uint64_t>(frame.screen_width));
    o.v(static_cast<std::uint64_t>(frame.screen_height));
  }
  if (mask & kEvents) {
    o.v(frame.events.size());
    for (const ReplayEvent& e : frame.events) {
      o.v(e.kind);
      o.zz(e.code);
      o.f32(e.x);
      o.f32(e.y);
      o.f32(e.w);
      o.f32(e.h);
      o.s(e.name);
    }
  }
  if (mask & kPad) {
    o.v(in.pad_held);
    o.v(in.pad_down);
  }
  if (mask & kPadSteer) o.f32(in.analog.key_steer);
  last_ = frame;
  clear_per_frame(last_);
}

std::vector<std::uint8_t> ReplayWriter::bytes(std::uint64_t final_hash) const {
  std::vector<std::uint8_t> b(std::begin(kMagic), std::end(kMagic));
  Out o(b);
  o.fixed(kReplayFormat, 2);
  o.s(header_.game_version);
  o.v(header_.data_files.size());
  for (const ReplayDataFile& f : header_.data_files) {
    o.s(f.name);
    o.fixed(f.hash, 8);
  }
  o.fixed(header_.seed, 8);
  o.v(header_.stored.size());
  for (const auto& [k, val] : header_.stored) {
    o.s(k);
    o.zz(val);
  }
  write_map(o, header_.settings);
  write_map(o, header_.meta);
  o.v(frames_);
  // The waiting run is closed on a copy, since this method is const: frames can still be added
  // afterwards and the run goes on counting.
  std::vector<std::uint8_t> frames = frames_bytes_;
  if (pending_repeats_) {
    Out tail(frames);
    tail.v(0);
    tail.v(pending_repeats_);
  }
  // The byte length lets parse_replay step over the frames to the checkpoints without decoding
  // them.
  o.v(frames.size());
  b.insert(b.end(), frames.begin(), frames.end());
  o.v(checkpoints_.size());
  std::uint64_t last = 0;
  for (const ReplayCheckpoint& c : checkpoints_) {
    // Stored as the distance from the checkpoint before: frames 60, 120 and 180 give 60, 60, 60.
    // Two checkpoints on one frame would give 0, which parse_replay refuses.
    o.v(c.frame - last);
    o.fixed(c.hash, 8);
    last = c.frame;
  }
  o.fixed(final_hash, 8);
  // Covers everything in b so far, so whatever is added to the file must be written above this.
  Hash64 sum;
  sum.bytes(b.data(), b.size());
  o.fixed(sum.value(), 8);
  return b;
}

std::optional<Replay> parse_replay(std::span<const std::uint8_t> bytes, std::string& error) {
  // The smallest size is magic, format and checksum, 14 bytes. It also keeps the size - 8 below
  // from wrapping.
  if (bytes.size() < 4 + 2 + 8 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
    error = "not a recording of this game";
    return std::nullopt;
  }
  In in(bytes, 4);
  const auto format = static_cast<std::uint16_t>(in.fixed(2));
  if (format < kReplayOldestFormat || format > kReplayFormat) {
    error = "recording format " + std::to_string(format) + ", this game reads formats " +
            std::to_string(kReplayOldestFormat) + " to " + std::to_string(kReplayFormat);
    return std::nullopt;
  }
  Hash64 sum;
  sum.bytes(bytes.data(), bytes.size() - 8);
  // A separate reader takes the last 8 bytes, so the contents are parsed only once the sum
  // matches.
  if (In(bytes, bytes.size() - 8).fixed(8) != sum.value()) {
    error = "the file is damaged (its checksum does not match)";
    return std::nullopt;
  }
  // The checksum's own 8 bytes are not part of what follows.
  In body(bytes.first(bytes.size() - 8), 6);
  Replay r;
  ReplayHeader& h = r.header;
  h.game_version = body.s();
  const std::size_t files = body.count(kReplayMaxEntries, 9, "data files");
  for (std::size_t i = 0; i < files && body.ok(); ++i) {
    ReplayDataFile f;
    f.name = body.s();
    f.hash = body.fixed(8);
    h.data_files.push_back(std::move(f));
  }
  h.seed = body.fixed(8);
  const std::size_t stored = body.count(kReplayMaxEntries, 2, "stored settings");
  for (std::size_t i = 0; i < stored && body.ok(); ++i) {
    std::string k = body.s();
    const std::int64_t val = body.zz();
    if (val < INT32_MIN || val > INT32_MAX) body.fail("stored setting '" + k + "' is past 32 bits");
    h.stored[std::move(k)] = static_cast<std::int32_t>(val);
  }
  h.settings = read_map(body, "launch settings");
  h.meta = read_map(body, "notes");
  r.frame_count = body.v();
  if (r.frame_count > kReplayMaxFrames) body.fail("too many frames (" + std::to_string(r.frame_count) + ")");
  const std::uint64_t frame_bytes = body.v();
  if (body.ok() && frame_bytes > body.left()) body.fail("the frames run past the end of the file");
  if (body.ok()) {
    // pos() counts from the start of the file, because body's span starts there too, so it can
    // index bytes directly. The new reader below goes on after the frames.
    const std::size_t at = body.pos();
    r.frame_bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + frame_bytes));
    body = In(bytes.first(bytes.size() - 8), at + frame_bytes);
  }
  const std::size_t checkpoints = body.count(kReplayMaxFrames, 9, "state hashes");
  std::uint64_t frame = 0;
  for (std::size_t i = 0; i < checkpoints && body.ok(); ++i) {
    const std::uint64_t delta = body.v();
    // frame never passes frame_count, so the subtraction cannot wrap. Refusing 0 keeps the
    // checkpoint frames strictly increasing, the first being at least 1.
    if (delta == 0 || delta > r.frame_count - frame) body.fail("a state hash outside the frames");
    frame += delta;
    r.checkpoints.push_back({frame, body.fixed(8)});
  }
  r.final_hash = body.fixed(8);
  if (body.ok() && body.left() != 0) body.fail("bytes after the end of the recording");
  if (!body.ok()) {
    error = body.error();
    return std::nullopt;
  }
  // Every frame must decode, and to exactly the count the file gives.
  FrameCursor cursor(r);
  ReplayFrame f;
  while (cursor.next(f)) {
  }
  if (!cursor.error().empty()) {
    error = cursor.error();
    return std::nullopt;
  }
  return r;
}

bool FrameCursor::next(ReplayFrame& out) {
  // At the full count, leftover bytes or repeats are an error; otherwise the end is a plain false
  // with no error. Once error_ is set, further calls return false.
  if (!error_.empty() || read_ == replay_->frame_count) {
    if (error_.empty() && (pos_ != replay_->frame_bytes.size() || repeats_ != 0))
      error_ = "frame data past the frame count";
    return false;
  }
  // Within a run no bytes are read. last_ was cleared of its per-frame parts when the run began,
  // so copies carry no presses.
  if (repeats_ > 0) {
    --repeats_;
    ++read_;
    out = last_;
    return true;
  }
  In in(replay_->frame_bytes, pos_);
  if (in.left() == 0) {
    error_ = "the frames end after " + std::to_string(read_) + " of " + std::to_string(replay_->frame_count);
    return false;
  }
  const std::uint64_t mask = in.v();
  if (mask == 0) {
    clear_per_frame(last_);
    const std::uint64_t n = in.v();
    // read_ does not include this frame yet, so the run may fill all that remains: with 10 frames
    // and 7 read, n may be up to 3. This call gives the first of them and repeats_ keeps the other
    // n - 1.
    if (in.ok() && (n == 0 || read_ == 0 || n > replay_->frame_count - read_))
      in.fail("a run of repeated frames out of range");
    repeats_ = n - 1;
  } else {
    // Must come before read_fields, which sets only the fields in the mask and leaves the rest of
    // last_ as it was.
    clear_per_frame(last_);
    read_fields(in, mask, last_);
  }
  // On a fault out is left untouched and neither pos_ nor read_ moves. The message counts frames
  // from 1.
  if (!in.ok()) {
    error_ = "frame " + std::to_string(read_ + 1) + ": " + in.error();
    return false;
  }
  pos_ = in.pos();
  ++read_;
  out = last_;
  return true;
}

}  // namespace eng
