#include "engine/replay/state_hash.h"

#include "engine/replay/replay_file.h"

namespace eng {
namespace {

void hash_object(Hash64& h, const Object& o) {
  h.str(o.name());
  h.u64(o.active_self() ? 1 : 0);
  const Transform& t = o.transform();
  const Vec3 p = t.local_position(), s = t.local_scale();
  const Quat q = t.local_rotation();
  for (float f : {p.x, p.y, p.z, q.w, q.x, q.y, q.z, s.x, s.y, s.z}) h.f32(f);
  h.u64(t.children().size());
  for (const Object* child : t.children()) hash_object(h, *child);
}

}  // namespace

std::uint64_t hash_game_state(Game& game) {
  Hash64 h;
  const Clock& c = game.clock();
  h.i64(c.real_ns());
  h.i64(c.game_ns());
  h.f32(c.time_scale());
  h.u64(c.held() ? 1 : 0);
  for (const auto& [key, value] : game.store().all()) {
    h.str(key);
    h.i64(value);
  }
  if (game.has_scene()) {
    Scene& s = game.scene();
    h.str(s.name());
    for (const Object* root : s.roots()) hash_object(h, *root);
  }
  return h.value();
}

}  // namespace eng
