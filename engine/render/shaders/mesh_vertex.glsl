// The vertex layout and world placement the lit and the plain mesh shaders share: position,
// normal, uv and picked tint in; the world position, normal, uv and tint out.
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec3 a_tint;
uniform mat4 u_model;
uniform mat4 u_view_proj;
uniform mat3 u_normal_mat;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec3 v_tint;
// The model's vertex in the world. A shader that moves vertices in the world (wind on
// leaves) does it on what this returns, before place_vertex.
vec4 world_vertex() { return u_model * vec4(a_pos, 1.0); }
// Sets the shared outputs and gl_Position for world position w; the tint is left to the
// caller, which says how its colours are read.
void place_vertex(vec4 w) {
  v_world = w.xyz;
  v_normal = u_normal_mat * a_normal;
  v_uv = a_uv;
  gl_Position = u_view_proj * w;
}
