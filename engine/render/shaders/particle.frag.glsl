in vec2 v_uv;
in vec4 v_color;
in vec3 v_world;
uniform int u_shape;   // 0 soft puff, 1 paper square, 2 glowing point
uniform int u_lit;     // smoke and dust take the sun's light; sparks make their own
uniform vec3 u_light;
uniform vec3 u_ambient;
uniform vec3 u_eye;
uniform vec2 u_fog;
out vec4 o_color;
#include "sky_color.glsl"
#include "srgb.glsl"
void main() {
  float r = length(v_uv);
  float a;
  if (u_shape == 0) a = smoothstep(1.0, 0.2, r);
  else if (u_shape == 1) a = 1.0;
  else a = pow(max(1.0 - r, 0.0), 1.5);
  if (a <= 0.003) discard;
  vec3 base = v_color.rgb * v_color.rgb;
  vec3 c = u_lit != 0 ? base * (u_ambient + u_light * 0.8) : base * 5.0;
  vec3 to = v_world - u_eye;
  float f = clamp((length(to) - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0);
  if (f > 0.0) c = mix(c, sky_color(normalize(to)), f);
  c = clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
#if ENCODE_SRGB
  c = srgb_encode(c);
#endif
  o_color = vec4(c, v_color.a * a);
}
