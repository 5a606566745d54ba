#pragma once
// The buildings' looks, built to each lot's collider box from the facade atlas of the city
// kit (assets/models/city_kit.glb): storeys of brick, concrete, glass or plaster over a
// street floor of shop fronts, doors or an office lobby, a parapet, a setback tower on the
// tall ones, a pitched roof on houses. Every vertex lies inside the box, so what the player
// sees is what stops the car; only the shops' awnings reach over the pavement, above a
// car's roof.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/gfx/mesh_renderer.h"

namespace content {

enum class FacadeStyle {
  Brick,     // red brick, framed sash windows
  Concrete,  // grey panels, wide windows
  Glass,     // a curtain wall
  Plaster,   // rendered walls with shutters (houses)
};

struct BlockLook {
  eng::Vec3 size{10, 10, 10};  // the collider's box: width (x), height, depth (z)
  int front = 0;               // the side facing the street: 0 +z, 1 +x, 2 -z, 3 -x
  FacadeStyle style = FacadeStyle::Brick;
  bool shops = false;  // shop fronts and an awning on the street floor's front
  bool house = false;  // walls to two thirds of the height under a pitched roof
  unsigned seed = 0;   // picks the roof's fittings
};

struct RoofProp {
  std::string model;  // "roof_tank", "roof_unit", "antenna", "chimney"
  eng::Vec3 at;       // its foot, in the block's space
};

// In the block's space: the footprint centred on the origin, the ground at y = 0.
struct BlockMeshes {
  eng::MeshData walls;    // uvs into the facade atlas
  eng::MeshData roofs;    // the roof material's (flat tops, pitched roofs, gables)
  eng::MeshData awnings;  // uvs into the awning's stripes
  std::vector<RoofProp> props;
};

// The atlas's rows, one storey each, top first, as tools/models/city.py paints them.
inline constexpr int kFacadeRows = 8;
enum FacadeRow {
  kRowBrick,
  kRowConcrete,
  kRowGlass,
  kRowPlaster,
  kRowShop,
  kRowBrickGround,
  kRowOffice,
  kRowParapet
};

// Storeys of about 3 m fill the height, so the windows keep their shape on every lot.
BlockMeshes build_block(const BlockLook& look);

}  // namespace content
