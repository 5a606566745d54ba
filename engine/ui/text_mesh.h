#pragma once
// The data of text meshes, shared by labels, their mesh effects, the immediate pass and the
// window renderer.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace eng {

// A colour of four 8-bit channels, as scene authors give them (0..255 each).
struct Color32 {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  friend bool operator==(const Color32&, const Color32&) = default;
};
inline Color to_color(Color32 c) { return {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f}; }

enum class TextAlign {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  Center,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// One vertex of a text mesh: position in the label's local space (reference pixels, origin at
// the rectangle's pivot), colour, atlas texture coordinate.
struct TextVertex {
  Vec3 position;
  Color color;
  Vec2 uv;
};

// The glyph quads of a text label, four vertices a glyph, two triangles a quad.
struct TextMesh {
  std::vector<TextVertex> vertices;
  std::vector<std::uint32_t> indices;
};

}  // namespace eng
