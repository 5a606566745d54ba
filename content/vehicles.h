#pragma once
// The fifteen player vehicles: their data (data/vehicles.toml) and their look, shared by the
// garage's showroom and the gameplay map so a vehicle looks the same in both.
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/vehicle/vehicle.h"

namespace content {

inline constexpr int kVehicleCount = 15;

struct VehicleData {
  std::string name;
  int price = 0;
  std::string body;  // hatch, coupe, sedan, muscle, rally, pickup, van, truck, buggy, super
  eng::Color color;
  eng::Color accent;
  eng::VehicleDef handling;
};

// Reads data/vehicles.toml; exactly kVehicleCount vehicles. Throws DataError.
std::vector<VehicleData> load_vehicles();

// Adds the body, cabin, trim and four wheels under root (the wheels are children named
// "Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"). With a Vehicle on root the wheels follow
// its suspension and steering each frame.
void build_vehicle_look(eng::Object& root, const VehicleData& data);

}  // namespace content
