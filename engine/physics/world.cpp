// The scene's Bullet world: registration of colliders and bodies, building their Bullet
// objects, syncing transforms both ways, the fixed step and ray casts.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/game.h"
#include "engine/core/object.h"
#include "engine/physics/bullet_world.h"

namespace eng {

void set_owner(btCollisionObject& object, const PhysicsOwner* owner) {
  object.setUserPointer(const_cast<PhysicsOwner*>(owner));
}

const PhysicsOwner* owner_of(const btCollisionObject* object) {
  return object ? static_cast<const PhysicsOwner*>(object->getUserPointer()) : nullptr;
}

namespace {

// Debug lines kept a frame; a runaway caller must not grow memory without bound.
constexpr std::size_t kMaxDebugLines = 8192;

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vec3 abs3(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

void log_line(Collider& c, const std::string& text) { c.object().game().log().line(text); }

// A collider's placement in the world: its object's, moved by its centre offset.
btTransform collider_world(const Collider& c, Vec3 offset) {
  const Transform& t = c.transform();
  const Quat r = t.rotation();
  const Vec3 p = t.position() + r * (offset * t.lossy_scale());
  return btTransform(to_bt(r), to_bt(p));
}

template <class T>
void erase_one(std::vector<T*>& v, T* item) {
  auto it = std::find(v.begin(), v.end(), item);
  if (it != v.end()) v.erase(it);
}

}  // namespace

// ---- Registration ----

PhysicsWorld::Impl::Impl(PhysicsWorld& world_owner) : owner(world_owner) {
  world.setGravity(to_bt(owner.gravity));
  // Static objects only need their bounds refreshed when they move, which the transform
  // sync does one by one.
  world.setForceUpdateAllAabbs(false);
}

PhysicsWorld::Impl::~Impl() {
  // Components may outlive the world (objects kept across a scene load): cut them loose.
  for (Ref<Object>& o : watched)
    if (o && o->transform_listener() == this) o->set_transform_listener(nullptr);
  for (RigidBody::Impl* b : bodies) teardown_body(*b);
  for (Collider::Impl* c : colliders) teardown_collider(*c);
  for (RigidBody::Impl* b : bodies) b->world = nullptr;
  for (Collider::Impl* c : colliders) c->world = nullptr;
}

void PhysicsWorld::Impl::add(Collider& c, Collider::Impl& impl) {
  impl.world = this;
  impl.self = &c;
  impl.id = next_id++;
  impl.owner.collider = &c;
  colliders.push_back(&impl);
}

void PhysicsWorld::Impl::add(RigidBody& b, RigidBody::Impl& impl) {
  impl.world = this;
  impl.self = &b;
  impl.id = next_id++;
  impl.owner.body = &b;
  bodies.push_back(&impl);
}

void PhysicsWorld::Impl::mark(Collider::Impl& c) {
  if (c.dirty) return;
  c.dirty = true;
  dirty_colliders.push_back(&c);
}

void PhysicsWorld::Impl::mark(RigidBody::Impl& b) {
  if (b.dirty) return;
  b.dirty = true;
  dirty_bodies.push_back(&b);
}

void PhysicsWorld::Impl::remove(Collider::Impl& c) {
  teardown_collider(c);
  erase_one(colliders, &c);
  erase_one(dirty_colliders, &c);
  c.dirty = false;
  c.world = nullptr;
}

void PhysicsWorld::Impl::remove(RigidBody::Impl& b) {
  teardown_body(b);
  erase_one(bodies, &b);
  erase_one(dirty_bodies, &b);
  b.dirty = false;
  b.world = nullptr;
}

// ---- Building ----

void PhysicsWorld::Impl::teardown_body(RigidBody::Impl& b) {
  riders_stale = true;
  if (b.body) {
    if (!b.self->is_kinematic()) {
      b.linear_velocity = from_bt(b.body->getLinearVelocity());
      b.angular_velocity = from_bt(b.body->getAngularVelocity());
    }
    world.removeRigidBody(b.body.get());
    b.body.reset();
  }
  b.insets.clear();
  b.compound.reset();
  b.empty.reset();
  b.children.clear();
  // Everything that rode on the body is rebuilt with it.
  for (Collider::Impl* c : colliders)
    if (c->body == &b) {
      c->body = nullptr;
      if (c->object) {
        world.removeCollisionObject(c->object.get());
        c->object.reset();
      }
      mark(*c);
    }
}

void PhysicsWorld::Impl::teardown_collider(Collider::Impl& c) {
  riders_stale = true;
  // A compound still pointing at this shape goes first.
  if (c.body && c.body->compound) {
    RigidBody::Impl* b = c.body;
    teardown_body(*b);
    mark(*b);
  }
  if (c.object) {
    world.removeCollisionObject(c.object.get());
    c.object.reset();
    if (const auto it = statics_on.find(&c.self->object()); it != statics_on.end()) {
      std::erase(it->second, &c);
      if (it->second.empty()) statics_on.erase(it);
    }
  }
  c.shape.reset();
  c.mesh_array.reset();
  c.mesh_vertices.clear();
  c.mesh_indices.clear();
  c.ray_index.reset();
  c.body = nullptr;
}

// ---- Mesh ray index ----

std::unique_ptr<MeshRayIndex> MeshRayIndex::build(btBvhTriangleMeshShape& shape,
                                                  const std::vector<float>& vertices,
                                                  const std::vector<int>& indices) {
  // A small mesh (a ramp) is culled well enough by its bounds in the broadphase.
  constexpr std::size_t kMinTriangles = 32;
  const btVector3 one(1, 1, 1);
  btQuantizedBvh* tree = shape.getOptimizedBvh();
  if (indices.size() / 3 < kMinTriangles || !tree || shape.getLocalScaling() != one ||
      shape.getMeshInterface()->getScaling() != one || tree->getQuantizedNodeArray().size() == 0)
    return nullptr;
  auto index = std::make_unique<MeshRayIndex>();
  index->tree = tree;
  index->vertices = vertices.data();
  index->indices = indices.data();
  // The walk goes through the node array in order, skipping the subtrees a ray misses, so
  // the leaves in array order are the order it meets them. The root's escape index is the
  // number of nodes in use.
  const auto& nodes = tree->getQuantizedNodeArray();
  const int used = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
  if (used <= 0 || used > nodes.size()) return nullptr;
  for (int i = 0; i < used; ++i) {
    const btQuantizedBvhNode& n = nodes[i];
    if (!n.isLeafNode()) continue;
    Leaf leaf{};
    std::copy_n(n.m_quantizedAabbMin, 3, leaf.lo);
    std::copy_n(n.m_quantizedAabbMax, 3, leaf.hi);
    leaf.part = n.getPartId();
    leaf.triangle = n.getTriangleIndex();
    if (leaf.part != 0 || leaf.triangle < 0 ||
        static_cast<std::size_t>(leaf.triangle) * 3 + 2 >= indices.size())
      return nullptr;
    index->leaves.push_back(leaf);
  }
  // Cells of 2 m or more, at most 256 across: a wheel's ray, about a metre long, looks in
  // one cell or two, and meets the few triangles there.
  const unsigned short far[3] = {65535, 65535, 65535}, near[3] = {0, 0, 0};
  const btVector3 extent = tree->unQuantize(far) - tree->unQuantize(near);
  auto cells_across = [&](btScalar size, int& shift) {
    int across = 1;
    shift = 16;
    while (across < 256 && size / (2 * across) >= 2) {
      across *= 2;
      --shift;
    }
    return across;
  };
  index->nx = cells_across(extent.x(), index->shift_x);
  index->nz = cells_across(extent.z(), index->shift_z);
  const auto cells = static_cast<std::size_t>(index->nx) * static_cast<std::size_t>(index->nz);
  std::vector<std::uint32_t> count(cells + 1, 0);
  auto each_cell = [&](const Leaf& l, auto&& visit) {
    for (int z = l.lo[2] >> index->shift_z; z <= l.hi[2] >> index->shift_z; ++z)
      for (int x = l.lo[0] >> index->shift_x; x <= l.hi[0] >> index->shift_x; ++x)
        visit(static_cast<std::size_t>(z * index->nx + x));
  };
  for (const Leaf& l : index->leaves) each_cell(l, [&](std::size_t c) { ++count[c + 1]; });
  for (std::size_t c = 0; c < cells; ++c) count[c + 1] += count[c];
  index->first = count;
  index->in_cell.resize(count[cells]);
  for (std::size_t i = 0; i < index->leaves.size(); ++i)
    each_cell(index->leaves[i],
              [&](std::size_t c) { index->in_cell[count[c]++] = static_cast<std::uint32_t>(i); });
  return index;
}

bool MeshRayIndex::cast(const btVector3& from, const btVector3& to, btTriangleRaycastCallback& hits) const {
  // The ray as the tree walk sets it up: its box quantized outwards, the slab test's
  // inverse direction and length.
  btVector3 lo = from, hi = from;
  lo.setMin(to);
  hi.setMax(to);
  unsigned short qlo[3], qhi[3];
  tree->quantizeWithClamp(qlo, lo, 0);
  tree->quantizeWithClamp(qhi, hi, 1);
  const int x0 = qlo[0] >> shift_x, x1 = qhi[0] >> shift_x, z0 = qlo[2] >> shift_z, z1 = qhi[2] >> shift_z;
  // A long ray crosses too many cells to be worth gathering: the tree walk decides.
  constexpr int kMaxCells = 16;
  if ((x1 - x0 + 1) * (z1 - z0 + 1) > kMaxCells) return false;
  btVector3 dir = to - from;
  if (dir.fuzzyZero()) return false;
  dir.normalize();
  const btScalar lambda_max = dir.dot(to - from);
  btVector3 inverse;
  for (int i = 0; i < 3; ++i)
    inverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
  unsigned sign[3] = {inverse[0] < 0, inverse[1] < 0, inverse[2] < 0};

  // The leaves of the cells covered, once each, in the walk's order.
  thread_local std::vector<std::uint32_t> found;
  found.clear();
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      const auto c = static_cast<std::size_t>(z * nx + x);
      found.insert(found.end(), in_cell.begin() + first[c], in_cell.begin() + first[c + 1]);
    }
  if (x1 > x0 || z1 > z0) {
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
  }
  for (const std::uint32_t at : found) {
    const Leaf& l = leaves[at];
    if (!testQuantizedAabbAgainstQuantizedAabb(qlo, qhi, l.lo, l.hi)) continue;
    btVector3 bounds[2] = {tree->unQuantize(l.lo), tree->unQuantize(l.hi)};
    btScalar param = 1;
    if (!btRayAabb2(from, inverse, sign, bounds, param, 0, lambda_max)) continue;
    btVector3 triangle[3];
    for (int j = 0; j < 3; ++j) {
      const float* v =
          vertices + static_cast<std::size_t>(indices[static_cast<std::size_t>(l.triangle) * 3 + j]) * 3;
      triangle[j] = btVector3(v[0], v[1], v[2]);
    }
    hits.processTriangle(triangle, l.part, l.triangle);
  }
  return true;
}

namespace {

// Builds the Bullet shape of a collider at a scale; sets offset to the shape's own centre
// in the collider's frame (a mesh trigger's bounding box is off the origin).
std::unique_ptr<btCollisionShape> make_shape(Collider::Impl& c, Vec3 scale, bool on_body, Vec3& offset) {
  Collider& col = *c.self;
  offset = col.center;
  const Vec3 s = abs3(scale);
  switch (col.shape) {
    case ColliderShape::Box: {
      const Vec3 half = glm::max(abs3(col.size) * s * 0.5f, Vec3(1e-3f));
      return std::make_unique<btBoxShape>(to_bt(half));
    }
    case ColliderShape::Sphere: {
      const float r = std::max(std::fabs(col.radius) * std::max({s.x, s.y, s.z}), 1e-3f);
      return std::make_unique<btSphereShape>(r);
    }
    case ColliderShape::Capsule: {
      const float r = std::max(std::fabs(col.radius) * std::max(s.x, s.z), 1e-3f);
      const float h = std::max(std::fabs(col.height) * s.y - 2 * r, 0.f);
      return std::make_unique<btCapsuleShape>(r, h);
    }
    case ColliderShape::Mesh:
      break;
  }
  const MeshData* mesh = col.mesh.get();
  if (!mesh || mesh->indices.size() < 3 || mesh->vertices.empty()) {
    log_line(col, "physics: the mesh collider on \"" + col.object().name() +
                      "\" has no triangles; it takes no part");
    return nullptr;
  }
  for (unsigned i : mesh->indices)
    if (i >= mesh->vertices.size()) {
      log_line(col, "physics: the mesh collider on \"" + col.object().name() +
                        "\" indexes past its vertices; it takes no part");
      return nullptr;
    }
  if (col.is_trigger) {
    // A triangle mesh is hollow: a body inside it overlaps no triangle, so a mesh trigger
    // would miss everything that drove fully in. Its bounding box is the volume meant.
    Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (Vec3 v : mesh->vertices) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
    log_line(col, "physics: the mesh trigger on \"" + col.object().name() + "\" uses its bounding box");
    offset = col.center + (lo + hi) * 0.5f;
    const Vec3 half = glm::max((hi - lo) * s * 0.5f, Vec3(1e-3f));
    return std::make_unique<btBoxShape>(to_bt(half));
  }
  if (on_body) {
    // Bullet does not collide a moving concave mesh; its convex hull is the honest stand-in.
    log_line(col, "physics: the mesh collider on moving \"" + col.object().name() +
                      "\" collides as its convex hull");
    auto hull = std::make_unique<btConvexHullShape>();
    for (Vec3 v : mesh->vertices) hull->addPoint(to_bt(v * scale), false);
    hull->recalcLocalAabb();
    return hull;
  }
  c.mesh_vertices.reserve(mesh->vertices.size() * 3);
  for (Vec3 v : mesh->vertices) {
    const Vec3 w = v * scale;
    c.mesh_vertices.insert(c.mesh_vertices.end(), {w.x, w.y, w.z});
  }
  c.mesh_indices.assign(mesh->indices.begin(), mesh->indices.end());
  btIndexedMesh part;
  part.m_numTriangles = static_cast<int>(c.mesh_indices.size() / 3);
  part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(c.mesh_indices.data());
  part.m_triangleIndexStride = 3 * sizeof(int);
  part.m_numVertices = static_cast<int>(mesh->vertices.size());
  part.m_vertexBase = reinterpret_cast<const unsigned char*>(c.mesh_vertices.data());
  part.m_vertexStride = 3 * sizeof(float);
  part.m_indexType = PHY_INTEGER;
  part.m_vertexType = PHY_FLOAT;
  c.mesh_array = std::make_unique<btTriangleIndexVertexArray>();
  c.mesh_array->addIndexedMesh(part, PHY_INTEGER);
  auto shape = std::make_unique<btBvhTriangleMeshShape>(c.mesh_array.get(), true);
  c.ray_index = MeshRayIndex::build(*shape, c.mesh_vertices, c.mesh_indices);
  return shape;
}

}  // namespace

void PhysicsWorld::Impl::build_collider(Collider::Impl& c) {
  Collider& col = *c.self;
  RigidBody* rb = col.attached_body();
  RigidBody::Impl* bi = rb ? rb->impl() : nullptr;
  const Transform& t = col.transform();
  Vec3 offset;
  c.seen_scale = t.lossy_scale();
  c.shape = make_shape(c, c.seen_scale, bi != nullptr, offset);
  if (!c.shape) return;
  c.local_to_body = btTransform(btQuaternion::getIdentity(), to_bt(offset));  // offset until placed
  if (bi) {
    // The body's build adds it to its compound (solid) or makes its riding object (trigger).
    c.body = bi;
    return;
  }
  c.object = std::make_unique<btCollisionObject>();
  c.object->setCollisionShape(c.shape.get());
  c.object->setWorldTransform(collider_world(col, offset));
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (col.is_trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  c.object->setCollisionFlags(flags);
  // Asleep, as Bullet keeps static bodies: its bounds are refreshed only when it moves.
  c.object->setActivationState(ISLAND_SLEEPING);
  watch(col.object());
  statics_on[&col.object()].push_back(&c);
  set_owner(*c.object, &c.owner);
  if (col.is_trigger)
    world.addCollisionObject(c.object.get(), group::kStaticTrigger, group::kStaticTriggerMask);
  else
    world.addCollisionObject(c.object.get(), group::kStaticSolid, group::kStaticSolidMask);
  riders_stale = true;
}

namespace {

// A move shorter than this (m) in a step cannot take a body deep enough into a wall for the
// solver to push it out the wrong way: 18 km/h at the 50 Hz step.
constexpr btScalar kSweepMotion = 0.1f;
// The swept shape is the collider drawn in by this much (m) on every side, so a body resting
// against a wall or on the ground (within the solver's few millimetres) starts its sweep
// clear of it; a hit lets the collider itself in by at most this much.
constexpr btScalar kSweepInset = 0.08f;

// The first static solid met by a shape swept along a move, ignoring what it starts inside
// of (nothing better can be done about that here) and what it only slides along or leaves.
struct StaticSweep : btCollisionWorld::ClosestConvexResultCallback {
  StaticSweep(const btVector3& from, const btVector3& to) : ClosestConvexResultCallback(from, to) {
    m_collisionFilterGroup = group::kQuery;
    m_collisionFilterMask = group::kStaticSolid;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
    const btVector3 normal =
        normal_in_world ? r.m_hitNormalLocal
                        : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (r.m_hitFraction <= btScalar(0) || normal.dot(m_convexToWorld - m_convexFromWorld) >= btScalar(0))
      return m_closestHitFraction;
    return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
  }
};

// The collider drawn in by kSweepInset, for the shapes a body's solid may have; nullptr for
// one too small to draw in.
std::unique_ptr<btConvexShape> inset_shape(btCollisionShape& shape) {
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const btVector3 half = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin() -
                             btVector3(kSweepInset, kSweepInset, kSweepInset);
      if (half.minAxis() < 0 || half[half.minAxis()] <= btScalar(0.01)) return nullptr;
      return std::make_unique<btBoxShape>(half);
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      const btScalar r = static_cast<const btSphereShape&>(shape).getRadius() - kSweepInset;
      return r > btScalar(0.01) ? std::make_unique<btSphereShape>(r) : nullptr;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& c = static_cast<const btCapsuleShape&>(shape);
      const btScalar r = c.getRadius() - kSweepInset;
      return r > btScalar(0.01) ? std::make_unique<btCapsuleShape>(r, 2 * c.getHalfHeight()) : nullptr;
    }
    default: {
      // A convex hull (a mesh on a moving body): shrunk about its origin by as much on its
      // thinnest side.
      if (!shape.isConvex()) return nullptr;
      btVector3 lo, hi;
      shape.getAabb(btTransform::getIdentity(), lo, hi);
      const btVector3 half = (hi - lo) * btScalar(0.5);
      const btScalar scale = 1 - kSweepInset / half[half.minAxis()];
      if (scale < btScalar(0.5)) return nullptr;
      return std::make_unique<btUniformScalingShape>(static_cast<btConvexShape*>(&shape), scale);
    }
  }
}

}  // namespace

btTransform PhysicsWorld::Impl::body_transform_from_object(const RigidBody::Impl& b) const {
  const Transform& t = b.self->transform();
  const Quat r = t.rotation();
  return btTransform(to_bt(r), to_bt(t.position() + r * b.com_local));
}

void PhysicsWorld::Impl::build_body(RigidBody::Impl& b) {
  RigidBody& rb = *b.self;
  const Transform& t = rb.transform();
  const Quat body_rot = t.rotation();
  const Vec3 body_pos = t.position();
  b.com_local = rb.center_of_mass * t.lossy_scale();
  const Quat inv = glm::inverse(body_rot);
  // Placement of a collider relative to the body's centre of mass.
  auto relative = [&](Collider::Impl& c) {
    const Transform& ct = c.self->transform();
    const Vec3 offset = from_bt(c.local_to_body.getOrigin());
    const Vec3 wp = ct.position() + ct.rotation() * (offset * ct.lossy_scale());
    return btTransform(to_bt(glm::normalize(inv * ct.rotation())),
                       to_bt(inv * (wp - body_pos) - b.com_local));
  };
  b.children.clear();
  std::vector<Collider::Impl*> riders;
  for (Collider::Impl* c : colliders) {
    if (c->body != &b || !c->shape) continue;
    if (c->self->is_trigger)
      riders.push_back(c);
    else
      b.children.push_back(c->self);
  }
  btCollisionShape* shape = nullptr;
  if (b.children.empty()) {
    b.empty = std::make_unique<btEmptyShape>();
    shape = b.empty.get();
  } else {
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
    for (Collider* c : b.children) {
      b.compound->addChildShape(relative(*c->impl()), c->impl()->shape.get());
      b.insets.push_back(inset_shape(*c->impl()->shape));
    }
    shape = b.compound.get();
  }
  const bool kinematic = rb.is_kinematic();
  const float mass = kinematic ? 0.f : std::max(std::isfinite(rb.mass) ? rb.mass : 1.f, 1e-3f);
  btVector3 inertia(0, 0, 0);
  if (!kinematic) {
    if (b.compound)
      b.compound->calculateLocalInertia(mass, inertia);
    else
      inertia = btVector3(mass, mass, mass) * 0.4f;
  }
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
  info.m_friction = 0.6f;
  info.m_restitution = 0.f;
  b.body = std::make_unique<btRigidBody>(info);
  const btTransform placed = body_transform_from_object(b);
  b.body->setWorldTransform(placed);
  b.body->setInterpolationWorldTransform(placed);
  b.body->setDamping(0, std::clamp(rb.angular_drag, 0.f, 1.f));
  if (kinematic) {
    b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    b.body->setActivationState(DISABLE_DEACTIVATION);
  }
  if (!rb.use_gravity) b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  set_owner(*b.body, &b.owner);
  // A body without a solid collider meets nothing itself; its triggers still do.
  world.addRigidBody(b.body.get(), group::kMovingBody, b.children.empty() ? 0 : group::kMovingBodyMask);
  if (!rb.use_gravity) b.body->setGravity(btVector3(0, 0, 0));
  if (!kinematic) {
    b.body->setLinearVelocity(to_bt(b.linear_velocity));
    b.body->setAngularVelocity(to_bt(b.angular_velocity));
    if (b.pending_force != Vec3(0)) b.body->applyCentralForce(to_bt(b.pending_force));
    if (b.pending_impulse != Vec3(0)) b.body->applyCentralImpulse(to_bt(b.pending_impulse));
  }
  b.pending_force = b.pending_impulse = Vec3(0);
  b.written_position = t.local_position();
  b.written_rotation = t.local_rotation();
  for (Collider::Impl* c : riders) {
    c->local_to_body = relative(*c);
    c->object = std::make_unique<btCollisionObject>();
    c->object->setCollisionShape(c->shape.get());
    c->object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                 btCollisionObject::CF_NO_CONTACT_RESPONSE);
    c->object->setActivationState(DISABLE_DEACTIVATION);
    // A trigger riding a body always overlaps it and its events skip their own actor: the
    // narrow phase of the pair (a car's chassis against its trigger volume, every step) is
    // left out altogether.
    c->object->setIgnoreCollisionCheck(b.body.get(), true);
    set_owner(*c->object, &c->owner);
    place_riding_trigger(*c);
    world.addCollisionObject(c->object.get(), group::kMovingTrigger, group::kMovingTriggerMask);
  }
}

void PhysicsWorld::Impl::place_riding_trigger(Collider::Impl& c) {
  c.object->setWorldTransform(c.body->body->getWorldTransform() * c.local_to_body);
}

void PhysicsWorld::Impl::set_kinematic(RigidBody::Impl& b, bool /*kinematic*/) {
  // Rebuilt at the next flush with the new mass and flags, from rest.
  if (b.body) {
    b.body->setLinearVelocity(btVector3(0, 0, 0));
    b.body->setAngularVelocity(btVector3(0, 0, 0));
  }
  b.linear_velocity = b.angular_velocity = Vec3(0);
  mark(b);
}

namespace {

// Marks the colliders that belong to body (its object and descendants not under another
// body) so they move into or out of its compound.
void mark_subtree(PhysicsWorld::Impl& w, Object& o, const RigidBody* body) {
  if (RigidBody* other = o.get<RigidBody>(); other && other != body) return;
  for (Collider* c : o.get_all<Collider>())
    if (c->impl() && c->impl()->world == &w) w.mark(*c->impl());
  for (Object* ch : o.transform().children()) mark_subtree(w, *ch, body);
}

}  // namespace

void PhysicsWorld::Impl::flush() {
  if (dirty_colliders.empty() && dirty_bodies.empty()) return;
  std::vector<RigidBody::Impl*> rebuild;
  auto take_body = [&](RigidBody::Impl* b) {
    if (std::find(rebuild.begin(), rebuild.end(), b) != rebuild.end()) return;
    rebuild.push_back(b);
    teardown_body(*b);
  };
  for (std::size_t i = 0; i < dirty_bodies.size(); ++i) {
    RigidBody::Impl* b = dirty_bodies[i];
    mark_subtree(*this, b->self->object(), b->self);
    take_body(b);
  }
  for (RigidBody::Impl* b : dirty_bodies) b->dirty = false;
  dirty_bodies.clear();
  // A collider that changes takes its old and its new body along (the list grows as
  // bodies are torn down).
  for (std::size_t i = 0; i < dirty_colliders.size(); ++i) {
    Collider::Impl* c = dirty_colliders[i];
    if (c->body) take_body(c->body);
    if (c->self->is_active_and_enabled())
      if (RigidBody* rb = c->self->attached_body(); rb && rb->impl() && rb->impl()->world == this)
        take_body(rb->impl());
  }
  std::vector<Collider::Impl*> changed = std::move(dirty_colliders);
  dirty_colliders.clear();
  std::sort(changed.begin(), changed.end(), [](auto* x, auto* y) { return x->id < y->id; });
  for (Collider::Impl* c : changed) {
    c->dirty = false;
    teardown_collider(*c);
  }
  for (Collider::Impl* c : changed)
    if (c->self->is_active_and_enabled()) build_collider(*c);
  std::sort(rebuild.begin(), rebuild.end(), [](auto* x, auto* y) { return x->id < y->id; });
  for (RigidBody::Impl* b : rebuild) {
    if (b->self->is_active_and_enabled()) {
      build_body(*b);
    } else {
      // Switched off, a body forgets its motion: a parked car switched on again at a spawn
      // spot starts from rest, not at the speed it was put away with.
      b->linear_velocity = b->angular_velocity = Vec3(0);
    }
  }
  riders_stale = true;
  // Building marks nothing; anything marked now came from a teardown above and is built.
  for (Collider::Impl* c : dirty_colliders) c->dirty = false;
  dirty_colliders.clear();
  for (RigidBody::Impl* b : dirty_bodies) b->dirty = false;
  dirty_bodies.clear();
}

// ---- Stepping ----

void PhysicsWorld::Impl::sync_before_step(float dt) {
  if (from_bt(world.getGravity()) != owner.gravity && finite(owner.gravity))
    world.setGravity(to_bt(owner.gravity));
  for (RigidBody::Impl* b : bodies) {
    if (!b->body) continue;
    RigidBody& rb = *b->self;
    const Transform& t = rb.transform();
    b->was_active = b->body->isActive();
    b->step_linear = b->body->getLinearVelocity();
    b->step_angular = b->body->getAngularVelocity();
    if (rb.is_kinematic()) {
      // Bullet derives a kinematic body's velocity from this move, so it pushes what it hits.
      b->body->setWorldTransform(body_transform_from_object(*b));
      continue;
    }
    if (t.local_position() != b->written_position || t.local_rotation() != b->written_rotation) {
      // Game code moved the object since the last step: the body follows, keeping its speed.
      const btTransform placed = body_transform_from_object(*b);
      b->body->setWorldTransform(placed);
      b->body->setInterpolationWorldTransform(placed);
      b->body->activate(true);
      world.updateSingleAabb(b->body.get());
      b->written_position = t.local_position();
      b->written_rotation = t.local_rotation();
      // A teleport is no motion to blend across: both poses start at the new place (the
      // write-back may skip a body that was asleep until this move).
      b->prev_position = b->cur_position = t.local_position();
      b->prev_rotation = b->cur_rotation = t.local_rotation();
      b->has_pose = true;
      b->showing_blend = false;
    }
    const float mass = std::max(std::isfinite(rb.mass) ? rb.mass : 1.f, 1e-3f);
    if (b->body->getInvMass() != 1.f / mass) {
      btVector3 inertia(mass, mass, mass);
      if (b->compound) b->compound->calculateLocalInertia(mass, inertia);
      b->body->setMassProps(mass, inertia);
      b->body->updateInertiaTensor();
    }
    if (const float drag = rb.linear_drag(); drag > 0 && b->body->isActive()) {
      // Pade approximation of exp(-drag * dt), stable for any drag; the vertical part is
      // left alone so a jump is not slowed in the air.
      const float f = 1.f / (1.f + drag * dt);
      btVector3 v = b->body->getLinearVelocity();
      v.setX(v.x() * f);
      v.setZ(v.z() * f);
      b->body->setLinearVelocity(v);
    }
  }
  if (riders_stale) {
    riders_stale = false;
    riders.clear();
    for (Collider::Impl* c : colliders)
      if (c->object && c->body) riders.push_back(c);
  }
  for (Collider::Impl* c : riders) place_riding_trigger(*c);
  follow_moved_statics();
}

void PhysicsWorld::Impl::watch(Object& object) {
  for (Object* o = &object; o; o = o->transform().parent()) {
    if (o->transform_listener() == this) continue;
    o->set_transform_listener(this);
    watched.emplace_back(o);
  }
}

bool PhysicsWorld::Impl::turns_nothing(const Object& object) const {
  for (const Object* ch : object.transform().children())
    if (ch->transform_listener() == this) return false;
  const auto it = statics_on.find(&object);
  if (it == statics_on.end()) return true;
  for (const Collider::Impl* c : it->second)
    if (!c->object || c->object->getCollisionShape()->getShapeType() != SPHERE_SHAPE_PROXYTYPE ||
        !c->local_to_body.getOrigin().isZero())
      return false;
  return true;
}

void PhysicsWorld::Impl::transform_changed(Object& object, bool turned_in_place) {
  // A spinning pickup (a ball trigger) turns every frame and moves nothing the world holds.
  if (turned_in_place && turns_nothing(object)) return;
  // Moved again and again with no step between (time stopped): keep the list short.
  if (!moved.empty() && moved.back().get() == &object) return;
  if (moved.size() >= 1024) {
    // Each object once, where it first moved: the order colliders are brought up to date
    // shapes the broadphase, so it must not depend on where objects sit in memory.
    followed.clear();
    std::erase_if(moved, [this](const Ref<Object>& o) { return !o || !followed.insert(o.get()).second; });
  }
  moved.emplace_back(object);
}

void PhysicsWorld::Impl::follow(Collider::Impl& c) {
  if (!c.object || c.body) return;
  if (c.self->transform().lossy_scale() != c.seen_scale) {
    mark(c);  // a new size is a new shape, built at the next flush
    return;
  }
  const Vec3 offset = from_bt(c.local_to_body.getOrigin());
  // A ball turned about its own centre (a spinning pickup) is the same ball: its bounds and
  // its contacts stay as they were.
  if (c.object->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    const Transform& t = c.self->transform();
    if (to_bt(t.position() + t.rotation() * (offset * t.lossy_scale())) ==
        c.object->getWorldTransform().getOrigin())
      return;
  }
  c.object->setWorldTransform(collider_world(*c.self, offset));
  world.updateSingleAabb(c.object.get());
}

void PhysicsWorld::Impl::follow_moved_statics() {
  if (moved.empty()) return;
  std::vector<Ref<Object>> now;
  now.swap(moved);
  followed.clear();
  auto visit = [&](auto& self, Object& o) -> void {
    // A leaf met twice (moved in two frames between steps) is simply followed twice, which
    // leaves it where the first put it; only a subtree is worth the check.
    if (!o.transform().children().empty() && !followed.insert(&o).second) return;
    if (const auto it = statics_on.find(&o); it != statics_on.end())
      // By index: a new scale marks the collider for a rebuild, which leaves this list alone.
      for (std::size_t i = 0; i < it->second.size(); ++i) follow(*it->second[i]);
    // Only watched children hold a collider somewhere below: a spinning pickup's model parts
    // are not searched every frame.
    for (Object* ch : o.transform().children())
      if (ch->transform_listener() == this) self(self, *ch);
  };
  for (Ref<Object>& o : now)
    if (o) {
      // A collider's object may have been given a new parent: that parent and its own are
      // watched from now on, so moving them moves the collider too.
      if (o->transform_listener() == this) watch(*o);
      visit(visit, *o);
    }
}

void PhysicsWorld::Impl::stop_at_static_solids() {
  for (RigidBody::Impl* b : bodies) {
    if (!b->body || !b->compound || b->self->is_kinematic() || !b->body->isActive()) continue;
    const btTransform to = b->body->getWorldTransform();
    const btVector3 move = to.getOrigin() - b->step_from.getOrigin();
    if (move.length2() < kSweepMotion * kSweepMotion) continue;
    btScalar first = 1;
    for (int i = 0; i < b->compound->getNumChildShapes(); ++i) {
      const btConvexShape* inset = b->insets[static_cast<std::size_t>(i)].get();
      if (!inset) continue;
      const btTransform& local = b->compound->getChildTransform(i);
      const btTransform from_child = b->step_from * local, to_child = to * local;
      StaticSweep sweep(from_child.getOrigin(), to_child.getOrigin());
      world.convexSweepTest(inset, from_child, to_child, sweep);
      if (sweep.hasHit()) first = std::min(first, sweep.m_closestHitFraction);
    }
    if (first >= 1) continue;
    // Back to where it first touched, turned as far as it had turned by then (the sweep
    // turns it at an even rate), keeping its speed: the next step meets the wall a few
    // centimetres deep and stops the body against its face, and the collision reports the
    // full speed it came in with.
    const btTransform placed(b->step_from.getRotation().slerp(to.getRotation(), first),
                             b->step_from.getOrigin() + move * first);
    b->body->setWorldTransform(placed);
    b->body->setInterpolationWorldTransform(placed);
    world.updateSingleAabb(b->body.get());
  }
}

void PhysicsWorld::Impl::write_back_after_step() {
  for (RigidBody::Impl* b : bodies) {
    // A body that fell asleep during this step moved in it too: asleep before it began is
    // the only reason to skip.
    if (!b->body || b->self->is_kinematic() || (!b->body->isActive() && !b->was_active)) continue;
    const btTransform& bt = b->body->getWorldTransform();
    const Quat r = glm::normalize(from_bt(bt.getRotation()));
    Transform& t = b->self->transform();
    t.set_position(from_bt(bt.getOrigin()) - r * b->com_local);
    t.set_rotation(r);
    b->written_position = t.local_position();
    b->written_rotation = t.local_rotation();
    if (b->self->interpolate) {
      b->prev_position = b->has_pose ? b->cur_position : t.local_position();
      b->prev_rotation = b->has_pose ? b->cur_rotation : t.local_rotation();
      b->cur_position = t.local_position();
      b->cur_rotation = t.local_rotation();
      b->has_pose = true;
    }
  }
}

void PhysicsWorld::Impl::restore_simulated_poses() {
  for (RigidBody::Impl* b : bodies) {
    if (!b->showing_blend) continue;
    b->showing_blend = false;
    Transform& t = b->self->transform();
    // Moved by game code since the blend was shown: that move wins (a teleport).
    if (t.local_position() != b->written_position || t.local_rotation() != b->written_rotation) continue;
    t.set_local_position(b->cur_position);
    t.set_local_rotation(b->cur_rotation);
    b->written_position = t.local_position();
    b->written_rotation = t.local_rotation();
  }
}

void PhysicsWorld::Impl::show_blended_poses(float alpha) {
  for (RigidBody::Impl* b : bodies) {
    if (!b->self->interpolate || !b->has_pose || !b->body || b->self->is_kinematic()) continue;
    Transform& t = b->self->transform();
    if (t.local_position() != b->written_position || t.local_rotation() != b->written_rotation) continue;
    t.set_local_position(glm::mix(b->prev_position, b->cur_position, alpha));
    t.set_local_rotation(glm::slerp(b->prev_rotation, b->cur_rotation, alpha));
    b->written_position = t.local_position();
    b->written_rotation = t.local_rotation();
    b->showing_blend = true;
  }
}

void PhysicsWorld::Impl::step(float dt) {
  flush();
  sync_before_step(dt);
  // After the sync: a teleport is where the step starts, not a move to sweep.
  for (RigidBody::Impl* b : bodies)
    if (b->body) b->step_from = b->body->getWorldTransform();
  // One Bullet step of exactly dt: no sub-stepping of its own, no interpolation.
  world.stepSimulation(dt, 0, dt);
  stop_at_static_solids();
  write_back_after_step();
  dispatch_contacts();
  // Contacts may have switched things on or off; the next query sees them.
  flush();
}

// ---- Queries ----

Collider* PhysicsWorld::Impl::collider_of(const btCollisionObject* object, int child_index) const {
  const PhysicsOwner* own = owner_of(object);
  if (!own) return nullptr;
  if (own->collider) return own->collider;
  const RigidBody::Impl* b = own->body ? own->body->impl() : nullptr;
  if (!b || b->children.empty()) return nullptr;
  if (child_index >= 0 && child_index < static_cast<int>(b->children.size()))
    return b->children[static_cast<std::size_t>(child_index)];
  return b->children.front();
}

std::uint32_t PhysicsWorld::Impl::actor_id(const btCollisionObject* object) const {
  const PhysicsOwner* own = owner_of(object);
  if (!own) return 0;
  if (own->body) return own->body->impl()->id;
  const Collider::Impl* c = own->collider->impl();
  return c->body ? c->body->id : c->id;
}

namespace {

struct FilteredRay : btCollisionWorld::ClosestRayResultCallback {
  FilteredRay(const PhysicsWorld::Impl& w, btVector3 from, btVector3 to, const RaycastFilter& f,
              bool triggers)
      : ClosestRayResultCallback(from, to), world(w), filter(f), hit_triggers(triggers) {
    m_collisionFilterGroup = group::kQuery;
    m_collisionFilterMask = -1;
    // The default ray-versus-convex cast is approximate and strays by decimetres on large
    // boxes (a ground slab); the GJK cast is exact enough for wheels and road probes.
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }

  bool accept(const Collider& c) const {
    const int layer = c.object().layer();
    if (layer == kIgnoreRaycastLayer || layer < 0 || layer > 31) return false;
    if (!(filter.layer_mask & (1u << layer))) return false;
    return hit_triggers || !c.is_trigger;
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const PhysicsOwner* own = owner_of(object);
    if (!own) return false;
    if (own->body) return own->body != filter.ignore;  // its children are judged per hit
    const Collider::Impl* c = own->collider->impl();
    if (filter.ignore && c->body && c->body->self == filter.ignore) return false;
    if (!accept(*own->collider)) return false;
    if (object->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      box_test(*object, *own->collider);
      return false;
    }
    if (c->ray_index) return !mesh_test(*object, *c->ray_index);
    return true;
  }

  // A large mesh's triangles, tested here where Bullet would walk its tree next, reporting
  // to this callback just as Bullet's own test does. False: the tree walk is left to do it.
  bool mesh_test(const btCollisionObject& object, const MeshRayIndex& index) const {
    struct Hits : btTriangleRaycastCallback {
      Hits(const btVector3& from, const btVector3& to, FilteredRay& ray, const btCollisionObject& object)
          : btTriangleRaycastCallback(from, to, ray.m_flags), ray(ray), object(object) {}
      btScalar reportHit(const btVector3& normal, btScalar fraction, int part, int triangle) override {
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = part;
        info.m_triangleIndex = triangle;
        btCollisionWorld::LocalRayResult r(&object, &info, object.getWorldTransform().getBasis() * normal,
                                           fraction);
        return ray.addSingleResult(r, true);
      }
      FilteredRay& ray;
      const btCollisionObject& object;
    };
    const btTransform inv = object.getWorldTransform().inverse();
    const btVector3 from = inv * m_rayFromWorld, to = inv * m_rayToWorld;
    // Bullet hands the callback to the hits as non-const as well.
    Hits hits(from, to, const_cast<FilteredRay&>(*this), object);
    hits.m_hitFraction = m_closestHitFraction;
    return index.cast(from, to, hits);
  }

  // Bullet's ray-versus-convex casts stray by centimetres to decimetres on large boxes (a
  // ground slab), which drops wheels off the road at random; boxes get an exact slab test.
  void box_test(const btCollisionObject& object, Collider& c) const {
    const auto* box = static_cast<const btBoxShape*>(object.getCollisionShape());
    const btTransform inv = object.getWorldTransform().inverse();
    const btVector3 o = inv * m_rayFromWorld;
    const btVector3 d = inv * m_rayToWorld - o;
    const btVector3 half = box->getHalfExtentsWithMargin();
    float enter = -1, exit = 2;
    int axis = -1;
    float sign = 1;
    for (int i = 0; i < 3; ++i) {
      if (std::fabs(d[i]) < 1e-12f) {
        if (o[i] < -half[i] || o[i] > half[i]) return;
        continue;
      }
      float t0 = (-half[i] - o[i]) / d[i], t1 = (half[i] - o[i]) / d[i];
      float s = -1;
      if (t0 > t1) {
        std::swap(t0, t1);
        s = 1;
      }
      if (t0 > enter) {
        enter = t0;
        axis = i;
        sign = s;
      }
      exit = std::min(exit, t1);
    }
    // A ray from inside a box reports no hit, as Bullet's casts do for convex shapes.
    if (axis < 0 || enter < 0 || enter > exit || enter > 1 || enter >= box_fraction) return;
    btVector3 n(0, 0, 0);
    n[axis] = sign;
    box_fraction = enter;
    box_collider = &c;
    box_normal = object.getWorldTransform().getBasis() * n;
  }

  mutable float box_fraction = 2;
  mutable Collider* box_collider = nullptr;
  mutable btVector3 box_normal{0, 1, 0};

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
    Collider* c = world.collider_of(r.m_collisionObject, child);
    if (!c || !accept(*c)) return m_closestHitFraction;
    collider = c;
    return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
  }

  const PhysicsWorld::Impl& world;
  const RaycastFilter& filter;
  bool hit_triggers;
  Collider* collider = nullptr;
};

}  // namespace

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld(Scene& scene) : impl_(std::make_unique<Impl>(*this)), scene_(scene) {}

PhysicsWorld::~PhysicsWorld() = default;

std::optional<RaycastHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float max_distance,
                                                unsigned layer_mask) const {
  return raycast(origin, direction, max_distance, RaycastFilter{.layer_mask = layer_mask});
}

namespace {

// A ray's ends in the world, or false for one that hits nothing by definition.
bool ray_ends(Vec3 origin, Vec3 direction, float max_distance, btVector3& from, btVector3& to) {
  if (!finite(origin) || !finite(direction) || !std::isfinite(max_distance) || max_distance <= 0)
    return false;
  const float len = glm::length(direction);
  if (!(len > 0) || !std::isfinite(len)) return false;
  const Vec3 dir = direction / len;
  from = to_bt(origin);
  to = to_bt(origin + dir * max_distance);
  return true;
}

std::optional<RaycastHit> answer(const FilteredRay& ray, const btVector3& from, const btVector3& to,
                                 float max_distance) {
  RaycastHit hit;
  if (ray.box_collider && (!ray.hasHit() || !ray.collider || ray.box_fraction < ray.m_closestHitFraction)) {
    hit.collider = ray.box_collider;
    hit.point = from_bt(from.lerp(to, ray.box_fraction));
    hit.normal = from_bt(ray.box_normal);
    hit.distance = ray.box_fraction * max_distance;
    return hit;
  }
  if (!ray.hasHit() || !ray.collider) return std::nullopt;
  hit.collider = ray.collider;
  hit.point = from_bt(ray.m_hitPointWorld);
  hit.normal = from_bt(ray.m_hitNormalWorld.normalized());
  hit.distance = ray.m_closestHitFraction * max_distance;
  return hit;
}

// One ray of a shared walk, set up as Bullet sets up a ray for its broadphase.
struct SharedRay {
  SharedRay(const PhysicsWorld::Impl& w, const btVector3& from, const btVector3& to,
            const RaycastFilter& filter, bool triggers)
      : ray(w, from, to, filter, triggers), from(from), to(to) {
    from_t.setIdentity();
    from_t.setOrigin(from);
    to_t.setIdentity();
    to_t.setOrigin(to);
    btVector3 dir = to - from;
    dir.normalize();
    for (int i = 0; i < 3; ++i)
      inverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
    for (int i = 0; i < 3; ++i) sign[i] = inverse[i] < btScalar(0);
    lambda_max = dir.dot(to - from);
    for (int i = 0; i < 3; ++i) shareable = shareable && std::isfinite(inverse[i]);
  }
  FilteredRay ray;
  btVector3 from, to;
  btTransform from_t, to_t;
  btVector3 inverse;
  unsigned sign[3];
  btScalar lambda_max;
  bool shareable = true;  // false for a direction so near an axis that its inverse overflows
};

}  // namespace

std::optional<RaycastHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float max_distance,
                                                const RaycastFilter& filter) const {
  btVector3 from, to;
  if (!ray_ends(origin, direction, max_distance, from, to)) return std::nullopt;
  if (!filter.picture_only) {
    impl_->flush();
    impl_->follow_moved_statics();
  }
  FilteredRay ray(*impl_, from, to, filter, filter.hit_triggers.value_or(queries_hit_triggers));
  impl_->world.rayTest(from, to, ray);
  return answer(ray, from, to, max_distance);
}

void PhysicsWorld::raycasts(std::span<const Ray> rays, const RaycastFilter& filter,
                            std::span<std::optional<RaycastHit>> hits) const {
  const std::size_t n = std::min(rays.size(), hits.size());
  constexpr std::size_t kMaxShared = 8;
  std::optional<SharedRay> shared[kMaxShared];
  std::size_t at[kMaxShared];
  std::size_t count = 0;
  bool ready = false;
  const bool triggers = filter.hit_triggers.value_or(queries_hit_triggers);
  for (std::size_t i = 0; i < n; ++i) {
    hits[i].reset();
    btVector3 from, to;
    if (!ray_ends(rays[i].origin, rays[i].direction, rays[i].max_distance, from, to)) continue;
    // Brought up to date before the first ray that is cast, as raycast does; nothing moves
    // between the rays, so once is the same as before each.
    if (!ready && !filter.picture_only) {
      impl_->flush();
      impl_->follow_moved_statics();
    }
    ready = true;
    if (count < kMaxShared) {
      shared[count].emplace(*impl_, from, to, filter, triggers);
      if (shared[count]->shareable) {
        at[count++] = i;
        continue;
      }
      shared[count].reset();
    }
    FilteredRay ray(*impl_, from, to, filter, triggers);
    impl_->world.rayTest(from, to, ray);
    hits[i] = answer(ray, from, to, rays[i].max_distance);
  }
  if (count == 0) return;

  // Bullet walks the broadphase's two trees for each ray, moving objects' first, visiting
  // children second-first and testing each node with the ray's slab test; it tests an
  // object's shape at each leaf the ray reaches. A leaf's box lies inside its parents', so
  // the same leaves come in the same order when the inner nodes are passed on a box around
  // all the rays instead, grown well past the slab test's rounding, and each ray's own test
  // is made at the leaves alone.
  btVector3 lo = shared[0]->from, hi = shared[0]->from;
  for (std::size_t k = 0; k < count; ++k) {
    lo.setMin(shared[k]->from), lo.setMin(shared[k]->to);
    hi.setMax(shared[k]->from), hi.setMax(shared[k]->to);
  }
  btScalar reach = 0;
  for (int i = 0; i < 3; ++i) reach = std::max({reach, std::fabs(lo[i]), std::fabs(hi[i])});
  const btScalar pad = btScalar(0.01) + btScalar(1e-4) * reach;
  const btDbvtVolume around =
      btDbvtVolume::FromMM(lo - btVector3(pad, pad, pad), hi + btVector3(pad, pad, pad));
  thread_local std::vector<const btDbvtNode*> stack;
  for (const btDbvt* tree : {&impl_->broadphase.m_sets[0], &impl_->broadphase.m_sets[1]}) {
    if (!tree->m_root) continue;
    stack.assign(1, tree->m_root);
    while (!stack.empty()) {
      const btDbvtNode* node = stack.back();
      stack.pop_back();
      if (!Intersect(node->volume, around)) continue;
      if (node->isinternal()) {
        stack.push_back(node->childs[0]);
        stack.push_back(node->childs[1]);
        continue;
      }
      btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
      auto* proxy = static_cast<btBroadphaseProxy*>(node->data);
      auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
      for (std::size_t k = 0; k < count; ++k) {
        SharedRay& r = *shared[k];
        btScalar tmin = 1, lambda_min = 0;
        if (!btRayAabb2(r.from, r.inverse, r.sign, bounds, tmin, lambda_min, r.lambda_max)) continue;
        // What Bullet does at the leaf: nothing more once a ray has hit at its start.
        if (r.ray.m_closestHitFraction == btScalar(0)) continue;
        if (r.ray.needsCollision(object->getBroadphaseHandle()))
          btCollisionWorld::rayTestSingle(r.from_t, r.to_t, object, object->getCollisionShape(),
                                          object->getWorldTransform(), r.ray);
      }
    }
  }
  for (std::size_t k = 0; k < count; ++k)
    hits[at[k]] = answer(shared[k]->ray, shared[k]->from, shared[k]->to, rays[at[k]].max_distance);
}

std::vector<Collision> PhysicsWorld::touching(const RigidBody& body) const {
  std::vector<Collision> out;
  for (const ContactPair& p : impl_->pairs) {
    if (p.trigger) continue;
    const Collider* a = p.a.get();
    const Collider* b = p.b.get();
    if (!a || !b) continue;
    if (a->attached_body() == &body)
      out.push_back(p.at_a);
    else if (b->attached_body() == &body)
      out.push_back(p.at_b);
  }
  return out;
}

PhysicsStats PhysicsWorld::stats() const {
  impl_->flush();
  PhysicsStats s;
  for (const RigidBody::Impl* b : impl_->bodies)
    if (b->body) ++s.bodies;
  for (const Collider::Impl* c : impl_->colliders)
    if (c->object) ++(c->self->is_trigger ? s.triggers : s.static_colliders);
  btOverlappingPairCache* cache = impl_->broadphase.getOverlappingPairCache();
  s.broadphase_pairs = cache->getNumOverlappingPairs();
  const btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
  constexpr int kTrigger = group::kMovingTrigger | group::kStaticTrigger;
  for (int i = 0; i < pairs.size(); ++i) {
    const int g0 = pairs[i].m_pProxy0->m_collisionFilterGroup;
    const int g1 = pairs[i].m_pProxy1->m_collisionFilterGroup;
    if (((g0 & kTrigger) && (g1 & group::kStaticSolid)) || ((g1 & kTrigger) && (g0 & group::kStaticSolid)))
      ++s.trigger_static_pairs;
  }
  return s;
}

void PhysicsWorld::debug_line(Vec3 from, Vec3 to, Color color) {
  if (clear_lines_) {
    debug_lines_.clear();
    clear_lines_ = false;
  }
  if (debug_lines_.size() < kMaxDebugLines) debug_lines_.push_back({from, to, color});
}

void PhysicsWorld::before_physics() {
  impl_->restore_simulated_poses();
  // What was added since the last frame is built now, step due or not, so a ray cast for the
  // picture only (which builds nothing itself) sees it from its first frame.
  impl_->flush();
}

void PhysicsWorld::fixed_step(float dt) { impl_->step(dt); }

void PhysicsWorld::after_physics(float alpha) { impl_->show_blended_poses(alpha); }

void PhysicsWorld::pre_render() {
  // Lines recorded this frame are drawn this frame; the first line of a later frame (or
  // the next frame's render, if none comes) clears them.
  if (clear_lines_) debug_lines_.clear();
  clear_lines_ = true;
}

void PhysicsWorld::object_destroyed(Object& /*object*/) {
  // Colliders and bodies leave the world in their own on_destroy; pair records hold Refs,
  // so a destroyed collider simply yields no further events.
}

}  // namespace eng
