#include "engine/replay/state_hash.h"

#include "engine/replay/replay_file.h"
#include "engine/store/store.h"

namespace eng {
namespace {

void hash_object(Hash64& h, const Object& o) {
  // An inactive object and all under it are out of play and out of sight: its flag is all
  // that counts until it is shown again, and then its placement is hashed.
  if (!o.active_self()) {
    h.word(o.name().size());
    return;
  }
  const Transform& t = o.transform();
  const Vec3 p = t.local_position(), s = t.local_scale();
  const Quat q = t.local_rotation();
  h.f32x2(p.x, p.y);
  h.f32x2(p.z, q.w);
  h.f32x2(q.x, q.y);
  h.f32x2(q.z, s.x);
  h.f32x2(s.y, s.z);
  std::uint64_t children = 0;
  for (const Object* child : t.children()) children += child->tag() != kUnrecordedTag;
  // Names are fixed when an object is made: their length tells objects apart cheaply.
  h.word(o.name().size() | std::uint64_t{o.active_self()} << 32 | children << 33);
  for (const Object* child : t.children())
    if (child->tag() != kUnrecordedTag) hash_object(h, *child);
}

}  // namespace

std::uint64_t hash_game_state(Game& game) {
  Hash64 h;
  const Clock& c = game.clock();
  h.i64(c.real_ns());
  h.i64(c.game_ns());
  h.f32x2(c.time_scale(), c.held() ? 1.f : 0.f);
  for (const auto& [key, value] : game.store().all()) {
    h.str(key);
    h.i64(value);
  }
  if (game.has_scene()) {
    Scene& s = game.scene();
    h.str(s.name());
    for (const Object* root : s.roots())
      if (root->tag() != kUnrecordedTag) hash_object(h, *root);
  }
  return h.value();
}

}  // namespace eng
