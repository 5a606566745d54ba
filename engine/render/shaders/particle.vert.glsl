// Particles: one instanced quad each, facing the camera.
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 a_pos_size;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_angle;
uniform mat4 u_view_proj;
uniform vec3 u_right;
uniform vec3 u_up;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_world;
void main() {
  float c = cos(a_angle), s = sin(a_angle);
  vec2 k = vec2(c * a_corner.x - s * a_corner.y, s * a_corner.x + c * a_corner.y);
  vec3 w = a_pos_size.xyz + (u_right * k.x + u_up * k.y) * a_pos_size.w * 0.5;
  v_uv = a_corner;
  v_color = a_color;
  v_world = w;
  gl_Position = u_view_proj * vec4(w, 1.0);
}
