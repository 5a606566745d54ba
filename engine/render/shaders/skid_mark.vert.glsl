// Skid marks: their fading runs here, so the buffer is uploaded only when the ring changes.
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_mark;  // strength, laid at
uniform mat4 u_view_proj;
uniform vec3 u_eye;
uniform vec3 u_life;  // now, lifetime, fade time
out float v_alpha;
out float v_dist;
void main() {
  float left = u_life.y - (u_life.x - a_mark.y);
  v_alpha = a_mark.x * clamp(left / max(u_life.z, 0.001), 0.0, 1.0);
  v_dist = length(a_pos - u_eye);
  gl_Position = u_view_proj * vec4(a_pos, 1.0);
}
