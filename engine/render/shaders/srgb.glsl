// Linear light to sRGB, the curve an sRGB framebuffer applies on writing: for a window that
// stores what it is given (ENCODE_SRGB 1, a browser's canvas among them), so the picture is
// the one an sRGB window shows.
vec3 srgb_encode(vec3 c) {
  vec3 lo = c * 12.92;
  vec3 hi = 1.055 * pow(max(c, vec3(0.0)), vec3(1.0 / 2.4)) - 0.055;
  return mix(lo, hi, step(vec3(0.0031308), c));
}
