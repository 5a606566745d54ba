#pragma once
// 3D physics as the game uses it: rigid bodies with a linear drag and a kinematic switch,
// colliders (solid or trigger) whose tag is their object's tag, trigger enter/exit and
// collision enter hooks, and ray casts returning the first collider hit. One world per
// scene (a SceneSystem), stepped by the engine's fixed 0.02 s step.
//
// Enter and exit events pair actors, not single colliders: a body with all its colliders is
// one actor, a collider without a body another. A car with a solid chassis and a trigger
// volume driving through a zone gives the zone one enter and one exit, naming the car's
// trigger volume when it has one. Events come after the world step, exits before enters. A
// collider switched off leaves the world before the next step or query, and its partner's
// exit comes with that step (none when either side is being destroyed).
//
// Implementation notes live in the .cpp files; this header is the contract the game codes
// against.
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/gfx/mesh_renderer.h"

namespace eng {

class PhysicsWorld;
class RigidBody;

// The layer ray casts skip.
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr unsigned kAllLayers = ~0u;

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

class Collider : public Component {
 public:
  ColliderShape shape = ColliderShape::Box;
  Vec3 center{0, 0, 0};  // local offset
  Vec3 size{1, 1, 1};    // box extents (full size), scaled by the object's scale
  float radius = 0.5f;   // sphere and capsule
  float height = 2;      // capsule, along local Y
  // Triangle mesh, for static solids. A mesh trigger is its bounding box (a mesh is hollow)
  // and a mesh on a moving body its convex hull; both say so in the log.
  std::shared_ptr<const MeshData> mesh;
  // A trigger meets bodies and other moving triggers, never static colliders, and reports
  // enter/exit to both sides; it pushes nothing.
  bool is_trigger = false;

  // The body this collider belongs to: a RigidBody on its object or a parent; nullptr for a
  // static collider.
  RigidBody* attached_body() const;

  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

  // Set by the world; opaque to the game.
  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  friend class PhysicsWorld;
  std::shared_ptr<Impl> impl_;
};

// A moving body with the solid colliders on its object and on children without a body of
// their own. Game code moving its object (transform().set_position) moves the body at the
// next step, keeping its velocity; the body writes its placement back after each step.
class RigidBody : public Component {
 public:
  float mass = 1;  // kg; read each step
  bool use_gravity = true;
  // Centre of mass offset, local.
  Vec3 center_of_mass{0, 0, 0};
  // Between physics steps (50 a second) the object shows a pose blended between the last two
  // steps, so a fast body moves smoothly at any frame rate. The blend trails the simulation
  // by up to one step; the body's own physics, components' physics_step and every physics
  // query use the simulated pose. For what the player watches: the driven car.
  bool interpolate = false;

  // Linear drag: 0 none; higher slows the body more. Applied every physics step as
  // v *= 1 / (1 + drag * dt) on the horizontal velocity (a jump is not slowed in the air).
  float linear_drag() const { return drag_; }
  void set_linear_drag(float drag);
  float angular_drag = 0.05f;

  bool is_kinematic() const { return kinematic_; }
  // Switching kinematic on and off again in the same frame brings the body to rest.
  void set_kinematic(bool kinematic);

  Vec3 velocity() const;
  void set_velocity(Vec3 v);
  Vec3 angular_velocity() const;
  void set_angular_velocity(Vec3 w);
  void add_force(Vec3 force);
  void add_impulse(Vec3 impulse);
  // Force (N) applied at a world point for the next step: pushes and turns the body.
  void add_force_at(Vec3 force, Vec3 world_point);
  // Velocity (m/s) of the body's material at a world point.
  Vec3 point_velocity(Vec3 world_point) const;
  // World centre of mass.
  Vec3 world_center_of_mass() const;
  // The angular acceleration (rad/s^2) a torque (N m, world) gives the body as it lies now:
  // its world inverse inertia applied to the torque. Zero before the body exists.
  Vec3 inverse_inertia_times(Vec3 torque) const;
  // Moves the body (and its object) at once.
  void teleport(Vec3 position, Quat rotation);

  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  friend class PhysicsWorld;
  float drag_ = 0;
  bool kinematic_ = false;
  std::shared_ptr<Impl> impl_;
};

struct Collision {
  Collider* other = nullptr;  // the other collider
  Vec3 point{0, 0, 0};        // first contact point, world
  Vec3 normal{0, 1, 0};       // contact normal, pointing at us
  float relative_speed = 0;   // m/s at the contact as the step began (the approach speed)
};

struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 1, 0};
  float distance = 0;
};

// A ray cast with more say over what counts as a hit.
struct RaycastFilter {
  unsigned layer_mask = kAllLayers;   // layer 2 is skipped whatever the mask says
  const RigidBody* ignore = nullptr;  // this body's colliders (and triggers on it) are skipped
  // Whether triggers count; empty means the world's queries_hit_triggers.
  std::optional<bool> hit_triggers;
  // A ray for the picture only (the camera's wall check, where smoke goes) sees the colliders
  // as the last step or query left them and brings none up to date itself, so whether it is
  // cast (a run shown or not) cannot change the order in which the simulation's are.
  bool picture_only = false;
};

// What the world holds, for tests and benchmarks.
struct PhysicsStats {
  int bodies = 0;            // rigid bodies in the world
  int static_colliders = 0;  // solid colliders without a body
  int triggers = 0;
  int broadphase_pairs = 0;
  // Broadphase pairs of a trigger with a static solid collider: always 0 by construction.
  int trigger_static_pairs = 0;
};

struct DebugLine {
  Vec3 from, to;
  Color color;
};

class PhysicsWorld : public SceneSystem {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;

  Vec3 gravity{0, -9.81f, 0};
  // Whether ray casts count trigger volumes as hits (default: they do not).
  bool queries_hit_triggers = false;

  // First collider hit from origin along direction within max_distance, over the layers in
  // layer_mask (layer 2 is always skipped).
  // A zero or non-finite direction, or a max_distance that is not above 0, hits nothing.
  std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance,
                                    unsigned layer_mask = kAllLayers) const;
  std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance,
                                    const RaycastFilter& filter) const;
  // Several rays at once under one filter, each answered exactly as raycast would answer
  // it; the world's tree is walked once for all of them (a car's four wheels).
  struct Ray {
    Vec3 origin{0}, direction{0, -1, 0};
    float max_distance = 0;
  };
  void raycasts(std::span<const Ray> rays, const RaycastFilter& filter,
                std::span<std::optional<RaycastHit>> hits) const;

  PhysicsStats stats() const;
  // What the body's colliders touch after the last step, solids only, one contact for each
  // other actor, as the body sees it: the other collider, the point, the normal pointing at
  // the body and the speed at which the two slide or close there. A car scraping along a
  // wall touches it here step after step, though it entered only once.
  std::vector<Collision> touching(const RigidBody& body) const;

  // Records a line for the window backend to draw this frame.
  void debug_line(Vec3 from, Vec3 to, Color color);
  const std::vector<DebugLine>& debug_lines() const { return debug_lines_; }

  void before_physics() override;
  void fixed_step(float dt) override;
  void after_physics(float alpha) override;
  void pre_render() override;
  void object_destroyed(Object& object) override;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
  std::vector<DebugLine> debug_lines_;
  bool clear_lines_ = false;
  Scene& scene_;
};

}  // namespace eng
