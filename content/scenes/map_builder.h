#pragma once
// Builds the static world of the open map from its data: ground, roads ("Road"), buildings,
// barriers and the boundary ("Wall"), ramps, the light and fog.
#include "content/data/map_data.h"
#include "engine/core/scene.h"

namespace content {

struct BuiltMap {
  eng::Object* root = nullptr;
  int building_count = 0;
};

BuiltMap build_map(eng::Scene& scene, const MapData& map);

// The ground's drawn height at p (x, z) on a map map_size metres across: 0 inside the walls
// and for 6 m past them (where the ground's collider lies), gentle downs beyond.
float ground_height(float map_size, eng::Vec2 p);
// The ground's colour at p: the map's grass, lighter and darker, with patches of dirt.
eng::Color ground_colour(eng::Color grass, float map_size, eng::Vec2 p);

// A wedge rising along +Z: width x height x length, its base centred on the origin.
std::shared_ptr<eng::MeshData> ramp_mesh(eng::Vec3 size);

// A static triangle mesh drawn with material and collided with, under parent; tag may be empty.
eng::Object& static_mesh(eng::Scene& scene, eng::Object* parent, const std::string& name,
                         std::shared_ptr<eng::MeshData> mesh, const eng::Material& material,
                         const std::string& tag);

// A static box (visual and collider) under parent; tag may be empty.
eng::Object& static_box(eng::Scene& scene, eng::Object* parent, const std::string& name, eng::Vec3 center,
                        eng::Vec3 size, float yaw_deg, eng::Color color, const std::string& tag);

}  // namespace content
