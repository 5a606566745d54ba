/*
 * Records the player's run, drives the stored best run beside it and replaces that run when
 * beaten. GhostRun::update steers everything by the edges of the controller's isRunning: the
 * rising edge loads the level's file and builds the translucent copy, the frames between add
 * samples and pose the copy, and the falling edge compares times if the course was completed.
 * encode_ghost and parse_ghost must agree byte for byte on the header, the floats and the
 * checksum. run_ is the run being recorded and best_ the one to beat.
 */
#include "content/features/ghost.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "content/data/models.h"
#include "content/ui_kit/ui_kit.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/platform/files/file_io.h"
#include "engine/platform/user_settings.h"
#include "engine/replay/replay_file.h"
#include "engine/replay/state_hash.h"
#include "engine/store/store.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"
#include "game/GameController.h"
#include "stored_keys/StoredKeys.h"

namespace content {
namespace {

constexpr char kMagic[4] = {'D', 'M', 'G', 'H'};
// Format 2 adds the wheels to each sample; a format 1 ghost still drives, its wheels still.
constexpr std::uint16_t kFormat = 2;
constexpr std::uint16_t kOldestFormat = 1;
constexpr std::size_t kHeaderBytes = 4 + 2 + 4 * 4 + 4;  // magic, format, 4 fields, count
constexpr std::size_t kSampleFloats = 13;                // t, position, rotation, steer, 4 spins
// Time, position and rotation, 1 + 3 + 4 floats: the leading part of the newer sample, so one
// reading loop serves both formats.
constexpr std::size_t kFormat1SampleFloats = 8;
constexpr const char* kWheelNames[4] = {"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"};
constexpr std::size_t kMaxSamples = 20 * 60 * 60;  // an hour at the sample rate
// The largest file a valid ghost can be: anything longer is not read at all.
constexpr std::size_t kGhostMaxBytes = kHeaderBytes + kMaxSamples * kSampleFloats * sizeof(float);
// How the ghost looks: the player car's shapes in a pale see-through blue.
constexpr eng::Color kGhostColor{0.55f, 0.8f, 1.f, 0.35f};

void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  // Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01, and
  // get32 undoes it.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t{b[at + static_cast<std::size_t>(i)]} << (8 * i);
  return v;
}
void putf(std::vector<std::uint8_t>& b, float f) { put32(b, std::bit_cast<std::uint32_t>(f)); }
float getf(std::span<const std::uint8_t> b, std::size_t at) { return std::bit_cast<float>(get32(b, at)); }

std::uint64_t checksum(std::span<const std::uint8_t> b) {
  eng::Hash64 h;
  h.bytes(b.data(), b.size());
  return h.value();
}

// A shape-for-shape copy of the meshes under from, tinted, under to.
void copy_look(eng::Object& from, eng::Object& to) {
  // Only children are copied, so a mesh on from itself would be left out; an inactive child is
  // skipped with everything under it.
  for (eng::Object* child : from.transform().children()) {
    if (!child->active_self()) continue;
    // Named apart from the car's parts, so no look-up by name ever finds the ghost.
    eng::Object& copy = to.scene().create("Ghost" + child->name(), &to);
    copy.set_tag(std::string(eng::kUnrecordedTag));
    copy.transform().set_local_position(child->transform().local_position());
    copy.transform().set_local_rotation(child->transform().local_rotation());
    copy.transform().set_local_scale(child->transform().local_scale());
    if (const auto* r = child->get<eng::MeshRenderer>()) {
      auto& g = copy.add<eng::MeshRenderer>();
      g.shape = r->shape;
      g.size = r->size;
      g.mesh = r->mesh;
      g.cast_shadows = false;
      g.materials.clear();
      for (const eng::Material& m : r->materials)
        g.materials.push_back({.name = m.name, .color = kGhostColor, .emissive = {0.1f, 0.2f, 0.3f, 1}});
    }
    copy_look(*child, copy);
  }
}

}  // namespace

bool GhostOptions::shown(const eng::Game& game) const {
  if (show) return *show;
  const auto* settings = game.find_service<eng::UserSettings>();
  return !settings || settings->ghost;
}

GhostSample GhostTrack::at(float t) const {
  if (samples.empty()) return {};
  // Finds the first sample later than t, so the one before it is at or earlier than t. With
  // samples at 0.05 and 0.10, t = 0.06 gives k = 0.2. Before the first or past the last, the end
  // sample is returned whole.
  const auto after = std::upper_bound(samples.begin(), samples.end(), t,
                                      [](float v, const GhostSample& s) { return v < s.t; });
  if (after == samples.begin()) return samples.front();
  if (after == samples.end()) return samples.back();
  const GhostSample& a = *(after - 1);
  const GhostSample& b = *after;
  const float k = b.t > a.t ? (t - a.t) / (b.t - a.t) : 0.f;
  GhostSample s{t, glm::mix(a.position, b.position, k), glm::slerp(a.rotation, b.rotation, k),
                a.steer_deg + (b.steer_deg - a.steer_deg) * k};
  for (std::size_t i = 0; i < 4; ++i) s.spin_deg[i] = a.spin_deg[i] + (b.spin_deg[i] - a.spin_deg[i]) * k;
  return s;
}

std::string ghost_level_name(std::int32_t mission_type, std::int32_t level) {
  static constexpr const char* kTypes[] = {"fire", "power", "sphere"};
  const char* type = mission_type >= 1 && mission_type <= 3 ? kTypes[mission_type - 1] : "mission";
  return std::string(type) + "-" + std::to_string(level + 1);
}

std::vector<std::uint8_t> encode_ghost(const GhostTrack& track) {
  std::vector<std::uint8_t> b(std::begin(kMagic), std::end(kMagic));
  b.push_back(kFormat & 0xff);
  b.push_back(kFormat >> 8);
  put32(b, static_cast<std::uint32_t>(track.mission_type));
  put32(b, static_cast<std::uint32_t>(track.level));
  put32(b, static_cast<std::uint32_t>(track.vehicle));
  putf(b, track.time);
  put32(b, static_cast<std::uint32_t>(track.samples.size()));
  for (const GhostSample& s : track.samples)
    for (float f : {s.t, s.position.x, s.position.y, s.position.z, s.rotation.w, s.rotation.x, s.rotation.y,
                    s.rotation.z, s.steer_deg, s.spin_deg[0], s.spin_deg[1], s.spin_deg[2], s.spin_deg[3]})
      putf(b, f);
  // Taken before its own 8 bytes are appended, so it covers the header and every sample.
  const std::uint64_t sum = checksum(b);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
  return b;
}

std::optional<GhostTrack> parse_ghost(std::span<const std::uint8_t> bytes, std::string& error) {
  // The size test comes first because everything below reads at fixed offsets and subtracts the 8
  // checksum bytes.
  if (bytes.size() < kHeaderBytes + 8 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
    error = "not a ghost file";
    return std::nullopt;
  }
  const std::uint16_t format = static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8);
  if (format < kOldestFormat || format > kFormat) {
    error = "ghost format " + std::to_string(format) + ", this game reads formats " +
            std::to_string(kOldestFormat) + " to " + std::to_string(kFormat);
    return std::nullopt;
  }
  const std::size_t floats = format == 1 ? kFormat1SampleFloats : kSampleFloats;
  std::uint64_t sum = 0;
  for (int i = 0; i < 8; ++i)
    sum |= std::uint64_t{bytes[bytes.size() - 8 + static_cast<std::size_t>(i)]} << (8 * i);
  // The format is checked before this so that a newer file is reported as such; fields and samples
  // are looked at only once the sum matches.
  if (sum != checksum(bytes.first(bytes.size() - 8))) {
    error = "the ghost file is damaged";
    return std::nullopt;
  }
  GhostTrack t;
  // Offsets follow encode_ghost: 4 bytes of magic and 2 of format put the first field at 6, and
  // four fields of 4 bytes put the count at 22.
  t.mission_type = static_cast<std::int32_t>(get32(bytes, 6));
  t.level = static_cast<std::int32_t>(get32(bytes, 10));
  t.vehicle = static_cast<std::int32_t>(get32(bytes, 14));
  t.time = getf(bytes, 18);
  const std::uint32_t count = get32(bytes, 22);
  // The count must account for the file exactly: two format 2 samples take 2 * 13 * 4 = 104 bytes,
  // so the file is 26 + 104 + 8 = 138. This is what keeps the sample loop inside the buffer.
  if (count > kMaxSamples || bytes.size() - 8 - kHeaderBytes != std::size_t{count} * floats * 4) {
    error = "the ghost file's samples do not fit it";
    return std::nullopt;
  }
  if (t.mission_type < 1 || t.mission_type > 3 || t.level < 0 || t.level > 8 || !std::isfinite(t.time) ||
      t.time <= 0) {
    error = "the ghost file names no level of the game";
    return std::nullopt;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = kHeaderBytes + std::size_t{i} * floats * 4;
    // Starts at zero, so a format 1 sample leaves steering and spins at 0.
    float f[kSampleFloats] = {};
    for (std::size_t k = 0; k < floats; ++k) f[k] = getf(bytes, at + 4 * k);
    // Equal times pass, falling ones do not: GhostTrack::at does a binary search over t. One bad
    // sample rejects the whole file.
    if (!std::all_of(std::begin(f), std::end(f), [](float v) { return std::isfinite(v); }) ||
        (!t.samples.empty() && f[0] < t.samples.back().t)) {
      error = "ghost sample " + std::to_string(i) + " is out of order or not a number";
      return std::nullopt;
    }
    t.samples.push_back({f[0],
                         {f[1], f[2], f[3]},
                         glm::normalize(eng::Quat{f[4], f[5], f[6], f[7]}),
                         f[8],
                         {f[9], f[10], f[11], f[12]}});
  }
  return t;
}

std::optional<GhostTrack> load_ghost(const std::filesystem::path& file, std::string& error) {
  const eng::FileRead read = eng::read_small_file(file, kGhostMaxBytes, "ghost");
  if (!read.ok()) {
    error = read.error;
    return std::nullopt;
  }
  const std::vector<std::uint8_t> bytes(read.bytes.begin(), read.bytes.end());
  auto t = parse_ghost(bytes, error);
  if (!t) error = file.string() + ": " + error;
  return t;
}

bool save_ghost(const std::filesystem::path& file, const GhostTrack& track, std::string& error) {
  const std::vector<std::uint8_t> bytes = encode_ghost(track);
  return eng::write_file_atomically(
      file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

std::string format_race_time(float seconds) {
  // Rounds to hundredths before splitting, so a carry reaches the minutes: 59.996 s becomes 6000
  // and reads 01:00:00. Negative times read as zero.
  const int hundredths = static_cast<int>(std::lround(std::max(seconds, 0.f) * 100));
  char buf[32];
  // As the mission timer reads: minutes:seconds:hundredths.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hundredths / 6000, hundredths / 100 % 60,
                hundredths % 100);
  return buf;
}

std::string format_time_difference(float seconds) {
  const long hundredths = std::lround(std::fabs(seconds) * 100);
  char buf[32];
  // A difference that rounds to zero gets a plus: -0.004 reads +0.00, not -0.00.
  std::snprintf(buf, sizeof buf, "%c%ld.%02ld", seconds < 0 && hundredths ? '-' : '+', hundredths / 100,
                hundredths % 100);
  return buf;
}

// ---- GhostRun ----

void GhostRun::on_start() {
  gc_ = scene().find_first<GameController>();
  options_ = game().find_service<GhostOptions>();
}

void GhostRun::update() {
  if (!gc_ || !options_) return;
  // Starting here lets the same frame go on with t = 0, so the first sample is the car at the
  // start.
  if (gc_->isRunning && !running_) begin_mission();
  if (!running_) return;
  const float t = game().clock().time() - timeAtStart_;
  if (!gc_->isRunning) {
    // The course's last checkpoint starts the completion notice in the same frame.
    end_mission(gc_->CompleteNotice && gc_->CompleteNotice->active_self());
    return;
  }
  // Must precede sample, which stores rolled_, so that a sample holds this frame's roll.
  roll_wheels();
  sample(t);
  drive_ghost(t);
}

void GhostRun::roll_wheels() {
  eng::Object* car = gc_->PlayerVehicle();
  const eng::Vehicle* v = car ? car->get<eng::Vehicle>() : nullptr;
  if (!v) return;
  for (std::size_t i = 0; i < 4; ++i) {
    // Less than half a turn a frame at any speed the game reaches, so the shorter way round
    // is the way the wheel went.
    const float spin = v->wheels()[i].spin_deg;
    // remainder gives the step nearest zero: from 350 to 10 degrees is -340, taken as +20. Summed,
    // the roll can grow past 360.
    rolled_[i] += std::remainder(spin - lastSpin_[i], 360.f);
    lastSpin_[i] = spin;
  }
}

void GhostRun::copy_wheels(eng::Object& car, eng::Object& ghost) {
  const eng::Vehicle* v = car.get<eng::Vehicle>();
  for (std::size_t i = 0; i < 4; ++i) {
    // Cleared first so that a wheel not found does not leave a reference from an earlier ghost.
    ghostWheels_[i] = nullptr;
    eng::Object* wheel = find_descendant(car, kWheelNames[i]);
    eng::Object* copy = find_descendant(ghost, std::string("Ghost") + kWheelNames[i]);
    if (!wheel || !copy || !v) continue;
    // What the look adds to the physics wheel's turn (a cylinder laid on its side, a model's
    // wheel as it is): the wheel's placement now, less its steering and roll now.
    const eng::Wheel& w = v->wheels()[i];
    // Car, steering, then roll, in the same order as drive_ghost; changing the order in one place
    // alone would tilt the ghost's wheels. The inverse removes these turns and leaves only how the
    // mesh sits.
    const eng::Quat turned = car.transform().rotation() * eng::quat_angle_axis(w.steer_deg, {0, 1, 0}) *
                             eng::quat_angle_axis(w.spin_deg, {1, 0, 0});
    wheelLook_[i] = glm::inverse(turned) * wheel->transform().rotation();
    ghostWheels_[i] = *copy;
  }
}

void GhostRun::begin_mission() {
  running_ = true;
  timeAtStart_ = game().clock().time();
  nextSample_ = 0;
  rolled_ = {};
  // Both start from the wheel's present angle, so the first step counts only what is turned after
  // the start.
  if (eng::Object* car = gc_->PlayerVehicle(); car && car->get<eng::Vehicle>())
    for (std::size_t i = 0; i < 4; ++i)
      rolled_[i] = lastSpin_[i] = car->get<eng::Vehicle>()->wheels()[i].spin_deg;
  run_ = GhostTrack{.mission_type = gc_->MissionType,
                    .level = gc_->LevelNo,
                    .vehicle = game().store().get(keys::SelectedCar)};
  if (timesLabel_) timesLabel_->set_active(false);
  best_.reset();
  if (!options_->dir.empty()) {
    const auto file = options_->dir / (ghost_level_name(run_.mission_type, run_.level) + ".ghost");
    // The error_code form keeps a file system failure from throwing; such a level merely has no
    // ghost.
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
      std::string error;
      best_ = load_ghost(file, error);
      if (!best_) log("Ghost not loaded: " + error);
      // A ghost of another level under this name is no ghost of this one.
      if (best_ && (best_->mission_type != run_.mission_type || best_->level != run_.level)) best_.reset();
    }
  }
  if (ghostCar_) ghostCar_->destroy();
  ghostCar_ = nullptr;
  eng::Object* car = gc_->PlayerVehicle();
  // best_ stays loaded even if the ghost is switched off, because end_mission compares the time
  // with it.
  if (best_ && options_->shown(game()) && car && !best_->samples.empty()) {
    eng::Object& ghost = scene().create("GhostCar");
    ghost.set_tag(std::string(eng::kUnrecordedTag));
    // The look must be copied first: copy_wheels searches the ghost for the Ghost-prefixed wheels
    // that copy_look creates.
    copy_look(*car, ghost);
    copy_wheels(*car, ghost);
    ghostCar_ = ghost;
    drive_ghost(0);
  }
}

void GhostRun::sample(float t) {
  eng::Object* car = gc_->PlayerVehicle();
  // On a fixed grid of mission time; the tolerance keeps three 60 Hz frames (0.04999.. s in
  // float) from counting as short of one sample step.
  if (!car || t + 1e-4f < nextSample_) return;
  if (run_.samples.size() >= kMaxSamples) return;  // an hour's path is plenty
  const eng::Vehicle* v = car->get<eng::Vehicle>();
  run_.samples.push_back({t, car->transform().position(), car->transform().rotation(),
                          v ? v->wheels()[0].steer_deg : 0.f, rolled_});
  // Normally one step on, 0.05 to 0.10. After a long frame, t = 1.0 with 0.10 due gives max(0.15,
  // 0.95) = 0.95, so missed steps are dropped instead of being made up by a sample on each
  // following frame.
  nextSample_ = std::max(nextSample_ + kSampleEvery, t - kSampleEvery);
}

void GhostRun::drive_ghost(float t) {
  if (!ghostCar_ || !best_) return;
  const GhostSample s = best_->at(t);
  ghostCar_->transform().set_position(s.position);
  ghostCar_->transform().set_rotation(s.rotation);
  for (std::size_t i = 0; i < 4; ++i) {
    if (!ghostWheels_[i]) continue;
    const float steer = i < 2 ? s.steer_deg : 0.f;  // the front wheels steer
    // The stored roll is unwrapped, so whole turns are taken off, 725 degrees becoming 5. The
    // product mirrors the one in copy_wheels, with wheelLook_ last because it is the mesh's own
    // turn.
    ghostWheels_[i]->transform().set_rotation(
        s.rotation * eng::quat_angle_axis(steer, {0, 1, 0}) *
        eng::quat_angle_axis(std::fmod(s.spin_deg[i], 360.f), {1, 0, 0}) * wheelLook_[i]);
  }
}

void GhostRun::end_mission(bool completed) {
  running_ = false;
  if (ghostCar_) ghostCar_->destroy();
  ghostCar_ = nullptr;
  if (!completed) return;
  run_.time = game().clock().time() - timeAtStart_;
  // A closing sample off the grid carries the path to the finish, which the last regular sample
  // may fall short of.
  if (eng::Object* car = gc_->PlayerVehicle()) {
    const eng::Vehicle* v = car->get<eng::Vehicle>();
    run_.samples.push_back({run_.time, car->transform().position(), car->transform().rotation(),
                            v ? v->wheels()[0].steer_deg : 0.f, rolled_});
  }
  const std::optional<float> before = best_ ? std::optional<float>(best_->time) : std::nullopt;
  show_times(run_.time, before);
  const std::string level = ghost_level_name(run_.mission_type, run_.level);
  // An equal time does not count as better, so the older ghost stays. With no earlier best, any
  // time wins.
  const bool better = !before || run_.time < *before;
  // Becomes true only once the file is written; with keep off, no directory or a failed save,
  // on_completed still hears of the run, with false.
  bool kept = false;
  if (better && options_->keep && !options_->dir.empty()) {
    std::string error;
    kept = save_ghost(options_->dir / (level + ".ghost"), run_, error);
    if (kept)
      best_ = run_;
    else
      log("Ghost not saved: " + error);
  }
  if (options_->on_completed) options_->on_completed(level, run_.time, kept);
}

void GhostRun::show_times(float time, std::optional<float> best_before) {
  if (!gc_->CompletePanel) return;
  // When dir is set, the first branch below takes the case without a best, so the later ones may
  // read *best_before. A tie goes to the last branch and shows +0.00.
  std::string text = "TIME " + format_race_time(time);
  // Where no ghosts are kept (a replay) there is nothing to compare with.
  if (!options_->dir.empty() && !best_before)
    text += "   FIRST BEST";
  else if (!options_->dir.empty() && time < *best_before)
    text += "   NEW BEST (was " + format_race_time(*best_before) + ", " +
            format_time_difference(time - *best_before) + ")";
  else if (!options_->dir.empty())
    text += "   BEST " + format_race_time(*best_before) + "   " + format_time_difference(time - *best_before);
  // Made at the first completion and then reused with new text; begin_mission hides it until the
  // next one.
  if (!timesLabel_) {
    eng::Text& label =
        ui::label(*gc_->CompletePanel, "GhostTimes", {360, 392, 680, 28}, text, 22, {0.7f, 0.9f, 1.f, 1});
    label.object().set_tag(std::string(eng::kUnrecordedTag));
    timesLabel_ = label.object();
  } else if (eng::Text* t = timesLabel_->get<eng::Text>()) {
    t->set_text(text);
  }
  timesLabel_->set_active(true);
}

}  // namespace content
