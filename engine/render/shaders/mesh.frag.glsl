// Procedural textures (u_textured 1) are mapped from the world position along the surface's
// main axis, so roads, ground and ramps tile at a fixed size in metres without texture
// coordinates; a model's own picture (u_textured 2) follows its uvs.
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec3 v_tint;
uniform vec4 u_color;
uniform vec3 u_emissive;
uniform vec3 u_to_light;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform vec3 u_fog_color;
uniform vec2 u_fog;
uniform vec3 u_eye;
uniform int u_textured;
uniform float u_tile;
uniform sampler2D u_tex;
out vec4 o_color;
void main() {
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
  vec4 base = u_color * vec4(v_tint, 1.0);
  if (u_textured == 2) {
    base *= texture(u_tex, v_uv);
  } else if (u_textured != 0) {
    vec3 an = abs(n);
    vec2 uv = (an.y >= an.x && an.y >= an.z) ? v_world.xz : (an.x >= an.z ? v_world.zy : v_world.xy);
    base.rgb *= texture(u_tex, uv / u_tile).rgb;
  }
  float diffuse = max(dot(n, u_to_light), 0.0);
  vec3 c = base.rgb * (u_ambient + u_light_color * diffuse) + u_emissive;
  float f = clamp((length(v_world - u_eye) - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0);
  o_color = vec4(mix(c, u_fog_color, f), base.a);
}
