// The lit world: linear light from the sun (GGX specular, PCF-filtered shadow map), a
// second studio light, hemisphere ambient and emissive; fogged towards the sky colour of
// the view direction; tone mapped (a filmic curve) and written as sRGB.
#include "mesh_vertex.glsl"
uniform mat4 u_shadow_mat;
out vec4 v_shadow;
void main() {
  vec4 w = world_vertex();
  place_vertex(w);
  v_tint = a_tint * a_tint;  // picked colours to linear, as u_color is
  // Looked up off the surface along its normal, by about three shadow texels (0.09 m at
  // medium): less left the models' curved panels mottled with self-shadowing.
  v_shadow = u_shadow_mat * vec4(w.xyz + normalize(v_normal) * 0.3, 1.0);
}
