#pragma once
// Ghosts: the best completed run of each of the 27 levels, kept as the player car's path,
// and driven beside the player as a translucent car while that level runs. The ghost has
// no collider and takes no part in play; its objects carry kUnrecordedTag so a replay's
// state hash, which must not depend on which ghosts lie on this machine, leaves them out.
// The completion panel shows this run's time, the best time and the difference; a new
// best replaces the old ghost (and the app keeps the run's recording beside it).
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

class GameController;

namespace content {

// How ghosts behave in this run; without this service there are none (tests, small games).
struct GhostOptions : eng::Service {
  // Whether the best run's ghost drives beside the player: set by --ghost; unset, the ghost
  // setting of settings.toml decides (on without one). Read as each mission starts, so the
  // options panel's ghost row counts from the next level on.
  std::optional<bool> show;
  bool shown(const eng::Game& game) const;
  bool keep = true;           // write new bests (a replay never does)
  std::filesystem::path dir;  // where the ghost files live; empty: none are read or kept
  // Told of each completed mission: its level's file stem ("fire-3"), the course's time and
  // whether it is a new best (kept as the level's ghost); the app keeps the run beside it.
  std::function<void(const std::string& level, float time, bool new_best)> on_completed;
};

struct GhostSample {
  float t = 0;  // mission seconds since the timer started
  eng::Vec3 position;
  eng::Quat rotation{1, 0, 0, 0};
  // The wheels as the car turned them: the front wheels' steering and each wheel's roll
  // (FL FR RL RR), in degrees. The roll is counted on without wrapping at 360, so samples a
  // fast wheel turned more than half a turn between still interpolate the right way.
  float steer_deg = 0;
  std::array<float, 4> spin_deg{};
};

struct GhostTrack {
  std::int32_t mission_type = 0;     // 1 fire, 2 power, 3 sphere
  std::int32_t level = 0;            // 0..8
  std::int32_t vehicle = 0;          // SelectedCar of the run
  float time = 0;                    // mission seconds the course took
  std::vector<GhostSample> samples;  // increasing t

  // The placement at mission time t, between the samples around it; the last one past it.
  GhostSample at(float t) const;
};

// "fire-3": the file stem of a level (level 0..8 shown as 1..9).
std::string ghost_level_name(std::int32_t mission_type, std::int32_t level);
std::vector<std::uint8_t> encode_ghost(const GhostTrack& track);
// Bounds-checked over any bytes; nullopt with the reason on a fault.
std::optional<GhostTrack> parse_ghost(std::span<const std::uint8_t> bytes, std::string& error);
std::optional<GhostTrack> load_ghost(const std::filesystem::path& file, std::string& error);
// Written whole through a temporary; false with the reason when it could not be.
bool save_ghost(const std::filesystem::path& file, const GhostTrack& track, std::string& error);

// "00:41:23" for 41.23 s, as the mission timer reads; "-1.40" / "+0.25" for differences.
std::string format_race_time(float seconds);
std::string format_time_difference(float seconds);

// Rides on an object of the gameplay scene: records the player car's path while a mission
// runs, drives the best ghost of that level, and on completion writes the times panel and
// keeps a new best.
class GhostRun : public eng::Component {
 public:
  static constexpr float kSampleEvery = 0.05f;  // mission seconds between samples

  void on_start() override;
  void update() override;

  // The ghost being driven this mission (none: no best yet, or ghosts off).
  const GhostTrack* best() const { return best_ ? &*best_ : nullptr; }
  eng::Object* ghost_car() const { return ghostCar_.get(); }
  // The ghost's wheels (FL FR RL RR), each empty where the car's look has no such wheel.
  const std::array<eng::Ref<eng::Object>, 4>& ghost_wheels() const { return ghostWheels_; }

 private:
  void begin_mission();
  void end_mission(bool completed);
  void sample(float t);
  void roll_wheels();
  void copy_wheels(eng::Object& car, eng::Object& ghost);
  void drive_ghost(float t);
  void show_times(float time, std::optional<float> best_before);

  eng::Ref<GameController> gc_;
  GhostOptions* options_ = nullptr;
  bool running_ = false;
  float timeAtStart_ = 0;
  float nextSample_ = 0;
  GhostTrack run_;
  std::optional<GhostTrack> best_;
  eng::Ref<eng::Object> ghostCar_;
  std::array<eng::Ref<eng::Object>, 4> ghostWheels_;
  // Each ghost wheel's own turn on top of the steering and roll (how its look's mesh sits).
  std::array<eng::Quat, 4> wheelLook_{};
  // The player's wheels' roll, unwrapped frame by frame from where it stood at the start.
  std::array<float, 4> lastSpin_{}, rolled_{};
  eng::Ref<eng::Object> timesLabel_;
};

}  // namespace content
