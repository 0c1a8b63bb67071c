// Scene: a tree of GameObjects and the frame loop that drives their components.
//
// One frame, as Engine::RunFrame calls it:
//   Start for newly enabled components; the fixed steps (each: FixedUpdate, then the physics
//   system's step and its callbacks); Start again; Update; routines and timers; LateUpdate;
//   rendering; end-of-frame routines; removal of destroyed objects.
// Components are walked through flat lists. Objects created during a walk are not visited by it;
// objects destroyed during a walk stay until the end of the frame (DestroyImmediate excepted, whose
// components are skipped from then on).
#pragma once

#include "engine/core/game_object.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Scene {
 public:
  explicit Scene(std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }

  // A new empty object, live at once, under `parent` (top level when null).
  GameObject* CreateObject(std::string name, Transform* parent = nullptr);

  // Makes a built tree live: attaches it under `parent` (top level when null), keeping its local
  // pose, then runs Awake and OnEnable on every component, depth first in tree order.
  GameObject* Adopt(std::unique_ptr<GameObject> root, Transform* parent);
  // The same for the top-level objects of a scene file: all are attached before any hook runs.
  void AdoptAll(std::vector<std::unique_ptr<GameObject>> roots);

  // Moves the top-level `root` and its subtree into `next`, live there as they were here: the
  // components keep their state and get no second Awake or OnEnable; a Start still owed runs in
  // `next`. Routines and timers belong to a scene's frames and end with the move.
  void MoveRootTo(GameObject& root, Scene& next);

  void Destroy(GameObject* object);
  void DestroyImmediate(GameObject* object);

  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

  // The first active object with this name, or with this path of names ("Canvas/MenuPanel").
  GameObject* Find(std::string_view nameOrPath) const;

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (const auto& r : roots_) {
      if (auto* c = r->GetComponentInChildren<T>(includeInactive)) return c;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (const auto& r : roots_) {
      auto part = r->GetComponentsInChildren<T>(includeInactive);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }

  // Frame phases, called by Engine::RunFrame in this order.
  void RunStarts();
  void RunFixedUpdate();
  void RunUpdate();
  void RunRoutines();  // game, real, next-frame and until waits, then timers
  void RunLateUpdate();
  void RunEndOfFrame();  // end-of-frame waits
  void FlushDestroyed();

  size_t objectCount() const;
  size_t routineCount() const;

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;

  struct RoutineSlot;
  struct TimerSlot;

  std::unique_ptr<GameObject> TakeRoot(GameObject& o);
  void AddRoot(std::unique_ptr<GameObject> o);
  void Register(Component* c);
  void Unregister(Component* c);
  void QueueStart(Component* c);
  void CallAwake(Component* c);
  void SetLive(GameObject& o);
  void RunCreationHooks(const std::vector<GameObject*>& order);
  void ActivationChanged(GameObject& o, bool nowActive);
  void EnableChanged(Component* c, bool nowActiveAndEnabled);
  void RemoveNow(GameObject& o);
  void TearDown(GameObject& o);
  void CompactLists();

  RoutineId StartRoutine(Component* owner, Routine routine);
  void StopRoutine(RoutineId id);
  void StopRoutinesOf(const Component* owner);
  void StopRoutinesOfObject(const GameObject& o);
  void Resume(RoutineSlot& slot);
  void Arm(RoutineSlot& slot);
  void SweepRoutines();

  void AddTimer(Component* owner, std::string name, float delay, float rate, std::function<void()> fn);
  void CancelTimers(const Component* owner, std::string_view name, bool all);
  bool HasTimer(const Component* owner, std::string_view name) const;

  std::string name_;
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<Component*> lists_[3];  // fixed update, update, late update; null = removed
  bool listsDirty_ = false;
  std::vector<Component*> pendingStarts_;
  std::vector<Ref<GameObject>> destroyQueue_;  // Refs: DestroyImmediate may free a queued object first
  std::vector<std::unique_ptr<RoutineSlot>> routines_;
  std::vector<std::unique_ptr<TimerSlot>> timers_;
  RoutineId nextRoutineId_ = 1;
  int phase_ = 0;
  bool tearingDown_ = false;
};

}  // namespace engine
