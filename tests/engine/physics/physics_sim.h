// A small physics world for the physics tests: one Engine with an empty scene and a PhysicsWorld,
// builders for floors, walls and balls, a probe that writes down every contact and trigger entry it
// receives, and ways to run the clock (frames of 1/60 s, or frames of exactly one fixed step).
#pragma once

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace physics_test {

inline constexpr double kFrame = 1.0 / 60;
inline constexpr float kStep = 0.02f;  // the engine's fixed step
inline constexpr float kG = 9.81f;     // the world's default gravity, downwards

// One contact as a probe saw it; names are copied because the other side may be gone later.
struct ContactRecord {
  std::string other;          // name of Collision::gameObject
  std::string otherCollider;  // name of the object the other collider sits on
  bool otherHasRigidbody = false;
  engine::Collider* collider = nullptr;
  engine::Rigidbody* rigidbody = nullptr;
  glm::vec3 relativeVelocity{0.0f};
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  double time = 0;  // game time of the step that found it
  bool inFixedStep = false;
  glm::vec3 selfPosition{0.0f};  // where the probe's object was when it was told
  glm::vec3 selfVelocity{0.0f};  // its body's velocity then (zero without a Rigidbody)
};

struct TriggerRecord {
  std::string other;  // name of the object the other collider sits on
  engine::Collider* collider = nullptr;
  double time = 0;
};

// Writes down what the physics layer tells its object. `onCollision` / `onTrigger` let a test react.
class ContactProbe : public engine::Component {
 public:
  std::vector<ContactRecord> collisions;
  std::vector<TriggerRecord> triggers;
  std::function<void(ContactProbe&, const engine::Collision&)> onCollision;
  std::function<void(ContactProbe&, engine::Collider&)> onTrigger;

  void OnCollisionEnter(const engine::Collision& c) override {
    ContactRecord r;
    r.other = c.gameObject ? c.gameObject->name() : "";
    r.otherCollider = c.collider ? c.collider->gameObject().name() : "";
    r.otherHasRigidbody = c.rigidbody != nullptr;
    r.collider = c.collider;
    r.rigidbody = c.rigidbody;
    r.relativeVelocity = c.relativeVelocity;
    r.point = c.point;
    r.normal = c.normal;
    r.time = engine::Engine::time().time;
    r.inFixedStep = engine::Engine::time().inFixedStep;
    r.selfPosition = transform().position();
    if (auto* rb = gameObject().GetComponent<engine::Rigidbody>()) r.selfVelocity = rb->velocity();
    collisions.push_back(r);
    if (onCollision) onCollision(*this, c);
  }

  void OnTriggerEnter(engine::Collider& other) override {
    triggers.push_back({other.gameObject().name(), &other, engine::Engine::time().time});
    if (onTrigger) onTrigger(*this, other);
  }
};

// Calls `fn` in every FixedUpdate of its object (before that step).
class FixedHook : public engine::Component {
 public:
  explicit FixedHook(std::function<void()> fn) : fn_(std::move(fn)) {}
  void FixedUpdate() override { fn_(); }

 private:
  std::function<void()> fn_;
};

class Sim {
 public:
  Sim() {
    engine.AddSystem(&physics);
    engine.SetScene(std::make_unique<engine::Scene>("physics"));
  }

  engine::Scene& scene() { return *engine.scene(); }

  engine::GameObject& Object(const std::string& name, const glm::vec3& position, engine::Transform* parent = nullptr) {
    engine::GameObject* o = scene().CreateObject(name, parent);
    o->transform().SetLocalPosition(position);
    return *o;
  }

  // A fixed box collider whose top face is at y = top.
  engine::BoxCollider& Floor(float top = 0.0f, const glm::vec3& size = {40.0f, 1.0f, 40.0f},
                             const std::string& name = "Floor") {
    engine::GameObject& o = Object(name, {0.0f, top - size.y * 0.5f, 0.0f});
    auto* box = o.AddComponent<engine::BoxCollider>();
    box->size = size;
    return *box;
  }

  // A fixed box centred at `position`.
  engine::BoxCollider& Box(const std::string& name, const glm::vec3& position, const glm::vec3& size, int layer = 0) {
    engine::GameObject& o = Object(name, position);
    o.SetLayer(layer);
    auto* box = o.AddComponent<engine::BoxCollider>();
    box->size = size;
    return *box;
  }

  // A dynamic sphere; its collider is reached through GetComponent.
  engine::Rigidbody& Ball(const std::string& name, const glm::vec3& position, float radius = 0.5f, float mass = 1.0f) {
    engine::GameObject& o = Object(name, position);
    auto* rb = o.AddComponent<engine::Rigidbody>();
    rb->mass = mass;
    auto* sphere = o.AddComponent<engine::SphereCollider>();
    sphere->radius = radius;
    return *rb;
  }

  // A probe on the object, or on the object of `c`.
  ContactProbe& Probe(engine::GameObject& o) { return *o.AddComponent<ContactProbe>(); }
  ContactProbe& Probe(engine::Component& c) { return Probe(c.gameObject()); }

  // Frames of 1/60 s for `seconds` of game time at time scale 1; `eachFrame` runs after every frame.
  void Simulate(double seconds, const std::function<void()>& eachFrame = {}) {
    const int frames = static_cast<int>(std::lround(seconds / kFrame));
    for (int i = 0; i < frames; ++i) {
      engine.RunFrame(kFrame);
      if (eachFrame) eachFrame();
    }
  }

  // `n` frames of exactly one fixed step each.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(static_cast<double>(engine::Engine::time().fixedDeltaTime));
  }

  // Fixed steps run so far.
  long stepsDone() const { return std::lround(engine::Engine::time().fixedTime / static_cast<double>(kStep)); }

  // Declared first, so that the scene's teardown (in the engine's destructor) still finds the world.
  engine::PhysicsWorld physics;
  engine::Engine engine;
};

}  // namespace physics_test
