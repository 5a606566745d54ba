/*
 * Drives a vehicle's engine and skid sounds from its motion. add_car_sounds puts both sources and
 * the CarSounds component on the vehicle's own object and links them. update then passes the car's
 * state through engine_note and squeal_volume, eases the engine toward its target and starts or
 * stops the skid loop.
 */
#include "content/scenes/car_sounds.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/fmath.h"
#include "engine/core/game.h"
#include "engine/core/presentation.h"

namespace content {
namespace {

constexpr float kIdlePitch = 0.8f, kRedlinePitch = 2.3f;
constexpr float kSlideSlip = 0.25f, kSlideSpeedKmh = 15;

}  // namespace

EngineNote engine_note(const eng::EngineDef& engine, float rpm, float throttle, float speed_kmh) {
  // At least 1, so a redline at or below idle cannot cause a zero or negative divisor.
  const float span = std::max(engine.redline_rpm - engine.idle_rpm, 1.f);
  // With idle at 1000 and redline at 7000, 4000 rpm gives 0.5 and so a pitch of 1.55. The 1.05
  // limit lets a slight over-rev rise to 2.375.
  const float revs = std::isfinite(rpm) ? std::clamp((rpm - engine.idle_rpm) / span, 0.f, 1.05f) : 0.f;
  const float load = std::isfinite(throttle) ? std::clamp(std::abs(throttle), 0.f, 1.f) : 0.f;
  const float v = std::isfinite(speed_kmh) ? std::abs(speed_kmh) : 0.f;
  return {kIdlePitch + (kRedlinePitch - kIdlePitch) * revs,
          0.3f + 0.45f * load + 0.15f * std::min(v / 160.f, 1.f)};
}

float squeal_volume(float slip, float speed_kmh) {
  // Slip at the threshold is silent; just above it the squeal starts at 0.35, and a slip of 0.45
  // gives 0.67.
  if (slip <= kSlideSlip || std::abs(speed_kmh) <= kSlideSpeedKmh) return 0;
  return std::clamp(0.35f + (slip - kSlideSlip) * 1.6f, 0.f, 1.f);
}

void CarSounds::update() {
  // Nobody hears a run that shows nothing; the sources take no part in play.
  if (!car || !engine || !skid || !eng::frames_shown(game())) return;
  const float speed = car->speed_kmh();
  const EngineNote note = engine_note(car->def.engine, car->engine_rpm(), car->applied_throttle(), speed);
  // Eased over about a tenth of a second: gear changes and throttle blips swing, not step.
  const float k = 1.f - dm::exp(-game().clock().unscaled_delta() * 12.f);
  pitch_ += (note.pitch - pitch_) * k;
  volume_ += (note.volume - volume_) * k;
  engine->pitch = pitch_;
  engine->volume = volume_;
  const auto& w = car->wheels();
  // The larger slip of wheels 2 and 3 counts, and a wheel off the ground adds none.
  const float slip = dm::fmax(w[2].grounded ? w[2].sideways_slip : 0, w[3].grounded ? w[3].sideways_slip : 0);
  const float squeal = squeal_volume(slip, speed);
  const bool sliding = squeal > 0;
  skid->volume = squeal;
  skid->pitch = 0.9f + 0.25f * std::min(slip, 1.f);
  // Checking is_playing first keeps the loop from being started again on each frame of a slide.
  if (sliding && !skid->is_playing()) skid->play();
  if (!sliding && skid->is_playing()) skid->stop();
}

CarSounds& add_car_sounds(eng::Vehicle& vehicle) {
  eng::Object& car = vehicle.object();
  auto& engine = car.add<eng::AudioSource>();
  engine.clip = "engine";
  engine.loop = true;
  engine.play_on_enable = true;
  engine.volume = 0.5f;
  engine.bus = eng::AudioBus::Engine;
  auto& skid = car.add<eng::AudioSource>();
  skid.clip = "skid";
  skid.loop = true;
  auto& sounds = car.add<CarSounds>();
  sounds.car = vehicle;
  sounds.engine = engine;
  sounds.skid = skid;
  return sounds;
}

}  // namespace content
