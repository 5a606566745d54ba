#pragma once
// A car's engine note and tyre squeal, following the car: the engine loop's pitch follows the
// engine's revs (so it climbs through each gear, drops at each change up and flares when the
// wheels spin), its volume the throttle; the squeal loop plays while the tyres slide, louder
// with more slip.
#include "engine/audio/audio.h"
#include "engine/vehicle/vehicle.h"

namespace content {

struct EngineNote {
  float pitch;   // playback rate of the engine loop (1: its recorded idle)
  float volume;  // 0..1 under the engine bus
};

// The note of an engine at rpm, at this throttle (-1..1, braking loads it too) and road
// speed (km/h, either direction): the pitch runs from its idle to its redline one, the
// throttle opens the volume and the speed adds a little.
EngineNote engine_note(const eng::EngineDef& engine, float rpm, float throttle, float speed_kmh);
// Squeal volume for the largest rear-wheel slip at this speed: 0 below the slide threshold
// or at walking pace, rising to 1 in a full slide.
float squeal_volume(float slip, float speed_kmh);

class CarSounds : public eng::Component {
 public:
  eng::Ref<eng::Vehicle> car;
  eng::Ref<eng::AudioSource> engine;
  eng::Ref<eng::AudioSource> skid;

  void update() override;

 private:
  float pitch_ = 0.8f;
  float volume_ = 0.4f;
};

// Adds the two looping sources and a CarSounds to the vehicle's object.
CarSounds& add_car_sounds(eng::Vehicle& vehicle);

}  // namespace content
