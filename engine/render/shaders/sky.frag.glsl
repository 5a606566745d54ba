in vec2 v_ndc;
uniform mat4 u_inv_view_proj;
uniform vec3 u_eye;
uniform sampler2D u_clouds;
uniform float u_time;
out vec4 o_color;
#include "sky_color.glsl"
#include "srgb.glsl"
vec3 tone(vec3 c) {
  // The same curve as the lit world's, so the horizon and the fog agree.
  c *= 1.05;
  return clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
}
void main() {
  vec4 far = u_inv_view_proj * vec4(v_ndc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - u_eye);
  vec3 c = sky_color(dir);
  if (u_studio == 0) {
    float s = dot(dir, u_to_light);
    c += u_sun_color * 6.0 * smoothstep(0.9994, 0.9997, s);  // the disc, about 1.3 degrees across
    if (dir.y > 0.0) {
      // Clouds on a plane above: their texture scrolls slowly with the wind.
      vec2 uv = dir.xz / (dir.y + 0.12) * 0.35 + vec2(u_time * 0.004, u_time * 0.0015);
      float d = texture(u_clouds, uv).r;
      float cover = smoothstep(0.45, 0.8, d) * smoothstep(0.0, 0.18, dir.y);
      float s2 = max(s, 0.0) * max(s, 0.0);
      vec3 lit = mix(vec3(0.82, 0.85, 0.9), vec3(1.0), s2 * s2) * (0.75 + 0.25 * d);
      c = mix(c, lit * (u_sky_horizon * 0.4 + u_sun_color * 0.55), cover * 0.85);
    }
  }
  c = tone(c);
#if ENCODE_SRGB
  c = srgb_encode(c);
#endif
  o_color = vec4(c, 1.0);
}
