// The lit world: linear light from the sun (GGX specular, PCF-filtered shadow map), a
// second studio light, hemisphere ambient and emissive; fogged towards the sky colour of
// the view direction; tone mapped (a filmic curve) and written as sRGB.
#include "mesh_vertex.glsl"
uniform mat4 u_shadow_mat;
out vec4 v_shadow;
#if SWAY
// The wind: a slow gust and a quicker flutter, their phase travelling across the map so
// neighbouring trees do not move as one. A vertex moves by its material's sway times its
// height above the ground squared (capped at 12 m), so trunks stay rooted.
uniform float u_sway;
uniform float u_wind_time;
vec3 wind_offset(vec3 w) {
  if (u_sway == 0.0) return vec3(0.0);
  float h = clamp(w.y, 0.0, 12.0);
  float phase = dot(w.xz, vec2(0.11, 0.07));
  float gust = sin(u_wind_time * 1.3 + phase) * 0.7 + sin(u_wind_time * 3.7 + phase * 2.3) * 0.3;
  return vec3(0.8, 0.0, 0.5) * (gust * u_sway * h * h);
}
#endif
void main() {
  vec4 w = world_vertex();
#if SWAY
  w.xyz += wind_offset(w.xyz);
#endif
  place_vertex(w);
  v_tint = a_tint * a_tint;  // picked colours to linear, as u_color is
  // Looked up off the surface along its normal, by about three shadow texels (0.09 m at
  // medium): less left the models' curved panels mottled with self-shadowing.
  v_shadow = u_shadow_mat * vec4(w.xyz + normalize(v_normal) * 0.3, 1.0);
}
