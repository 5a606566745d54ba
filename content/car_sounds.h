#pragma once
// A car's engine note and tyre squeal: the engine loop's pitch follows the speed, and the
// skid loop plays while the rear tyres slide.
#include "engine/audio/audio.h"
#include "engine/vehicle/vehicle.h"

namespace content {

class CarSounds : public eng::Component {
 public:
  eng::Ref<eng::Vehicle> car;
  eng::Ref<eng::AudioSource> engine;
  eng::Ref<eng::AudioSource> skid;

  void update() override;
};

// Adds the two looping sources and a CarSounds to the vehicle's object.
CarSounds& add_car_sounds(eng::Vehicle& vehicle);

}  // namespace content
