#include "engine/gfx/mesh_renderer.h"

#include "engine/core/hash.h"

namespace eng {

bool MeshRenderer::add_look(Hash64& key) const {
  key.add(shape), key.add(size), key.add(mesh.get()), key.add(cast_shadows), key.add(draw_distance);
  for (const Material& m : materials) {
    key.add(m.texture);
    key.add(m.color), key.add(m.emissive), key.add(m.metallic), key.add(m.roughness), key.add(m.sway),
        key.add(m.base_texture.get());
  }
  return true;
}

bool SceneLight::add_look(Hash64& key) const {
  key.add(direction), key.add(color), key.add(ambient), key.add(sky), key.add(fog_color);
  key.add(fog_start), key.add(fog_end), key.add(studio), key.add(fill_direction), key.add(fill_color);
  return true;
}

bool Camera::add_look(Hash64& key) const {
  key.add(fov_deg), key.add(near_clip), key.add(far_clip), key.add(view_override);
  if (view_override) key.add(view_eye), key.add(view_target);
  // Adding zero turns -0 into +0: a settled shake's offset is zero times a wobble whose sign
  // flips every few frames, and the two zeros have different bytes but the same picture.
  key.add(view_offset + Vec3(0.f));
  return true;
}

}  // namespace eng
