// Each lit draw runs a program built for what it needs (TEXTURED, SHADOW_TAPS, FILL, FOG and
// ENV are defined per variant): the software rasteriser evaluates both sides of a branch for
// every pixel, so a switch held in a uniform costs as much as the feature it turns off.
in vec3 v_world;
in vec3 v_normal;
in vec4 v_shadow;
in vec2 v_uv;
in vec3 v_tint;
uniform vec4 u_color;
uniform vec3 u_emissive;
uniform vec3 u_light_color;
uniform vec3 u_fill_dir;
uniform vec3 u_fill_color;
uniform vec3 u_hemi_sky;
uniform vec3 u_hemi_ground;
uniform vec2 u_fog;
uniform vec3 u_eye;
uniform float u_tile;
uniform sampler2D u_tex;
uniform float u_roughness;
uniform float u_metallic;
uniform sampler2DShadow u_shadow;
uniform float u_shadow_texel;
out vec4 o_color;
#include "sky_color.glsl"
#include "srgb.glsl"
const float PI = 3.14159265;
float shadow_at() {
#if SHADOW_TAPS == 0
  return 1.0;
#else
  vec3 p = v_shadow.xyz / v_shadow.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  // Each tap is a 2x2 hardware comparison, bilinearly weighted: soft edges from few taps.
#if SHADOW_TAPS == 1
  float sum = texture(u_shadow, p);
#else
  float sum = 0.0;
  for (int i = 0; i < 4; ++i) {
    vec2 o = vec2((i & 1) == 0 ? -0.7 : 0.7, (i & 2) == 0 ? -0.7 : 0.7) * u_shadow_texel;
    sum += texture(u_shadow, vec3(p.xy + o, p.z));
  }
  sum *= 0.25;
#endif
  // Fades out towards the edge of the map instead of ending on a line.
  vec2 e = abs(p.xy - 0.5) * 2.0;
  return mix(sum, 1.0, smoothstep(0.8, 1.0, max(e.x, e.y)));
#endif
}
#if ENV
uniform samplerCube u_env;
// The sky's reflection (the environment cube, gamma 2 in its bytes): sharp on smooth
// surfaces, read from a blurrier mip level the rougher the surface, weighted by Schlick's
// Fresnel whose grazing rise a rough surface holds back (metals tint it with their colour).
// The reflection is the same for either sign of n; the angle is taken unsigned, so a panel
// whose winding says it faces away (a model's end caps) does not read as seen edge-on.
vec3 env_specular(vec3 n, vec3 v, vec3 base, float rough, float metal) {
  vec3 e = textureLod(u_env, reflect(-v, n), rough * 4.0).rgb;
  float nv = abs(dot(n, v));
  vec3 F0 = mix(vec3(0.04), base, metal);
  float m = 1.0 - nv, m2 = m * m;
  vec3 F = F0 + (max(vec3(1.0 - rough), F0) - F0) * (m2 * m2 * m);
  return e * e * F;
}
#endif
vec3 brdf(vec3 n, vec3 v, vec3 l, vec3 base, float rough, float metal) {
  float nl = max(dot(n, l), 0.0);
  if (nl <= 0.0) return vec3(0.0);
  vec3 h = normalize(l + v);
  float nv = max(dot(n, v), 0.001), nh = max(dot(n, h), 0.0), vh = max(dot(v, h), 0.0);
  float a = rough * rough, a2 = a * a;
  float d = nh * nh * (a2 - 1.0) + 1.0;
  float D = a2 / (PI * d * d);
  float k = (rough + 1.0) * (rough + 1.0) / 8.0;
  float G = nl / (nl * (1.0 - k) + k) * nv / (nv * (1.0 - k) + k);
  vec3 F0 = mix(vec3(0.04), base, metal);
  float m = 1.0 - vh, m2 = m * m;
  vec3 F = F0 + (1.0 - F0) * (m2 * m2 * m);
  vec3 specular = D * G * F / (4.0 * nl * nv + 0.001);
  vec3 kd = (1.0 - F) * (1.0 - metal);
  // Light colours are given as what a white matte surface shows, hence diffuse without 1/PI.
  return (kd * base + specular * PI) * nl;
}
void main() {
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
  vec4 base = u_color * vec4(v_tint, 1.0);  // linear already
#if TEXTURED == 2
  // A model's own picture, by its uvs; picked colours, so squared to linear as u_color is.
  vec4 t = texture(u_tex, v_uv);
  base *= vec4(t.rgb * t.rgb, t.a);
#elif TEXTURED == 1
  vec3 an = abs(n);
  vec2 uv = (an.y >= an.x && an.y >= an.z) ? v_world.xz : (an.x >= an.z ? v_world.zy : v_world.xy);
  vec3 t = texture(u_tex, uv / u_tile).rgb;
  base.rgb *= t * t;
#endif
  vec3 to_eye = u_eye - v_world;
  float dist = length(to_eye);
  vec3 v = to_eye / max(dist, 0.001);
  vec3 c = brdf(n, v, u_to_light, base.rgb, u_roughness, u_metallic) * u_light_color * shadow_at();
#if FILL
  c += brdf(n, v, -u_fill_dir, base.rgb, u_roughness, u_metallic) * u_fill_color;
#endif
  c += base.rgb * (1.0 - u_metallic * 0.6) * mix(u_hemi_ground, u_hemi_sky, n.y * 0.5 + 0.5);
#if ENV
  c += env_specular(n, v, base.rgb, u_roughness, u_metallic);
#endif
  c += u_emissive;
  float f = clamp((dist - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0);
#if FOG
  if (f > 0.0) c = mix(c, sky_color(-v), f * f * (3.0 - 2.0 * f));
#endif
  c *= 1.05;
  c = clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
#if ENCODE_SRGB
  c = srgb_encode(c);
#endif
  o_color = vec4(c, base.a);
}
