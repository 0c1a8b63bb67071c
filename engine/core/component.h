// Component: the base of every behaviour attached to a scene object.
//
// Hooks and what holds when they run:
// - Awake: once, when the component comes into being (scene load, instantiation, AddComponent on a
//   live object), whether or not its object is active. Every object of the same file or template
//   exists and every field has been set; other objects' Awake may not have run yet (file order).
// - OnEnable / OnDisable: whenever the component becomes active-and-enabled or stops being so
//   (object activated or deactivated in the hierarchy, SetEnabled, destruction).
// - Start: once, before the first FixedUpdate or Update after the component first becomes
//   active-and-enabled.
// - FixedUpdate: once per physics step, before the step. Update: once per frame. LateUpdate: after
//   every Update and the frame's routines.
// - OnCollisionEnter / OnTriggerEnter: after the physics step that found the contact.
// - OnDestroy: when the object is removed, after OnDisable.
// Only the hooks a type overrides are called.
#pragma once

#include "engine/core/ref.h"
#include "engine/core/routine.h"

#include <functional>
#include <string>
#include <string_view>

namespace engine {

class GameObject;
class Transform;
class Scene;
struct Collision;
class Collider;

enum HookBits : uint32_t {
  kHookFixedUpdate = 1u << 0,
  kHookUpdate = 1u << 1,
  kHookLateUpdate = 1u << 2,
};

class Component : public Lifetime {
 public:
  Component() = default;
  ~Component() override;

  GameObject& gameObject() const { return *object_; }
  Transform& transform() const;
  Scene& scene() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  // The registered name of this component's type ("GameManager"), or its C++ name when unregistered.
  const std::string& typeName() const;

  // Routines owned by this component. StartRoutine runs `routine` up to its first wait before it
  // returns; the returned id stops it early. Refused (returns 0) while the object is inactive.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  // Named timers in game time: `fn` runs after `delay` seconds, then every `rate` seconds (rate 0:
  // once). They keep running while the object is inactive and end with the component.
  void InvokeRepeating(std::string name, float delay, float rate, std::function<void()> fn);
  void Invoke(std::string name, float delay, std::function<void()> fn) {
    InvokeRepeating(std::move(name), delay, 0, std::move(fn));
  }
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;

 public:
  // Hooks; public so that the engine's systems and tests can see which a type overrides. Only the
  // engine calls them.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDestroy() {}
  // Physics callbacks, dispatched by the physics module after each step.
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}

 private:
  friend class GameObject;
  friend class Scene;

  GameObject* object_ = nullptr;
  const std::string* typeName_ = nullptr;
  uint32_t hooks_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool onEnableCalled_ = false;  // OnEnable ran and OnDisable has not run since
  int listIndex_[3] = {-1, -1, -1};
};

// Which per-frame hooks T overrides, found at compile time so that only those are called.
template <class T>
constexpr uint32_t HookBitsOf() {
  uint32_t bits = 0;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) bits |= kHookFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) bits |= kHookUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) bits |= kHookLateUpdate;
  return bits;
}

// The name under which a component type was registered; set by the type registry.
void SetTypeName(const std::type_info& type, std::string name);
const std::string& TypeNameOf(const std::type_info& type);

}  // namespace engine
