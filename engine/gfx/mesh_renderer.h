#pragma once
// What the scene looks like, as a model the window backend draws: a mesh on an object and
// its list of materials. Headless, the same state exists and nothing is drawn.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

// Pixels of a picture a model carries, rows top first, four bytes a pixel.
struct TextureImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// A named look. Colours are as picked on screen (sRGB); the lit renderer converts them. The
// defaults are a plain matte surface, so materials made before models had metal and gloss
// keep their look.
struct Material {
  std::string name;
  Color color = kWhite;
  Color emissive = kBlack;  // added light, for glowing checkpoints and markers
  std::string texture;      // optional procedural texture name ("checker", "asphalt", ...)
  float metallic = 0;       // 0 dielectric .. 1 metal
  float roughness = 0.8f;   // 0 mirror .. 1 fully diffuse
  // A model's base colour picture, multiplied with color and mapped by the mesh's uvs;
  // drawn in place of the procedural texture when both are set.
  std::shared_ptr<const TextureImage> base_texture;
  // Leaves and cloth that move in the wind at medium and high: metres a vertex sways per
  // metre of its height above the ground, squared (so a trunk's foot stays put). 0: still.
  float sway = 0;
  friend bool operator==(const Material&, const Material&) = default;
};

enum class MeshShape {
  Box,        // unit cube centred on the origin, scaled by size
  Sphere,     // radius size.x / 2
  Cylinder,   // along local Y, diameter size.x, height size.y
  Ramp,       // wedge rising along +Z: size.x wide, size.y high, size.z long
  Triangles,  // the vertices and indices below, in local space
};

struct MeshData {
  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;  // optional, one a vertex
  std::vector<unsigned> indices;
  std::vector<Vec2> uvs;  // optional, one a vertex (a model's texture coordinates)
  // Optional, one a vertex, with normals: picked colours multiplying the material's, so
  // parts that differ only in colour share one mesh and one draw.
  std::vector<Vec3> colors;
};

class MeshRenderer : public Component {
 public:
  MeshShape shape = MeshShape::Box;
  Vec3 size{1, 1, 1};
  std::shared_ptr<const MeshData> mesh;  // for MeshShape::Triangles
  std::vector<Material> materials{Material{}};
  bool cast_shadows = true;
  // Small decoration the player cannot hit (trees, lamp posts, cones): metres from the eye
  // beyond which it is left out at the medium quality, scaled by the quality level, and it
  // casts a shadow only at high. 0: drawn as far as the view reaches.
  float draw_distance = 0;
  bool add_look(Hash64& key) const override;
};

// The scene's light: one directional light with ambient, and fog.
class SceneLight : public Component {
 public:
  Vec3 direction{-0.4f, -1.f, -0.3f};
  Color color{1, 0.97f, 0.9f, 1};
  Color ambient{0.35f, 0.38f, 0.45f, 1};
  Color sky{0.55f, 0.72f, 0.92f, 1};
  Color fog_color{0.62f, 0.72f, 0.85f, 1};
  float fog_start = 120;
  float fog_end = 450;
  // A studio (the garage): a plain backdrop behind the scene instead of the open sky, and a
  // second light from the other side (black: none) to show a car's shape.
  bool studio = false;
  Vec3 fill_direction{0.6f, -0.4f, 0.5f};
  Color fill_color = kBlack;
  bool add_look(Hash64& key) const override;
};

// The camera the renderer draws through (the following camera puts one on its object).
class Camera : public Component {
 public:
  float fov_deg = 60;
  float near_clip = 0.3f;
  float far_clip = 600;
  // Set while a following camera drives this one: the renderer prefers it to the others.
  bool following = false;
  // How the view is drawn without moving the object (the follow rules own its transform):
  // a view from another place (looking back), and a small offset (a shake), in metres.
  bool view_override = false;
  Vec3 view_eye{0, 0, 0};
  Vec3 view_target{0, 0, 1};
  Vec3 view_offset{0, 0, 0};
  bool add_look(Hash64& key) const override;
};

}  // namespace eng
