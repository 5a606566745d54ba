#pragma once
// The procedural meshes the renderer draws MeshRenderer shapes with, built once at unit size
// (the renderer scales them by MeshRenderer::size), and normals for triangle meshes that come
// without them.
#include "engine/gfx/mesh_renderer.h"

namespace eng {

// Unit cube centred on the origin, flat normals (24 vertices).
MeshData make_box();
// Diameter 1, height 1 along Y, centred; `segments` around, capped.
MeshData make_cylinder(int segments = 20);
// Diameter 1, centred; `rings` from pole to pole, `segments` around.
MeshData make_sphere(int rings = 12, int segments = 20);
// Wedge 1 wide (x), 1 high (y), 1 long (z), centred on x and z, base at y = 0: the ramp
// surface rises from z = -0.5 to the vertical back face at z = +0.5.
MeshData make_ramp();
// Unit mesh of a shape; Triangles gives an empty mesh (those come from the scene).
MeshData make_shape(MeshShape shape);
// Area-weighted vertex normals from the triangles (for meshes given without normals).
std::vector<Vec3> smooth_normals(const MeshData& mesh);
// A mesh given without normals, shaded smooth where it is smooth: each corner's normal
// averages the faces meeting at that position (area-weighted) whose normals lie within
// crease_deg of its own face's, so a curved road reads as curved while a building's corners
// stay sharp. Three vertices a triangle; degenerate and out-of-range triangles are dropped.
MeshData crease_shaded(const MeshData& mesh, float crease_deg);

}  // namespace eng
