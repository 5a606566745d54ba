// The plain renderer (RenderConfig::legacy): one Lambert light, a flat sky colour as fog.
#include "mesh_vertex.glsl"
void main() {
  place_vertex(world_vertex());
  v_tint = a_tint;
}
