#pragma once
// The fifteen player vehicles: their data (data/vehicles.toml) and their look, shared by the
// garage's showroom and the gameplay map so a vehicle looks the same in both.
#include <array>
#include <string>
#include <vector>

#include "content/vehicle_look.h"
#include "engine/core/object.h"
#include "engine/vehicle/vehicle.h"

namespace content {

inline constexpr int kVehicleCount = 15;

struct VehicleData {
  std::string name;
  int price = 0;
  std::string body;  // hatch, coupe, sedan, muscle, rally, pickup, van, truck, buggy, super
  // road, sports, drift or heavy: the handling figures the vehicle is held to
  std::string handling_class;
  eng::Color color;
  eng::Color accent;
  eng::VehicleDef handling;
  std::string model;  // its body's model (assets/models), by garage order: "vehicle_00" ..
};

// The handling classes a vehicle's class names.
inline constexpr const char* kHandlingClasses[] = {"road", "sports", "drift", "heavy"};

// Reads data/vehicles.toml; exactly kVehicleCount vehicles. Throws DataError.
std::vector<VehicleData> load_vehicles();

// Adds the look under root: the vehicle's model painted in its colours, with four wheels of
// the shared wheel model on the model's wheel nodes, when the game has its models; else a
// body, cabin, trim and four plain wheels. Either way the wheels are objects named
// "Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR". With a Vehicle on root the wheels follow
// its suspension, spin and steering each frame, the body leans on the suspension and the
// brake and reverse lights light with the pedal.
void build_vehicle_look(eng::Object& root, const VehicleData& data);

}  // namespace content
