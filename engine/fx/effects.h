#pragma once
// The effects that read the physics and never write it: a scene's FxField holds its
// particles and skid marks; a VehicleFx on a vehicle turns wheel slip and contacts into
// smoke, marks, dust, sparks, a thud and a camera shake. Sized by the quality level.
#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/fx/particles.h"
#include "engine/fx/skid_marks.h"

namespace eng {

class AudioSource;
class Vehicle;

class FxField : public Component {
 public:
  ParticlePool particles;
  SkidMarks marks;

  // Sizes the pools from the game's PresentationSettings (medium without them).
  void on_create() override;
  // Moves the particles by the frame's game time (celebrations by its real time).
  void update() override;
  // Flying celebrations move the picture by themselves, even while the game's time stands.
  bool add_look(Hash64& key) const override;

  // `count` particles of that kind thrown out from `at` at about `speed` m/s, on top of a
  // common velocity `carried` (a moving car's).
  void burst(ParticleKind kind, Vec3 at, int count, float speed, Vec3 carried = Vec3(0));
  // A number in [0, 1) from the effects' own generator: effects never draw on the game's
  // random numbers, so a drive's rules replay the same with effects or without.
  float random01();
  Vec3 random_dir();
  // Ids for n skid-mark strips of one vehicle's wheels.
  int claim_tracks(int n);

 private:
  std::uint32_t rng_ = 0x9e3779b9u;
  int next_track_ = 0;
};

class VehicleFx : public Component {
 public:
  std::string road_tag = "Road";  // ground of this tag smokes and takes marks; other ground dusts
  float slip_threshold = 0.2f;    // sideways slip (or wheelspin) below which tyres grip cleanly
  float min_speed_ms = 2.5f;      // below this nothing smokes or marks
  float hit_speed_ms = 2.5f;      // approach speed of a wall hit that throws sparks
  float hard_hit_speed_ms = 7.f;  // and from which the camera shakes at full strength
  Ref<AudioSource> impact;        // the thud, played with a volume by the hit's approach speed
  float scrape_speed_ms = 3.f;    // sliding speed along a wall from which it throws sparks
  Ref<AudioSource> scrape;        // a loop while the car scrapes a wall, louder when faster

  void on_start() override;
  void update() override;
  void on_collision_enter(const Collision& collision) override;

  // Smoke emitted a second by one wheel with this slip at this speed (m/s); 0 below the
  // threshold. Grows with the slip over the threshold and with the speed up to 20 m/s.
  float smoke_rate(float slip, float speed_ms) const;

 private:
  Ref<Vehicle> vehicle_;
  Ref<FxField> field_;
  float smoke_due_[4] = {};  // particles owed, carried between frames
  float dust_due_[4] = {};
  float sparks_due_ = 0;
  int track_base_ = 0;
  void scrape_along_walls(FxField& fx, float dt);
};

}  // namespace eng
