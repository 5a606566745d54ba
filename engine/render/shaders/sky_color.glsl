// vec3 sky_color(vec3 dir) in linear light (picked colours come in squared, a gamma of 2,
// cheap on software renderers). Shared by every shader that fogs.
uniform vec3 u_sky_zenith;
uniform vec3 u_sky_horizon;
uniform vec3 u_sky_ground;
uniform vec3 u_to_light;
uniform vec3 u_sun_color;
uniform int u_studio;
vec3 sky_color(vec3 dir) {
  float h = dir.y;
  if (u_studio != 0) return mix(u_sky_horizon, u_sky_zenith, clamp(h * 1.5 + 0.2, 0.0, 1.0));
  vec3 up = mix(u_sky_horizon, u_sky_zenith, sqrt(clamp(h, 0.0, 1.0)));
  vec3 down = mix(u_sky_horizon, u_sky_ground, clamp(-h * 4.0, 0.0, 1.0));
  vec3 c = h >= 0.0 ? up : down;
  // The haze around the sun lights the sky on its side.
  float s = max(dot(dir, u_to_light), 0.0);
  float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4, s64 = s8 * s8;
  s64 *= s64;
  s64 *= s64;
  c += u_sun_color * (0.18 * s8 + 0.25 * s64);
  return c;
}
