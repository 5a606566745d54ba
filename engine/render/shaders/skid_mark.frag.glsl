in float v_alpha;
in float v_dist;
uniform vec2 u_fog;
out vec4 o_color;
#include "srgb.glsl"
void main() {
  float f = clamp((v_dist - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0);
  // Dark rubber; fades into the fog with the road under it.
  vec3 c = vec3(0.015, 0.015, 0.017);
#if ENCODE_SRGB
  c = srgb_encode(c);
#endif
  o_color = vec4(c, 0.6 * v_alpha * (1.0 - f));
}
