#include "engine/physics/physics.h"

#include "engine/core/log.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace engine {
namespace {

PhysicsWorld* g_world = nullptr;

btVector3 Bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 Glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
// Bullet's constructor takes x, y, z, w and glm's takes w first, hence the changed order in both
// directions.
btQuaternion Bt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::quat Glm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// Bullet damps by (1 - d)^dt; a drag of D per second takes away D x dt of the velocity per step.
float DampingFor(float drag, float dt) {
  // A drag of 0.5 at dt 0.02 takes 0.01 per step, so d = 1 - 0.99^50, about 0.395, and Bullet's (1
  // - d)^0.02 gives 0.99 back. The result fits only the dt it was made for.
  const float k = std::clamp(drag * dt, 0.0f, 0.999f);
  return 1.0f - std::pow(1.0f - k, 1.0f / dt);
}

constexpr float kTouching = 0.02f;  // contact points closer than this (m) count as touching

}  // namespace

// One physics body: an object with a Rigidbody (and the colliders below it), or a fixed collider.
struct Body {
  Ref<GameObject> owner;
  Ref<Rigidbody> rb;
  std::vector<Ref<Collider>> colliders;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  bool dynamic = false;
  bool kinematic = false;
  bool trigger = false;
  float friction = 0.6f;
  float bounciness = 0.0f;
  BounceCombine combine = BounceCombine::Average;
  uint64_t version = 0;
  glm::vec3 scale{1.0f};
  glm::vec3 com{0.0f};  // centre of mass in the owner's axes, scaled
  glm::vec3 prevPos{0.0f}, currPos{0.0f};
  glm::quat prevRot{1, 0, 0, 0}, currRot{1, 0, 0, 0};
  glm::vec3 velocityBefore{0.0f};
  // Raw views for the check of a world at rest, which must not chase the Refs: the world drops a
  // body before its owner is freed (ObjectRemoved), so these never dangle.
  GameObject* ownerObject = nullptr;
  size_t slot = 0;  // index in PhysicsWorld::Impl::all
  // The bodies this one touched at the last contact pass (valid while touchPass is the world's);
  // entries whose pair has left the touching set since are stale and skipped.
  std::vector<Body*> touches;
  uint64_t touchPass = 0;
};

namespace {

bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                      const btCollisionObjectWrapper* w1, int, int) {
  const auto* a = static_cast<const Body*>(w0->getCollisionObject()->getUserPointer());
  const auto* b = static_cast<const Body*>(w1->getCollisionObject()->getUserPointer());
  if (!a || !b) return false;
  cp.m_combinedFriction = (a->friction + b->friction) * 0.5f;
  const BounceCombine mode = std::max(a->combine, b->combine);
  switch (mode) {
    case BounceCombine::Average:
      cp.m_combinedRestitution = (a->bounciness + b->bounciness) * 0.5f;
      break;
    case BounceCombine::Minimum:
      cp.m_combinedRestitution = std::min(a->bounciness, b->bounciness);
      break;
    case BounceCombine::Multiply:
      cp.m_combinedRestitution = a->bounciness * b->bounciness;
      break;
    case BounceCombine::Maximum:
      cp.m_combinedRestitution = std::max(a->bounciness, b->bounciness);
      break;
  }
  return true;
}

}  // namespace

// Bullet's pools of contact manifolds and collision algorithms, written through when the world is
// made: a level touches a few dozen pairs, so a quarter of Bullet's default (4096 each) keeps about
// 3 MB out of memory; past the pool Bullet allocates as it goes, with the same results.
static btDefaultCollisionConstructionInfo PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 1024;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
  return info;
}

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config{PoolSizes()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  std::unordered_map<GameObject*, std::unique_ptr<Body>> bodies;
  std::vector<Body*> all;  // the same bodies, packed, in no particular order
  // Objects whose bodies are to be (re)built, in the order they are to be built. Entries of freed
  // objects are dropped once the list has doubled since it was last trimmed.
  std::vector<Ref<GameObject>> dirty;
  size_t trimDirtyAt = kTrimDirtyFrom;
  static constexpr size_t kTrimDirtyFrom = 64;

  using Pair = std::pair<Body*, Body*>;  // lower address first
  struct PairHash {
    size_t operator()(const Pair& p) const {
      const auto a = reinterpret_cast<uintptr_t>(p.first), b = reinterpret_cast<uintptr_t>(p.second);
      return std::hash<uintptr_t>()(a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2)));
    }
  };
  std::unordered_set<Pair, PairHash> touching, touchingNow;
  uint64_t touchPass = 0;  // bumped by every contact pass; each body's `touches` is from one

  // Forces, velocities or wake-ups given by game code, and bodies built or removed, since the last
  // full step: a body built by a query, or one woken by a removal, may meet something in the step.
  uint64_t changes = 0;

  // Motion of dynamic bodies taken down to be rebuilt (a collider came or went), for the new body.
  struct Motion {
    Ref<Rigidbody> rb;  // the entry holds only while this still reads as its key
    btVector3 linear, angular;
  };
  std::unordered_map<const Rigidbody*, Motion> carried;

  // Bodies taken out of the tables but still in Bullet's world: they leave it together before
  // the next build, query or step (FlushGone).
  std::vector<std::unique_ptr<Body>> gone;
  static constexpr size_t kRemoveTogether = 4;

  // A contact that has just begun. It holds references rather than pointers, since a handler for
  // an earlier event may destroy what this one names.
  struct Event {
    Ref<GameObject> a, b;
    Ref<Collider> ca, cb;
    Ref<Rigidbody> ra, rb;
    glm::vec3 relativeVelocity{0.0f};
    glm::vec3 point{0.0f}, normal{0.0f};
    bool trigger = false;
  };

  // The bodies would otherwise be destroyed while the world still points to them, as members
  // declared later go first.
  ~Impl() { Clear(); }

  void Clear() {
    FlushGone();
    for (auto& [obj, b] : bodies) {
      if (b->body) world.removeRigidBody(b->body.get());
    }
    bodies.clear();
    all.clear();
    dirty.clear();
    trimDirtyAt = kTrimDirtyFrom;
    touching.clear();
    touchingNow.clear();
    carried.clear();
  }

  static Pair Key(Body* a, Body* b) { return a < b ? Pair(a, b) : Pair(b, a); }

  void MarkDirty(GameObject* o) {
    dirty.emplace_back(o);
    if (dirty.size() >= trimDirtyAt) TrimDirty();
  }

  // Drops what a rebuild would skip anyway: freed objects, and repeats of an object still in a
  // scene (it is built where it first appears, and stays in its scene until it is freed).
  void TrimDirty() {
    std::unordered_set<GameObject*> seen;
    seen.reserve(dirty.size());
    std::erase_if(dirty, [&](const Ref<GameObject>& ref) {
      GameObject* o = ref.get();
      if (!o) return true;
      return o->scene() && !seen.insert(o).second;
    });
    trimDirtyAt = std::max(kTrimDirtyFrom, dirty.size() * 2);
  }

  Body* Find(const GameObject* o) const {
    auto it = bodies.find(const_cast<GameObject*>(o));
    return it == bodies.end() ? nullptr : it->second.get();
  }

  void Remove(GameObject* owner) {
    auto it = bodies.find(owner);
    if (it == bodies.end()) return;
    Body* b = it->second.get();
    ++changes;
    if (b->dynamic && b->rb && b->body) {
      carried.insert_or_assign(b->rb.get(), Motion{b->rb, b->body->getLinearVelocity(), b->body->getAngularVelocity()});
    }
    // What lay on it or against it may have gone to sleep there; it must notice that it is gone.
    if (b->touchPass == touchPass) {
      for (Body* other : b->touches) {
        auto pair = touching.find(Key(b, other));
        if (pair == touching.end()) continue;
        touching.erase(pair);
        if (other->body) other->body->activate(true);
      }
    }
    all[b->slot] = all.back();
    all[b->slot]->slot = b->slot;
    all.pop_back();
    if (b->body) gone.push_back(std::move(it->second));
    bodies.erase(it);
  }

  // Takes the removed bodies out of Bullet's world. Bullet scans every overlapping pair of the
  // world twice for each body it removes; when several go at once (a level reset, a whole rack of
  // pins), their pairs are dropped in one scan first, so that those scans find the cache short.
  void FlushGone() {
    if (gone.empty()) return;
    if (gone.size() >= kRemoveTogether) {
      struct DropPairs : btOverlapCallback {
        std::unordered_set<const btBroadphaseProxy*> proxies;
        bool processOverlap(btBroadphasePair& pair) override {
          return proxies.count(pair.m_pProxy0) != 0 || proxies.count(pair.m_pProxy1) != 0;
        }
      } drop;
      drop.proxies.reserve(gone.size());
      for (const auto& b : gone) {
        if (const btBroadphaseProxy* proxy = b->body->getBroadphaseHandle()) drop.proxies.insert(proxy);
      }
      world.getPairCache()->processAllOverlappingPairs(&drop, &dispatcher);
    }
    for (const auto& b : gone) world.removeRigidBody(b->body.get());
    gone.clear();
  }

  // The object whose body a collider on `o` belongs to.
  static GameObject& OwnerOf(GameObject& o) {
    // Starts at the object itself and takes the nearest enabled Rigidbody upwards; without one a
    // collider belongs to its own object.
    for (Transform* t = &o.transform(); t; t = t->parent()) {
      if (auto* rb = t->gameObject().GetComponent<Rigidbody>(); rb && rb->enabled()) return t->gameObject();
    }
    return o;
  }

  static void CollectColliders(GameObject& o, bool isOwner, std::vector<Collider*>& out) {
    if (!o.activeInHierarchy()) return;
    if (!isOwner && o.GetComponent<Rigidbody>()) return;
    for (Collider* c : o.GetComponents<Collider>()) {
      if (c->enabled()) out.push_back(c);
    }
    for (size_t i = 0; i < o.transform().childCount(); ++i)
      CollectColliders(o.transform().GetChild(i).gameObject(), false, out);
  }

  void MakeShapes(Body& b, const glm::vec3& scale) {
    b.shapes.clear();
    b.compound.reset();
    GameObject& owner = *b.owner;
    // A lone collider centred on its owner can serve as the body's shape directly. With an offset
    // of any kind, including one of the centre of mass, a compound is needed to hold the displaced
    // child.
    const bool single = b.colliders.size() == 1 && &b.colliders[0]->gameObject() == &owner &&
                        b.colliders[0]->center == glm::vec3(0.0f) && b.com == glm::vec3(0.0f);
    if (single) {
      b.shapes.push_back(b.colliders[0]->MakeShape(scale));
      return;
    }
    b.compound = std::make_unique<btCompoundShape>();
    // This matrix also divides out the owner's scale, which b.scale puts back below: for an
    // unrotated owner scaled by 2, a centre 3 m along x becomes 1.5 and then 3 again.
    const glm::mat4 toOwner = glm::inverse(owner.transform().localToWorld());
    for (auto& c : b.colliders) {
      GameObject& co = c->gameObject();
      const glm::vec3 childScale = co.transform().lossyScale();
      auto shape = c->MakeShape(childScale);
      const glm::vec3 worldCenter = co.transform().TransformPoint(c->center);
      // In the owner's axes at world scale, measured from the centre of mass.
      const glm::vec3 local = glm::vec3(toOwner * glm::vec4(worldCenter, 1.0f)) * b.scale - b.com;
      const glm::quat rot = glm::inverse(owner.transform().rotation()) * co.transform().rotation();
      btTransform t(Bt(rot), Bt(local));
      b.compound->addChildShape(t, shape.get());
      b.shapes.push_back(std::move(shape));
    }
  }

  btCollisionShape* ShapeOf(Body& b) {
    return b.compound ? static_cast<btCollisionShape*>(b.compound.get()) : b.shapes.front().get();
  }

  void Build(GameObject& owner, float dt) {
    Remove(&owner);
    std::vector<Collider*> found;
    Rigidbody* rb = owner.GetComponent<Rigidbody>();
    if (rb && !rb->enabled()) rb = nullptr;
    if (!owner.activeInHierarchy() || owner.isDestroying()) return;
    if (&OwnerOf(owner) != &owner) return;  // its colliders are part of the body of a Rigidbody above it
    if (rb) {
      CollectColliders(owner, true, found);
    } else {
      // A fixed body is its own object's colliders; those of its children are bodies of their own.
      for (Collider* c : owner.GetComponents<Collider>()) {
        if (c->enabled()) found.push_back(c);
      }
    }
    if (found.empty()) return;

    auto b = std::make_unique<Body>();
    b->owner = &owner;
    b->rb = rb;
    for (Collider* c : found) b->colliders.emplace_back(c);
    b->dynamic = rb && !rb->isKinematic;
    b->kinematic = rb && rb->isKinematic;
    b->trigger = std::all_of(found.begin(), found.end(), [](Collider* c) { return c->isTrigger; });
    b->friction = found.front()->friction;
    b->bounciness = found.front()->bounciness;
    b->combine = found.front()->bounceCombine;
    b->scale = owner.transform().lossyScale();
    b->com = rb ? rb->centerOfMass * b->scale : glm::vec3(0.0f);
    MakeShapes(*b, b->scale);

    const float mass = b->dynamic ? std::max(rb->mass, 1e-4f) : 0.0f;
    btVector3 inertia(0, 0, 0);
    if (mass > 0) ShapeOf(*b)->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, ShapeOf(*b), inertia);
    const glm::vec3 pos = owner.transform().position();
    const glm::quat rot = owner.transform().rotation();
    info.m_startWorldTransform = btTransform(Bt(rot), Bt(pos + rot * b->com));
    info.m_friction = b->friction;
    info.m_restitution = b->bounciness;
    info.m_rollingFriction = found.front()->rollingFriction;
    b->body = std::make_unique<btRigidBody>(info);
    int flags = b->body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (b->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (b->kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    b->body->setCollisionFlags(flags);
    if (b->kinematic) b->body->setActivationState(DISABLE_DEACTIVATION);
    b->body->setUserPointer(b.get());
    const int group = 1 << std::clamp(owner.layer(), 0, 30);
    world.addRigidBody(b->body.get(), group, -1);
    if (rb && b->dynamic) {
      if (!rb->useGravity) {
        b->body->setFlags(b->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b->body->setGravity(btVector3(0, 0, 0));
      }
      b->body->setDamping(DampingFor(rb->drag, dt), DampingFor(rb->angularDrag, dt));
      b->body->setSleepingThresholds(0.08f, 0.1f);
      if (rb->continuous) {
        btVector3 center;
        btScalar radius;
        ShapeOf(*b)->getBoundingSphere(center, radius);
        b->body->setCcdMotionThreshold(radius * 0.25f);
        b->body->setCcdSweptSphereRadius(radius * 0.8f);
      }
      if (auto it = carried.find(rb); it != carried.end() && it->second.rb.get() == rb) {
        b->body->setLinearVelocity(it->second.linear);
        b->body->setAngularVelocity(it->second.angular);
        carried.erase(it);
      }
      if (rb->pendingVelocity_) {
        b->body->setLinearVelocity(Bt(*rb->pendingVelocity_));
        rb->pendingVelocity_.reset();
      }
    }
    b->prevPos = b->currPos = pos;
    b->prevRot = b->currRot = rot;
    b->version = owner.transform().worldVersion();
    b->ownerObject = &owner;
    ++changes;
    b->slot = all.size();
    all.push_back(b.get());
    bodies.emplace(&owner, std::move(b));
  }

  void RebuildDirty(float dt) {
    FlushGone();
    if (dirty.empty()) return;
    std::vector<Ref<GameObject>> batch;
    batch.swap(dirty);
    trimDirtyAt = kTrimDirtyFrom;
    std::unordered_set<GameObject*> done;
    done.reserve(batch.size());
    for (auto& ref : batch) {
      GameObject* o = ref.get();
      if (!o || !o->scene() || !done.insert(o).second) continue;
      Build(*o, dt);
    }
    FlushGone();      // a rebuilt body's old self
    carried.clear();  // what was not rebuilt as a dynamic body stops
  }

  // Game code moved or scaled the object since the last step: carry that over to the body.
  void PushTransform(Body& b) {
    Transform& t = b.owner->transform();
    if (t.worldVersion() == b.version) return;
    const glm::vec3 scale = t.lossyScale();
    if (glm::any(glm::greaterThan(glm::abs(scale - b.scale), glm::vec3(1e-5f)))) {
      // MakeShapes frees the old shapes, so the body stays out of the world until it has been
      // given the new one.
      world.removeRigidBody(b.body.get());
      b.scale = scale;
      b.com = b.rb ? b.rb->centerOfMass * scale : glm::vec3(0.0f);
      MakeShapes(b, scale);
      b.body->setCollisionShape(ShapeOf(b));
      if (b.dynamic) {
        btVector3 inertia(0, 0, 0);
        // The mass is read back from the body, but the inertia depends on the shape's size and has
        // to be worked out again.
        const float mass = 1.0f / b.body->getInvMass();
        ShapeOf(b)->calculateLocalInertia(mass, inertia);
        b.body->setMassProps(mass, inertia);
        b.body->updateInertiaTensor();
      }
      world.addRigidBody(b.body.get(), 1 << std::clamp(b.owner->layer(), 0, 30), -1);
    }
    const btTransform pose(Bt(t.rotation()), Bt(t.position() + t.rotation() * b.com));
    if (b.dynamic) {
      b.body->setWorldTransform(pose);
      b.body->setInterpolationWorldTransform(pose);
      b.body->activate(true);
      // A jump made by game code is not motion: with both poses equal, rendering shows the body at
      // the new place at once instead of sliding it there.
      b.prevPos = b.currPos = t.position();
      b.prevRot = b.currRot = t.rotation();
    } else {
      if (!b.kinematic) {
        // A fixed collider that moves becomes a moving one, so that what it meets sees its speed.
        b.kinematic = true;
        b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        b.body->setActivationState(DISABLE_DEACTIVATION);
      }
      // Only the world pose is set. The interpolation pose keeps the earlier place, and Step
      // derives the collider's speed from the difference between the two.
      b.body->setWorldTransform(pose);
    }
    world.updateSingleAabb(b.body.get());
    // Recorded last, so that the next step does not push the same change again.
    b.version = t.worldVersion();
  }

  // Nothing to do around the step: nothing to build, no force or velocity given, every body fixed
  // or asleep where game code left it, with its last step's pose and velocity already taken in.
  // Bullet then moves nothing and touches no manifold between two such bodies, so no contact
  // begins or ends; the engine's passes over the bodies would change nothing.
  bool AtRest() const {
    if (!dirty.empty() || changes != 0) return false;
    for (const Body* b : all) {
      const GameObject& o = *b->ownerObject;
      if (b->kinematic || o.isDestroying() || o.transform().worldVersion() != b->version) return false;
      if (b->dynamic && (b->body->isActive() || b->prevPos != b->currPos || b->prevRot != b->currRot ||
                         b->velocityBefore != Glm(b->body->getLinearVelocity()))) {
        return false;
      }
    }
    return true;
  }

  bool AnyAwake() const {
    return std::any_of(all.begin(), all.end(), [](const Body* b) { return b->dynamic && b->body->isActive(); });
  }

  void Step(float dt, std::vector<Event>& events) {
    FlushGone();
    if (AtRest()) {
      world.stepSimulation(dt, 0, dt);
      // Nothing can have woken; should something have, it is taken in as after any step.
      if (AnyAwake()) AfterStep(events);
      return;
    }
    // Objects destroyed this frame leave the world now: a level reset builds the next level in the
    // same place before the old one is removed, and the two must never meet.
    std::vector<GameObject*> leaving;
    for (auto& [o, b] : bodies) {
      if (!b->owner || b->owner->isDestroying()) leaving.push_back(o);
    }
    for (GameObject* o : leaving) Remove(o);
    RebuildDirty(dt);
    for (auto& [o, b] : bodies) {
      if (!b->owner) continue;
      PushTransform(*b);
      if (b->dynamic && b->rb) {
        Rigidbody& rb = *b->rb;
        if (rb.pendingVelocity_) {
          b->body->setLinearVelocity(Bt(*rb.pendingVelocity_));
          b->body->activate(true);
          rb.pendingVelocity_.reset();
        }
        if (rb.pendingForce_ != glm::vec3(0.0f)) {
          b->body->applyCentralForce(Bt(rb.pendingForce_));
          b->body->activate(true);
          rb.pendingForce_ = glm::vec3(0.0f);
        }
      }
      b->velocityBefore = b->dynamic ? Glm(b->body->getLinearVelocity()) : glm::vec3(0.0f);
    }
    // Moving colliders' speed over this step, for the contacts they make.
    for (auto& [o, b] : bodies) {
      if (b->kinematic) {
        btVector3 lin, ang;
        btTransformUtil::calculateVelocity(b->body->getInterpolationWorldTransform(), b->body->getWorldTransform(), dt,
                                           lin, ang);
        b->velocityBefore = Glm(lin);
      }
    }

    changes = 0;

    world.stepSimulation(dt, 0, dt);
    AfterStep(events);
  }

  // Dynamic bodies' poses written back to their transforms, then the contacts gathered.
  void AfterStep(std::vector<Event>& events) {
    for (auto& [o, b] : bodies) {
      if (!b->dynamic || !b->owner) continue;
      const btTransform& t = b->body->getWorldTransform();
      b->prevPos = b->currPos;
      b->prevRot = b->currRot;
      b->currRot = Glm(t.getRotation());
      b->currPos = Glm(t.getOrigin()) - b->currRot * b->com;
      if (b->body->isActive() || b->prevPos != b->currPos) {
        b->owner->transform().SetPositionAndRotation(b->currPos, b->currRot);
      }
      b->version = b->owner->transform().worldVersion();
    }
    GatherContacts(events);
  }

  Collider* ColliderAt(Body& b, int childIndex) const {
    if (b.compound && childIndex >= 0 && childIndex < static_cast<int>(b.colliders.size()))
      return b.colliders[childIndex].get();
    return b.colliders.empty() ? nullptr : b.colliders.front().get();
  }

  void GatherContacts(std::vector<Event>& events) {
    auto& now = touchingNow;
    now.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const btManifoldPoint* touch = nullptr;
      for (int k = 0; k < m->getNumContacts(); ++k) {
        if (m->getContactPoint(k).getDistance() <= kTouching) {
          touch = &m->getContactPoint(k);
          break;
        }
      }
      if (!touch) continue;
      auto* a = static_cast<Body*>(m->getBody0()->getUserPointer());
      auto* b = static_cast<Body*>(m->getBody1()->getUserPointer());
      if (!a || !b || a == b) continue;
      if (a->trigger && b->trigger) continue;
      const Pair key = Key(a, b);
      if (!now.insert(key).second || touching.count(key)) continue;
      Event e;
      e.a = a->owner;
      e.b = b->owner;
      e.ca = ColliderAt(*a, touch->m_index0);
      e.cb = ColliderAt(*b, touch->m_index1);
      e.ra = a->rb;
      e.rb = b->rb;
      e.relativeVelocity = a->velocityBefore - b->velocityBefore;
      e.point = Glm(touch->getPositionWorldOnB());
      e.normal = Glm(touch->m_normalWorldOnB);
      e.trigger = a->trigger || b->trigger;
      events.push_back(std::move(e));
    }
    touching.swap(now);
    ++touchPass;
    for (const auto& [p, q] : touching) {
      Link(*p, q);
      Link(*q, p);
    }
  }

  void Link(Body& b, Body* other) const {
    if (b.touchPass != touchPass) {
      b.touches.clear();
      b.touchPass = touchPass;
    }
    b.touches.push_back(other);
  }
};

namespace {

bool Usable(const Ref<GameObject>& o) { return o && !o->isDestroying() && o->scene(); }

template <class F>
void ForEachComponent(GameObject& o, F&& call) {
  Ref<GameObject> alive(&o);
  const size_t n = o.components().size();
  // A handler may add or remove components or destroy the object. The count taken beforehand
  // leaves out additions, the size test covers removals, and the reference ends the loop when the
  // object is gone.
  for (size_t i = 0; i < n && alive && i < o.components().size(); ++i) call(*o.components()[i]);
}

void Dispatch(const PhysicsWorld::Impl::Event& e) {
  if (!Usable(e.a) || !Usable(e.b)) return;
  if (e.trigger) {
    if (e.cb)
      ForEachComponent(*e.a, [&](Component& c) {
        if (e.cb) c.OnTriggerEnter(*e.cb);
      });
    if (Usable(e.a) && Usable(e.b) && e.ca)
      ForEachComponent(*e.b, [&](Component& c) {
        if (e.ca) c.OnTriggerEnter(*e.ca);
      });
    return;
  }
  // Each side is told the object the other side's collider sits on (a part of a compound body).
  Collision toA{e.cb ? &e.cb->gameObject() : e.b.get(), e.cb.get(), e.rb.get(), e.relativeVelocity, e.point, e.normal};
  ForEachComponent(*e.a, [&](Component& c) { c.OnCollisionEnter(toA); });
  if (!Usable(e.a) || !Usable(e.b)) return;
  Collision toB{
      e.ca ? &e.ca->gameObject() : e.a.get(), e.ca.get(), e.ra.get(), -e.relativeVelocity, e.point, -e.normal};
  ForEachComponent(*e.b, [&](Component& c) { c.OnCollisionEnter(toB); });
}

}  // namespace

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
  // Thrown before g_world is touched, so the world that already exists stays registered.
  if (g_world) throw std::logic_error("only one physics world may exist at a time");
  g_world = this;
  // Bullet has a single hook of this kind for the whole process, not one per world.
  gContactAddedCallback = CombineMaterials;
  impl_->world.setGravity(Bt(gravity_));
  // Friction along two directions at every contact, not only along the sliding one: a body resting
  // on one or two contact points (a pin on its base) otherwise creeps sideways step after step.
  impl_->world.getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
}

PhysicsWorld::~PhysicsWorld() {
  impl_.reset();
  if (g_world == this) g_world = nullptr;
}

PhysicsWorld& PhysicsWorld::Get() {
  if (!g_world) throw std::logic_error("no physics world is running");
  return *g_world;
}

bool PhysicsWorld::Exists() { return g_world != nullptr; }

void PhysicsWorld::SetGravity(const glm::vec3& g) {
  gravity_ = g;
  impl_->world.setGravity(Bt(g));
  // Bullet tells only the bodies that are awake; a sleeping one would wake up under the old gravity.
  for (auto& [o, b] : impl_->bodies) {
    if (b->dynamic && !(b->body->getFlags() & BT_DISABLE_WORLD_GRAVITY)) b->body->setGravity(Bt(g));
  }
}

void PhysicsWorld::Invalidate(GameObject& object) {
  GameObject& owner = Impl::OwnerOf(object);
  impl_->Remove(&owner);
  if (&owner != &object) impl_->Remove(&object);
  impl_->MarkDirty(&owner);
  if (&owner != &object) impl_->MarkDirty(&object);
  // A Rigidbody that comes or goes takes the colliders below it into its body or gives them back
  // as fixed bodies of their own: those objects are rebuilt too, down to the next Rigidbody.
  if (object.GetComponent<Rigidbody>()) {
    std::vector<GameObject*> below;
    for (size_t i = 0; i < object.transform().childCount(); ++i)
      below.push_back(&object.transform().GetChild(i).gameObject());
    while (!below.empty()) {
      GameObject* o = below.back();
      below.pop_back();
      if (o->GetComponent<Rigidbody>()) continue;
      impl_->Remove(o);
      impl_->MarkDirty(o);
      for (size_t i = 0; i < o->transform().childCount(); ++i)
        below.push_back(&o->transform().GetChild(i).gameObject());
    }
  }
}

void PhysicsWorld::SceneChanged(Scene*) { impl_->Clear(); }

void PhysicsWorld::ObjectRemoved(GameObject& object) { impl_->Remove(&object); }

void PhysicsWorld::FixedStep(float dt) {
  std::vector<Impl::Event> events;
  impl_->Step(dt, events);
  // Sent after the step is complete, so handlers may destroy objects or switch colliders; such
  // changes take effect in the next step or query.
  for (const auto& e : events) Dispatch(e);
}

// Bullet's step alone: nothing is rebuilt, no transform is read or written and no event is sent.
void PhysicsWorld::StepRawForBenchmark(float dt) { impl_->world.stepSimulation(dt, 0, dt); }

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }

size_t PhysicsWorld::pendingBuildCount() const { return impl_->dirty.size(); }

size_t PhysicsWorld::awakeBodyCount() const {
  size_t n = 0;
  for (const auto& [o, b] : impl_->bodies) n += (b->dynamic && b->body->isActive()) ? 1 : 0;
  return n;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                                uint32_t layerMask) const {
  impl_->RebuildDirty(Engine::time().fixedDeltaTime);
  return RaycastAsStepped(origin, direction, maxDistance, layerMask);
}

std::optional<RaycastHit> PhysicsWorld::RaycastAsStepped(const glm::vec3& origin, const glm::vec3& direction,
                                                         float maxDistance, uint32_t layerMask) const {
  const float len = glm::length(direction);
  if (len <= 0.0f) return std::nullopt;
  const glm::vec3 dir = direction / len;
  const float reach = std::min(maxDistance, 1.0e4f);
  struct LayerRay : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    uint32_t mask = 0;
    int part = -1;  // which child of a compound the closest hit is on
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      const auto* b = static_cast<const Body*>(obj->getUserPointer());
      return b && !b->trigger && b->owner && ((mask >> std::clamp(b->owner->layer(), 0, 31)) & 1u);
    }
  };
  const btVector3 from = Bt(origin), to = Bt(origin + dir * reach);
  LayerRay ray(from, to);
  ray.mask = layerMask;
  impl_->world.rayTest(from, to, ray);
  if (!ray.hasHit()) return std::nullopt;
  auto* b = static_cast<Body*>(ray.m_collisionObject->getUserPointer());
  RaycastHit hit;
  hit.point = Glm(ray.m_hitPointWorld);
  hit.normal = Glm(ray.m_hitNormalWorld);
  hit.distance = glm::distance(origin, hit.point);
  hit.collider = impl_->ColliderAt(*b, ray.part);
  hit.gameObject = hit.collider ? &hit.collider->gameObject() : b->owner.get();
  return hit;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius) const {
  impl_->RebuildDirty(Engine::time().fixedDeltaTime);
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(center)));
  struct Collect : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe = nullptr;
    std::vector<std::pair<Body*, int>> found;  // and which child of a compound it touched (-1: all of it)
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
      // A positive distance means near the sphere but not in it. Unlike Raycast, this query
      // reports triggers too.
      if (cp.getDistance() > 0.0f) return 0;
      // Bullet may pass the probe as either of the two objects, and the child index has to come
      // from the other one.
      const bool probeFirst = w0->getCollisionObject() == probe;
      const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
      auto* b = static_cast<Body*>(other->getUserPointer());
      if (!b) return 0;
      const std::pair<Body*, int> hit(b, b->compound ? (probeFirst ? index1 : index0) : -1);
      // One shape can give several contact points, but each body and child is listed once.
      if (std::find(found.begin(), found.end(), hit) == found.end()) found.push_back(hit);
      return 0;
    }
  } collect;
  collect.probe = &probe;
  impl_->world.contactTest(&probe, collect);
  std::vector<Collider*> out;
  for (const auto& [b, part] : collect.found) {
    if (part >= 0 && part < static_cast<int>(b->colliders.size())) {
      if (Collider* c = b->colliders[part].get()) out.push_back(c);
      continue;
    }
    for (auto& c : b->colliders) {
      if (c) out.push_back(c.get());
    }
  }
  return out;
}

// Components ------------------------------------------------------------------------------------

void Collider::OnEnable() {
  if (PhysicsWorld::Exists()) PhysicsWorld::Get().Invalidate(gameObject());
}

void Collider::OnDisable() {
  if (PhysicsWorld::Exists()) PhysicsWorld::Get().Invalidate(gameObject());
}

std::unique_ptr<btCollisionShape> BoxCollider::MakeShape(const glm::vec3& scale) const {
  // Bullet wants half extents, and abs covers mirrored objects: a size of 2 scaled by -3 gives 3.
  return std::make_unique<btBoxShape>(Bt(glm::abs(size * scale) * 0.5f));
}

std::unique_ptr<btCollisionShape> SphereCollider::MakeShape(const glm::vec3& scale) const {
  const glm::vec3 s = glm::abs(scale);
  // A sphere cannot be stretched, so the largest axis decides: radius 0.5 scaled by (1, 2, 1)
  // becomes 1.
  return std::make_unique<btSphereShape>(radius * std::max({s.x, s.y, s.z}));
}

std::unique_ptr<btCollisionShape> CapsuleCollider::MakeShape(const glm::vec3& scale) const {
  const glm::vec3 s = glm::abs(scale);
  const float r = radius * std::max(s.x, s.z);
  // Bullet counts only the straight part between the caps: height 2 with radius 0.5 leaves 1. A
  // height below the diameter gives 0, a plain sphere.
  const float h = std::max(height * s.y - 2.0f * r, 0.0f);
  return std::make_unique<btCapsuleShape>(r, h);
}

std::unique_ptr<btCollisionShape> CylinderCollider::MakeShape(const glm::vec3& scale) const {
  const glm::vec3 s = glm::abs(scale);
  return std::make_unique<btCylinderShape>(btVector3(radius * s.x, height * 0.5f * s.y, radius * s.z));
}

std::unique_ptr<btCollisionShape> ConvexCollider::MakeShape(const glm::vec3& scale) const {
  auto hull = std::make_unique<btConvexHullShape>();
  // The false puts off the bounds, which recalcLocalAabb then works out once for all the points.
  for (const auto& p : points) hull->addPoint(Bt(p * scale), false);
  hull->setMargin(0.0f);  // Bullet adds a hull's margin around its points: it would stand off by 4 cm
  hull->recalcLocalAabb();
  return hull;
}

void Rigidbody::OnEnable() {
  if (PhysicsWorld::Exists()) PhysicsWorld::Get().Invalidate(gameObject());
}

void Rigidbody::OnDisable() {
  if (PhysicsWorld::Exists()) PhysicsWorld::Get().Invalidate(gameObject());
}

void Rigidbody::AddForce(const glm::vec3& force) {
  pendingForce_ += force;
  if (PhysicsWorld::Exists()) ++PhysicsWorld::Get().impl_->changes;
}

Body* PhysicsWorld::FindBody(const GameObject& owner) const { return impl_->Find(&owner); }

namespace {
Body* BodyOf(const Rigidbody& rb) {
  return PhysicsWorld::Exists() ? PhysicsWorld::Get().FindBody(rb.gameObject()) : nullptr;
}
}  // namespace

// Before a dynamic body exists, the velocity waiting for it is returned, or zero.
glm::vec3 Rigidbody::velocity() const {
  if (Body* b = BodyOf(*this); b && b->dynamic) return Glm(b->body->getLinearVelocity());
  return pendingVelocity_.value_or(glm::vec3(0.0f));
}

void Rigidbody::SetVelocity(const glm::vec3& v) {
  pendingVelocity_ = v;
  if (PhysicsWorld::Exists()) ++PhysicsWorld::Get().impl_->changes;
}

glm::vec3 Rigidbody::angularVelocity() const {
  if (Body* b = BodyOf(*this); b && b->dynamic) return Glm(b->body->getAngularVelocity());
  return glm::vec3(0.0f);
}

bool Rigidbody::IsSleeping() const {
  Body* b = BodyOf(*this);
  return b && b->dynamic && !b->body->isActive();
}

void Rigidbody::WakeUp() {
  if (Body* b = BodyOf(*this)) {
    b->body->activate(true);
    ++PhysicsWorld::Get().impl_->changes;
  }
}

namespace {
float InterpolationAlpha() {
  const Time& t = Engine::time();
  if (t.fixedDeltaTime <= 0) return 1.0f;
  // The share of a step that has passed since the last one: time 1.03, fixed time 1.02 and a step
  // of 0.02 give 0.5.
  return std::clamp(static_cast<float>((t.time - t.fixedTime) / t.fixedDeltaTime), 0.0f, 1.0f);
}
}  // namespace

// A sleeping body is drawn where it lies: between two equal poses the blend would still wander by
// rounding, and a picture at rest would never be the same twice.
glm::vec3 Rigidbody::renderPosition() const {
  Body* b = BodyOf(*this);
  if (!b || !b->dynamic) return transform().position();
  if (!b->body->isActive()) return b->currPos;
  return glm::mix(b->prevPos, b->currPos, InterpolationAlpha());
}

glm::quat Rigidbody::renderRotation() const {
  Body* b = BodyOf(*this);
  if (!b || !b->dynamic) return transform().rotation();
  if (!b->body->isActive()) return b->currRot;
  return glm::slerp(b->prevRot, b->currRot, InterpolationAlpha());
}

}  // namespace engine
