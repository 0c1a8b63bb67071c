// Rigid-body physics on Bullet: bodies, colliders, contacts, triggers and queries.
//
// Components:
//   Rigidbody        mass, drag, angular drag, gravity, kinematic, continuous collision
//   BoxCollider, SphereCollider, CapsuleCollider, CylinderCollider, ConvexCollider
//                    shape, centre, trigger flag, friction, bounciness (scaled by the object's scale)
// An object with a Rigidbody is one body made of its colliders and those of its descendants that
// have no Rigidbody of their own. A collider with no Rigidbody above it is a fixed body of its own
// object; moving or scaling its transform moves or scales it at the next step (walls that slide,
// turn and rise, a swelling bomb), and the bodies it meets see it as a moving collider.
//
// Each fixed step: transforms changed by game code are pushed to their bodies, forces added since
// the last step are applied over that step (velocity gained = force x step / mass), the world steps
// once, dynamic bodies write their pose back to their transforms, and then the contacts that began
// in this step (once per newly touching pair, with the relative velocity the two bodies had
// before the step) and the trigger entries (once per entering collider) are dispatched. A pair
// whose object was destroyed meanwhile is dropped. A step in which nothing is built, pushed, given
// a force or moved by game code, and every body is fixed or asleep, is Bullet's step alone: the
// engine's passes would change nothing, and no contact can begin.
#pragma once

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <optional>
#include <vector>

class btCollisionShape;

namespace engine {

class Collider;
class Rigidbody;
class PhysicsWorld;
struct Body;

// What OnCollisionEnter receives: the other side of the contact.
struct Collision {
  GameObject* gameObject = nullptr;  // the other object (the one its collider sits on)
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;    // the other body, if it is dynamic or kinematic
  glm::vec3 relativeVelocity{0.0f};  // velocity of the two bodies relative to each other, before the step
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
};

enum class BounceCombine { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 };

class Collider : public Component {
 public:
  glm::vec3 center{0.0f};
  bool isTrigger = false;
  float friction = 0.6f;
  float bounciness = 0.0f;
  BounceCombine bounceCombine = BounceCombine::Average;
  float rollingFriction = 0.0f;  // slows a rolling body to a stop

  void OnEnable() override;
  void OnDisable() override;

  // The shape in the object's own units, scaled by `scale`.
  virtual std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const = 0;
};

class BoxCollider : public Collider {
 public:
  glm::vec3 size{1.0f};
  std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const override;
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const override;
};

// Upright along the local y axis.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included
  std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const override;
};

// Upright along the local y axis.
class CylinderCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 1.0f;
  std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const override;
};

// The convex hull of a few points (a triangular prism, a wedge), in the object's axes: a file must
// give at least 4 that span a volume, and at most kMaxPoints.
class ConvexCollider : public Collider {
 public:
  static constexpr size_t kMaxPoints = 256;
  std::vector<glm::vec3> points;
  std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const override;
};

class Rigidbody : public Component {
 public:
  float mass = 1.0f;
  float drag = 0.0f;  // per second, as a fraction of the velocity
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  bool continuous = false;       // sweep fast bodies so they never pass through thin walls
  glm::vec3 centerOfMass{0.0f};  // in the object's own axes and units; a pin's lies well above its base

  void OnEnable() override;
  void OnDisable() override;

  // Applied over the next physics step.
  void AddForce(const glm::vec3& force);
  glm::vec3 velocity() const;
  void SetVelocity(const glm::vec3& v);
  glm::vec3 angularVelocity() const;
  bool IsSleeping() const;
  void WakeUp();

  // The pose to draw: between the last two physics steps, by how far game time has got into the
  // next step; a sleeping body's own.
  glm::vec3 renderPosition() const;
  glm::quat renderRotation() const;

 private:
  friend class PhysicsWorld;
  glm::vec3 pendingForce_{0.0f};
  std::optional<glm::vec3> pendingVelocity_;
};

struct RaycastHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;
};

class PhysicsWorld : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  static PhysicsWorld& Get();
  static bool Exists();

  glm::vec3 gravity() const { return gravity_; }
  void SetGravity(const glm::vec3& g);

  // The closest collider hit on a layer of `layerMask` (triggers are not hit).
  std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                    uint32_t layerMask) const;
  // The same against the world as the last step left it: bodies waiting to join or leave are not
  // built or removed first (Raycast does that), so a query made for looks alone never changes what
  // the next step does. A body made since the step is not hit, nor one whose object is gone.
  std::optional<RaycastHit> RaycastAsStepped(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                             uint32_t layerMask) const;
  // Colliders that touch or lie inside the sphere (triggers included).
  std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius) const;

  // EngineSystem
  void FixedStep(float dt) override;
  void SceneChanged(Scene* scene) override;
  void ObjectRemoved(GameObject& object) override;
  ProfileRow profileRow() const override { return ProfileRow::CpuPhysics; }

  // Called by colliders and bodies when they appear, change or go.
  void Invalidate(GameObject& object);
  // The body an object owns, if it has one now.
  Body* FindBody(const GameObject& owner) const;

  size_t bodyCount() const;
  size_t awakeBodyCount() const;
  // Entries in the list of objects whose bodies wait to be built (repeats included): it grows with
  // the objects made or changed since the last build, not with those made and removed again.
  size_t pendingBuildCount() const;
  // Steps the world directly, without the engine's sync and events (for measuring the engine's cost).
  void StepRawForBenchmark(float dt);

  struct Impl;

 private:
  friend class Rigidbody;
  std::unique_ptr<Impl> impl_;
  glm::vec3 gravity_{0.0f, -9.81f, 0.0f};
};

void RegisterPhysicsTypes();

}  // namespace engine
