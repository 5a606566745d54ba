/*
 * Sets the engine loop's pitch from the car's speed and switches the skid loop on and off with the
 * slip of wheels 2 and 3.
 */
#include "content/car_sounds.h"
#include "engine/audio/audio.h"

#include <cmath>

namespace content {

void CarSounds::update() {
  if (!car || !engine || !skid) return;
  const float speed = car->speed_kmh();
  // 0.8 at idle to 2.2 at 150 km/h: about the span of a four-cylinder's rev range.
  engine->pitch = 0.8f + 1.4f * std::fmin(speed / 150.f, 1.f);
  const auto& w = car->wheels();
  // A wheel off the ground counts as no slip.
  const float slip = std::fmax(w[2].grounded ? w[2].sideways_slip : 0, w[3].grounded ? w[3].sideways_slip : 0);
  const bool sliding = slip > 0.25f && speed > 15;
  skid->volume = std::fmin(1.f, slip);
  // Play and stop happen only on a change, so a long slide does not restart the loop at each
  // update.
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
