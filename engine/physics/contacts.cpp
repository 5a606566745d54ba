// Trigger enter/exit and collision enter: after each step the dispatcher's contact
// manifolds are read into the set of touching actor pairs (an actor is a body with all its
// colliders, or a collider without a body) and compared with the previous step's set.
// Keying on actors, not colliders, gives one enter and one exit when a car with a solid
// chassis and a trigger volume drives through a zone, not two.
#include <algorithm>

#include "engine/core/object.h"
#include "engine/physics/bullet_world.h"

namespace eng {

namespace {

// Solid contacts further apart than this are Bullet's look-ahead points, not a touch.
constexpr float kTouchDistance = 0.02f;

std::uint64_t pair_key(std::uint32_t lo, std::uint32_t hi, bool trigger) {
  return ((static_cast<std::uint64_t>(lo) << 32 | hi) << 1) | (trigger ? 1u : 0u);
}

// Velocity of an object's material at a point as the step began: the approach speed of a
// crash, not what is left after the solver stopped it.
Vec3 velocity_at(const btCollisionObject* o, const btVector3& point) {
  const PhysicsOwner* own = owner_of(o);
  const btRigidBody* rb = btRigidBody::upcast(o);
  if (!rb || !own || !own->body || !own->body->impl()) return Vec3(0);
  const RigidBody::Impl& b = *own->body->impl();
  return from_bt(b.step_linear + b.step_angular.cross(point - rb->getCenterOfMassPosition()));
}

// Marked for destruction, itself or through a parent: it gives no further events.
bool doomed(const Collider& c) {
  for (const Object* o = &c.object(); o; o = o->transform().parent())
    if (o->destroy_pending()) return true;
  return false;
}

// Runs fn on every enabled component of the collider's object and, when the collider sits
// on a child of its body, of the body's object too.
template <class Fn>
void for_receivers(Collider& c, Fn&& fn) {
  auto run = [&](Object& o) {
    // Hooks may add components: index over the live vector.
    for (std::size_t i = 0; i < o.components().size(); ++i) {
      Component* comp = o.components()[i].get();
      if (comp->is_active_and_enabled()) fn(*comp);
    }
  };
  Object& own = c.object();
  run(own);
  if (RigidBody* rb = c.attached_body(); rb && &rb->object() != &own) run(rb->object());
}

struct ContactEvent {
  bool enter = false;
  bool trigger = false;
  Ref<Collider> a, b;
  Collision at_a, at_b;
};

// The manifold's closest point: the one that says whether the two touch.
const btManifoldPoint& closest_point(const btPersistentManifold& m) {
  int best = 0;
  for (int k = 1; k < m.getNumContacts(); ++k)
    if (m.getContactPoint(k).getDistance() < m.getContactPoint(best).getDistance()) best = k;
  return m.getContactPoint(best);
}

// The record of a touch between actors a0 and a1 at pt, keyed and ordered by actor id.
ContactPair contact_pair(const btCollisionObject* o0, const btCollisionObject* o1, Collider* c0, Collider* c1,
                         std::uint32_t a0, std::uint32_t a1, bool trigger, const btManifoldPoint& pt) {
  ContactPair p;
  p.distance = pt.getDistance();
  p.trigger = trigger;
  p.rank = (c0->is_trigger ? 1 : 0) + (c1->is_trigger ? 1 : 0);
  // Bullet's normal on B points from B towards A.
  const Vec3 normal_at_0 = from_bt(pt.m_normalWorldOnB);
  const float speed =
      glm::length(velocity_at(o0, pt.getPositionWorldOnA()) - velocity_at(o1, pt.getPositionWorldOnB()));
  Collision at0{c1, from_bt(pt.getPositionWorldOnA()), normal_at_0, speed};
  Collision at1{c0, from_bt(pt.getPositionWorldOnB()), -normal_at_0, speed};
  if (a0 < a1) {
    p.key = pair_key(a0, a1, trigger);
    p.a = c0, p.b = c1, p.at_a = at0, p.at_b = at1;
  } else {
    p.key = pair_key(a1, a0, trigger);
    p.a = c1, p.b = c0, p.at_a = at1, p.at_b = at0;
  }
  return p;
}

// One record per actor pair: the one with the most triggers, then the lowest collider ids.
void keep_one_per_actor_pair(std::vector<ContactPair>& touching) {
  std::sort(touching.begin(), touching.end(), [](const ContactPair& x, const ContactPair& y) {
    if (x.key != y.key) return x.key < y.key;
    if (x.rank != y.rank) return x.rank > y.rank;
    const auto xa = x.a.get()->impl()->id, ya = y.a.get()->impl()->id;
    if (xa != ya) return xa < ya;
    return x.b.get()->impl()->id < y.b.get()->impl()->id;
  });
  touching.erase(std::unique(touching.begin(), touching.end(),
                             [](const ContactPair& x, const ContactPair& y) { return x.key == y.key; }),
                 touching.end());
}

// Compares this step's touching pairs with the last step's (both sorted by key): the exits
// and enters between them, and the set that is touching now.
std::vector<ContactPair> compare_steps(const std::vector<ContactPair>& before,
                                       const std::vector<ContactPair>& after,
                                       std::vector<ContactEvent>& exits, std::vector<ContactEvent>& enters) {
  std::vector<ContactPair> now;
  now.reserve(after.size());
  std::size_t i = 0, j = 0;
  while (i < before.size() || j < after.size()) {
    if (j == after.size() || (i < before.size() && before[i].key < after[j].key)) {
      // Parted, or one side left the world (deactivated, destroyed).
      if (before[i].trigger) exits.push_back({false, true, before[i].a, before[i].b, {}, {}});
      ++i;
    } else if (i == before.size() || after[j].key < before[i].key) {
      // Solids touch within a hair; Bullet keeps look-ahead points a little apart too, which
      // hold an existing touch (a car pushing against a wall) but do not start one.
      const ContactPair& p = after[j];
      if (p.trigger || p.distance <= kTouchDistance) {
        enters.push_back({true, p.trigger, p.a, p.b, p.at_a, p.at_b});
        now.push_back(p);
      }
      ++j;
    } else {
      // Still touching: keep the colliders named at the enter, so the exit names them too.
      now.push_back(after[j]);
      now.back().a = before[i].a;
      now.back().b = before[i].b;
      ++i, ++j;
    }
  }
  return now;
}

// The event's hooks on both sides; nothing once either side is marked for destruction.
void deliver(ContactEvent& e) {
  for (int side = 0; side < 2; ++side) {
    Collider* self = side == 0 ? e.a.get() : e.b.get();
    Collider* other = side == 0 ? e.b.get() : e.a.get();
    if (!self || !other || doomed(*self) || doomed(*other)) return;
    if (e.trigger) {
      for_receivers(*self, [&](Component& c) {
        if (e.enter)
          c.on_trigger_enter(*other);
        else
          c.on_trigger_exit(*other);
      });
    } else {
      const Collision& hit = side == 0 ? e.at_a : e.at_b;
      for_receivers(*self, [&](Component& c) { c.on_collision_enter(hit); });
    }
  }
}

}  // namespace

void PhysicsWorld::Impl::dispatch_contacts() {
  scratch.clear();
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0) continue;
    const btManifoldPoint& pt = closest_point(*m);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    Collider* c0 = collider_of(o0, pt.m_index0);
    Collider* c1 = collider_of(o1, pt.m_index1);
    if (!c0 || !c1) continue;
    const std::uint32_t a0 = actor_id(o0), a1 = actor_id(o1);
    if (a0 == a1) continue;
    const bool trigger = c0->is_trigger || c1->is_trigger;
    // Triggers overlap only when they interpenetrate.
    if (trigger && pt.getDistance() > 0.f) continue;
    scratch.push_back(contact_pair(o0, o1, c0, c1, a0, a1, trigger, pt));
  }
  keep_one_per_actor_pair(scratch);
  std::vector<ContactEvent> exits, enters;
  std::vector<ContactPair> now = compare_steps(pairs, scratch, exits, enters);
  pairs.swap(now);
  // Exits first: a car crossing from one zone straight into the next leaves, then enters.
  for (ContactEvent& e : exits) deliver(e);
  for (ContactEvent& e : enters) deliver(e);
}

}  // namespace eng
