#include "effects/GradientText.h"

#include <algorithm>
#include <cmath>

namespace {

// Lerp per 8-bit channel, truncated toward zero like a byte cast, kept within 0..255.
std::uint8_t channel(std::uint8_t end, std::uint8_t start, float t) {
  const float v = static_cast<float>(end) + (static_cast<float>(start) - static_cast<float>(end)) * t;
  return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
}

}  // namespace

void GradientText::on_mesh_rebuild(eng::TextMesh& mesh) {
  if (!is_active_and_enabled() || mesh.vertices.empty()) return;
  if (GradientType != Type::Vertical && GradientType != Type::Horizontal) return;
  const bool vertical = GradientType == Type::Vertical;
  const auto coord = [&](const eng::TextVertex& v) { return vertical ? v.position.y : v.position.x; };

  // The extent is taken over the vertices the triangles use; a mesh without triangles
  // falls back to all of its vertices.
  float lo = INFINITY, hi = -INFINITY;
  const auto widen = [&](const eng::TextVertex& v) {
    lo = std::min(lo, coord(v));
    hi = std::max(hi, coord(v));
  };
  bool any = false;
  for (std::uint32_t i : mesh.indices)
    if (i < mesh.vertices.size()) widen(mesh.vertices[i]), any = true;
  if (!any)
    for (const auto& v : mesh.vertices) widen(v);

  // Every vertex on one coordinate leaves no span to spread over (1 / 0): the whole mesh
  // takes StartColor, as the top (or right) of a flat label would.
  const bool flat = !(hi > lo);
  const float f = flat ? 0.f : 1.f / (hi - lo);
  for (auto& v : mesh.vertices) {
    const float t = flat ? 1.f : std::clamp(f * (coord(v) - lo) - Offset, 0.f, 1.f);
    const eng::Color32 c{channel(EndColor.r, StartColor.r, t), channel(EndColor.g, StartColor.g, t),
                         channel(EndColor.b, StartColor.b, t), channel(EndColor.a, StartColor.a, t)};
    v.color = eng::to_color(c);
  }
}
