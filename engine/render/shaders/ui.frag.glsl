// The shine is a slanted white band crossing the widget, cut to the sprite's shape.
in vec2 v_uv;
in vec4 v_color;
in vec3 v_shine;
uniform sampler2D u_tex;
out vec4 o_color;
void main() {
  vec4 t = texture(u_tex, v_uv);
  if (v_shine.x > -1.0) {
    float d = abs(v_shine.y + 0.35 * v_shine.z - v_shine.x);
    float k = 1.0 - smoothstep(0.0, 0.12, d);
    o_color = vec4(1.0, 1.0, 1.0, 0.6 * k * t.a * v_color.a);
  } else {
    o_color = v_color * t;
  }
}
