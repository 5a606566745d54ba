#pragma once
// Inside the physics layer: how colliders and bodies map onto Bullet objects. Only the
// physics and vehicle sources include this; the game sees physics.h alone.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/physics/physics.h"

namespace eng {

// Collision groups. Triggers never meet static solids: a trigger whose mask took in the
// road mesh would be paired with it all the time and cost tens of times more per step.
namespace group {
inline constexpr int kMovingBody = 1 << 0;   // dynamic and kinematic bodies
inline constexpr int kStaticSolid = 1 << 1;  // colliders without a body
inline constexpr int kMovingTrigger = 1 << 2;
inline constexpr int kStaticTrigger = 1 << 3;
inline constexpr int kQuery = 1 << 4;  // ray casts
inline constexpr int kMovingBodyMask = kMovingBody | kStaticSolid | kMovingTrigger | kStaticTrigger | kQuery;
inline constexpr int kStaticSolidMask = kMovingBody | kQuery;
inline constexpr int kMovingTriggerMask = kMovingBody | kMovingTrigger | kStaticTrigger | kQuery;
inline constexpr int kStaticTriggerMask = kMovingBody | kMovingTrigger | kQuery;
}  // namespace group

// What a Bullet collision object stands for, set once when the object is made. Exactly one
// of the two is set: a collider with its own object (static or trigger), or a body whose
// compound children are colliders (found by child index).
struct PhysicsOwner {
  Collider* collider = nullptr;
  RigidBody* body = nullptr;
};
void set_owner(btCollisionObject& object, const PhysicsOwner* owner);
const PhysicsOwner* owner_of(const btCollisionObject* object);

inline btVector3 to_bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion to_bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat from_bt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// A large static mesh's triangles on a grid across its local x and z, for rays. A ray takes
// the triangles listed in the cells its bounds cover and tests them in the order Bullet's own
// tree walk reaches them, with the walk's box tests and Bullet's triangle test, so it reports
// the same hits in the same order; a wheel's ray meets a handful of triangles instead of
// walking the tree from its root. Cells are cut in the tree's quantized coordinates, so any
// triangle whose quantized box meets the ray's lies in a cell the ray looks in.
struct MeshRayIndex {
  // Null for a mesh too small to pay, or one Bullet scales itself.
  static std::unique_ptr<MeshRayIndex> build(btBvhTriangleMeshShape& shape,
                                             const std::vector<float>& vertices,
                                             const std::vector<int>& indices);
  // Reports the segment from..to (in the mesh's frame) to hits as the tree walk would. False
  // when the segment covers too many cells to be worth it: nothing was tested, and the walk
  // decides.
  bool cast(const btVector3& from, const btVector3& to, btTriangleRaycastCallback& hits) const;

  struct Leaf {
    unsigned short lo[3], hi[3];
    int part, triangle;
  };
  const btQuantizedBvh* tree = nullptr;
  const float* vertices = nullptr;
  const int* indices = nullptr;
  std::vector<Leaf> leaves;        // in the order the walk meets them
  int shift_x = 16, shift_z = 16;  // a quantized x (z) over this many bits is its cell
  int nx = 1, nz = 1;
  std::vector<std::uint32_t> first;    // per cell (row by row along z), where its leaves start
  std::vector<std::uint32_t> in_cell;  // leaf positions, ascending within each cell
};

struct Collider::Impl {
  PhysicsWorld::Impl* world = nullptr;
  Collider* self = nullptr;
  std::uint32_t id = 0;
  bool dirty = false;
  // Built state.
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> mesh_array;
  std::vector<float> mesh_vertices;
  std::vector<int> mesh_indices;
  std::unique_ptr<MeshRayIndex> ray_index;    // a static mesh's, when it is large enough to pay
  std::unique_ptr<btCollisionObject> object;  // static collider or trigger
  PhysicsOwner owner;
  RigidBody::Impl* body = nullptr;  // solid compound child, or a trigger riding the body
  btTransform local_to_body;        // for a trigger riding a body: offset from its centre of mass
  Vec3 seen_scale{1, 1, 1};
};

struct RigidBody::Impl {
  PhysicsWorld::Impl* world = nullptr;
  RigidBody* self = nullptr;
  std::uint32_t id = 0;
  bool dirty = false;
  std::unique_ptr<btCompoundShape> compound;
  // Each compound child drawn in a little, for the sweep that keeps a fast body out of the
  // walls (by child index; null for one that is not swept).
  std::vector<std::unique_ptr<btConvexShape>> insets;
  std::unique_ptr<btEmptyShape> empty;  // a body with no solid collider
  std::unique_ptr<btRigidBody> body;
  std::vector<Collider*> children;  // compound children, by child index
  PhysicsOwner owner;
  Vec3 com_local{0, 0, 0};  // centre of mass offset, scaled, in the object's frame
  // Local placement the world last wrote to the object: anything else was game code.
  Vec3 written_position{0, 0, 0};
  Quat written_rotation{1, 0, 0, 0};
  // Carried over while the Bullet body does not exist (before the first step, rebuilds).
  Vec3 linear_velocity{0, 0, 0};
  Vec3 angular_velocity{0, 0, 0};
  // Where the step began, for the sweep that keeps a fast body out of the walls.
  btTransform step_from = btTransform::getIdentity();
  // Velocities at the start of the step, for the approach speed of a collision.
  btVector3 step_linear{0, 0, 0};
  btVector3 step_angular{0, 0, 0};
  bool was_active = true;
  Vec3 pending_force{0, 0, 0};
  Vec3 pending_impulse{0, 0, 0};
  // Interpolation (RigidBody::interpolate): the object's local pose after the last two steps,
  // and whether the object shows a blend of them right now.
  Vec3 prev_position{0, 0, 0}, cur_position{0, 0, 0};
  Quat prev_rotation{1, 0, 0, 0}, cur_rotation{1, 0, 0, 0};
  bool has_pose = false;
  bool showing_blend = false;
};

// The pair state of one step: two actors (a body, or a collider without one) that touch.
struct ContactPair {
  std::uint64_t key = 0;  // actor ids and the kind, ordered
  bool trigger = false;
  int rank = 0;        // representative choice: more triggers first
  float distance = 0;  // of the deepest point (negative: interpenetrating)
  Ref<Collider> a, b;  // a belongs to the actor with the lower id
  Collision at_a;      // collision as a sees it
  Collision at_b;
};

struct PhysicsWorld::Impl final : TransformListener {
  explicit Impl(PhysicsWorld& owner);
  ~Impl();

  PhysicsWorld& owner;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  std::uint32_t next_id = 1;
  std::vector<Collider::Impl*> colliders;  // registered, by id order
  std::vector<RigidBody::Impl*> bodies;
  std::vector<Collider::Impl*> dirty_colliders;
  std::vector<RigidBody::Impl*> dirty_bodies;
  std::vector<ContactPair> pairs;       // touching after the last step, sorted by key
  std::vector<Collider::Impl*> riders;  // triggers riding a body
  bool riders_stale = true;
  // Objects that carry a static collider or are a parent of one; game code moving any of
  // them is heard through transform_changed, and the colliders below follow at the next
  // step (or query).
  std::vector<Ref<Object>> watched;
  std::vector<Ref<Object>> moved;
  // The built static colliders and triggers of each object, so following a moved subtree
  // asks no object for its components.
  std::unordered_map<const Object*, std::vector<Collider::Impl*>> statics_on;
  std::unordered_set<const Object*> followed;  // scratch of follow_moved_statics
  std::vector<ContactPair> scratch;

  // Registration, from the components' hooks.
  void add(Collider& c, Collider::Impl& impl);
  void add(RigidBody& b, RigidBody::Impl& impl);
  void mark(Collider::Impl& c);
  void mark(RigidBody::Impl& b);
  void remove(Collider::Impl& c);
  void remove(RigidBody::Impl& b);

  // Carries out registration changes (build, rebuild, tear down).
  void flush();
  void teardown_body(RigidBody::Impl& b);
  void teardown_collider(Collider::Impl& c);
  void build_collider(Collider::Impl& c);
  void build_body(RigidBody::Impl& b);
  void set_kinematic(RigidBody::Impl& b, bool kinematic);

  void step(float dt);
  void sync_before_step(float dt);
  void watch(Object& object);
  void transform_changed(Object& object, bool turned_in_place) override;
  // Turning the object about its own origin moves none of the colliders followed through it
  // (it carries only balls at its origin, and nothing watched hangs below it).
  bool turns_nothing(const Object& object) const;
  void follow_moved_statics();
  void follow(Collider::Impl& c);
  // A fast body's solid colliders swept along this step's move against the static solids:
  // a body that would end the step deep in one is put back where it first touched.
  void stop_at_static_solids();
  void write_back_after_step();
  // Interpolated bodies: back to the simulated pose before the frame's steps, and the blend
  // of the last two steps after them.
  void restore_simulated_poses();
  void show_blended_poses(float alpha);
  void dispatch_contacts();

  btTransform body_transform_from_object(const RigidBody::Impl& b) const;
  void place_riding_trigger(Collider::Impl& c);
  Collider* collider_of(const btCollisionObject* object, int child_index) const;
  std::uint32_t actor_id(const btCollisionObject* object) const;
};

}  // namespace eng
