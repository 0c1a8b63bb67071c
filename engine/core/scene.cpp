/*
 * Drives a tree of game objects through its life: creation hooks, starts, the update walks,
 * routines, timers and removal. The scene owns the root objects, and each component that has
 * update hooks is also listed by raw pointer in up to three lists. Hooks may add, stop or destroy
 * things while a list is being walked, so removal during a walk marks an entry dead or null, and a
 * later sweep erases it. Destroyed objects wait in a queue until FlushDestroyed, which tears them
 * down and then sweeps.
 */
#include "engine/core/scene.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <algorithm>

namespace engine {
namespace {

// A routine records the phase it suspended in, so RunEndOfFrame can tell a wait begun in this same
// end-of-frame pass, which must last until the next frame, from one begun earlier in the frame,
// which is due now.
enum Phase { kIdle = 0, kRoutines = 1, kEndOfFrame = 2 };
// Delays are often floats (0.1f is 0.1000000015 s): a microsecond of slack lets a wait or a timer
// fall on the frame its delay names instead of the one after.
constexpr double kTimeEpsilon = 1e-6;

}  // namespace

// Held through a unique_ptr, so a reference to a slot stays good when a resumed routine starts
// others and the vector grows.
struct Scene::RoutineSlot {
  Routine::Handle handle;
  Component* owner = nullptr;
  RoutineId id = 0;
  WaitKind kind = WaitKind::NextFrame;
  // In game time or real time, depending on `kind`; unused by the other kinds.
  double wake = 0;
  std::unique_ptr<std::function<bool()>> until;
  int frame = 0;  // frame in which it last suspended
  int phase = 0;  // phase in which it last suspended
  bool dead = false;
  // While set, the coroutine is on the call stack and its frame must not be destroyed; stopping it
  // then only sets `dead`.
  bool running = false;
};

struct Scene::TimerSlot {
  Component* owner = nullptr;
  std::string name;
  double next = 0;
  // Seconds between calls; zero or less makes the timer fire once.
  double rate = 0;
  std::function<void()> fn;
  bool dead = false;
};

Scene::Scene(std::string name) : name_(std::move(name)) {}

// Hooks run for every root while all the roots still exist, so one tree's OnDestroy can still
// reach another tree. The objects are freed last. tearingDown_ keeps TearDown from notifying the
// engine of each object.
Scene::~Scene() {
  tearingDown_ = true;
  for (auto& root : roots_) TearDown(*root);
  for (auto& slot : routines_) {
    if (slot->handle) slot->handle.destroy();
  }
  routines_.clear();
  timers_.clear();
  roots_.clear();
}

GameObject* Scene::CreateObject(std::string name, Transform* parent) {
  return Adopt(std::make_unique<GameObject>(std::move(name)), parent);
}

std::unique_ptr<GameObject> Scene::TakeRoot(GameObject& o) {
  for (auto it = roots_.begin(); it != roots_.end(); ++it) {
    if (it->get() == &o) {
      std::unique_ptr<GameObject> out = std::move(*it);
      roots_.erase(it);
      return out;
    }
  }
  return nullptr;
}

// Routines and timers do not travel: they are stopped and cancelled here. Awake and OnEnable are
// not run again, because the components keep their flags. The objects are collected first, so the
// same list serves for leaving this scene and for joining the next.
void Scene::MoveRootTo(GameObject& root, Scene& next) {
  std::vector<GameObject*> moved;
  root.Walk(true, [&](const GameObject& o) {
    moved.push_back(const_cast<GameObject*>(&o));
    return true;
  });
  for (GameObject* o : moved) {
    StopRoutinesOfObject(*o);
    for (auto& c : o->components_) {
      CancelTimers(c.get(), "", true);
      Unregister(c.get());
    }
  }
  std::unique_ptr<GameObject> owned = TakeRoot(root);
  if (!owned) return;
  next.AddRoot(std::move(owned));
  for (GameObject* o : moved) {
    next.SetLive(*o);
    for (auto& c : o->components_) {
      // Unregister cleared the old queue's entry but left startQueued_ set, which is how a Start
      // still owed is recognised. The flag must be reset first, or QueueStart would return without
      // queuing.
      if (c->startQueued_ && !c->started_) {
        c->startQueued_ = false;
        next.QueueStart(c.get());
      }
    }
  }
}

void Scene::AddRoot(std::unique_ptr<GameObject> o) {
  o->transform_.parent_ = nullptr;
  o->transform_.MarkDirty();
  roots_.push_back(std::move(o));
}

GameObject* Scene::Adopt(std::unique_ptr<GameObject> root, Transform* parent) {
  GameObject* raw = root.get();
  if (parent) {
    parent->AttachChild(std::move(root));
  } else {
    AddRoot(std::move(root));
  }
  std::vector<GameObject*> order;
  raw->Walk(true, [&](const GameObject& o) {
    order.push_back(const_cast<GameObject*>(&o));
    return true;
  });
  RunCreationHooks(order);
  return raw;
}

// All the trees are linked in before any hook runs, so an Awake in the first tree can find objects
// of the last. Calling Adopt for each in turn would not give that.
void Scene::AdoptAll(std::vector<std::unique_ptr<GameObject>> roots) {
  std::vector<GameObject*> order;
  for (auto& root : roots) {
    GameObject* raw = root.get();
    AddRoot(std::move(root));
    raw->Walk(true, [&](const GameObject& o) {
      order.push_back(const_cast<GameObject*>(&o));
      return true;
    });
  }
  RunCreationHooks(order);
}

void Scene::RunCreationHooks(const std::vector<GameObject*>& order) {
  // The active flags of a built tree were worked out against its own root; settle them here,
  // silently, before any hook runs.
  for (GameObject* o : order) {
    // Parents come before children in `order`, so the parent's flag is already settled. Under an
    // inactive parent, a child with activeSelf_ true ends up inactive in the hierarchy.
    const Transform* p = o->transform_.parent();
    o->activeInHierarchy_ = o->activeSelf_ && (p == nullptr || p->gameObject().activeInHierarchy_);
  }
  for (GameObject* o : order) SetLive(*o);

  // Any hook may remove objects later in the list; a Ref to one of those reads as empty and is
  // skipped.
  std::vector<Ref<GameObject>> refs(order.begin(), order.end());
  for (auto& ref : refs) {
    GameObject* o = ref.get();
    if (!o) continue;
    // Awake may add components, so the size is read again on each pass. One added to a live object
    // has already had its Awake, and the awoken_ test skips it. Awake runs on inactive objects
    // too; OnEnable waits for activation.
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->awoken_) continue;
      CallAwake(c);
      if (ref && o->activeInHierarchy_ && c->enabled_) EnableChanged(c, true);
      if (!ref) break;
    }
  }
}

void Scene::SetLive(GameObject& o) {
  o.scene_ = this;
  for (auto& c : o.components_) Register(c.get());
}

// Bit 0 of the hooks stands for FixedUpdate, bit 1 for Update and bit 2 for LateUpdate. The
// component remembers its place in each list, so Unregister needs no search.
void Scene::Register(Component* c) {
  for (int list = 0; list < 3; ++list) {
    if (c->hooks_ & (1u << list)) {
      c->listIndex_[list] = static_cast<int>(lists_[list].size());
      lists_[list].push_back(c);
    }
  }
}

// Leaves a null in place of erasing, so a walk in progress keeps its indices. With A, B, C listed,
// removing B gives A, null, C and C stays at 2; CompactLists later moves C to 1 and updates its
// index.
void Scene::Unregister(Component* c) {
  for (int list = 0; list < 3; ++list) {
    if (c->listIndex_[list] >= 0) {
      lists_[list][c->listIndex_[list]] = nullptr;
      c->listIndex_[list] = -1;
      listsDirty_ = true;
    }
  }
  std::replace(pendingStarts_.begin(), pendingStarts_.end(), c, static_cast<Component*>(nullptr));
}

void Scene::CompactLists() {
  if (!listsDirty_) return;
  for (int list = 0; list < 3; ++list) {
    auto& v = lists_[list];
    v.erase(std::remove(v.begin(), v.end(), nullptr), v.end());
    for (size_t i = 0; i < v.size(); ++i) v[i]->listIndex_[list] = static_cast<int>(i);
  }
  listsDirty_ = false;
}

void Scene::CallAwake(Component* c) {
  c->awoken_ = true;
  c->Awake();
}

// Start runs once in a component's life. The queued flag stops a second entry when a component is
// switched off and on again before RunStarts.
void Scene::QueueStart(Component* c) {
  if (c->started_ || c->startQueued_) return;
  c->startQueued_ = true;
  pendingStarts_.push_back(c);
}

// onEnableCalled_ keeps OnEnable and OnDisable strictly paired, so a repeated change to the same
// state calls nothing. The flag changes before the hook, so a hook that switches the component
// back sees the new state.
void Scene::EnableChanged(Component* c, bool now) {
  if (now && !c->onEnableCalled_) {
    c->onEnableCalled_ = true;
    QueueStart(c);
    c->OnEnable();
  } else if (!now && c->onEnableCalled_) {
    c->onEnableCalled_ = false;
    c->OnDisable();
  }
}

// Deactivation ends the object's routines before its OnDisable hooks, and activating it again does
// not bring them back. Components that have not had Awake are passed over; RunCreationHooks
// enables them after their Awake.
void Scene::ActivationChanged(GameObject& o, bool nowActive) {
  Ref<GameObject> alive(&o);
  if (!nowActive) StopRoutinesOfObject(o);
  // A hook may flip the object back (OnEnable deactivating it); the rest then stay as they are.
  for (size_t i = 0; i < o.components_.size() && alive && o.activeInHierarchy_ == nowActive; ++i) {
    Component* c = o.components_[i].get();
    if (c->awoken_) EnableChanged(c, nowActive && c->enabled_);
  }
}

// The whole subtree is marked but only its top is queued, so a later Destroy of a descendant
// returns at once.
void Scene::Destroy(GameObject* object) {
  if (!object || object->destroying_) return;
  object->Walk(true, [](const GameObject& o) {
    const_cast<GameObject&>(o).destroying_ = true;
    return true;
  });
  destroyQueue_.push_back(object);
}

void Scene::DestroyImmediate(GameObject* object) {
  if (!object) return;
  RemoveNow(*object);
}

// Runs the closing hooks but frees nothing. Every enabled component gets OnDisable before any on
// the same object gets OnDestroy, and a component that never had Awake gets no OnDestroy.
void Scene::TearDown(GameObject& o) {
  // Deepest first, so that children are gone from the hooks' point of view before their parent.
  for (size_t i = o.transform_.children_.size(); i-- > 0;) {
    // A child's hooks may remove siblings, so the index is checked against the current size.
    if (i < o.transform_.children_.size()) TearDown(*o.transform_.children_[i]);
  }
  StopRoutinesOfObject(o);
  for (auto& c : o.components_) {
    if (c->onEnableCalled_) {
      c->onEnableCalled_ = false;
      c->OnDisable();
    }
  }
  for (auto& c : o.components_) {
    CancelTimers(c.get(), {}, true);
    if (c->awoken_) c->OnDestroy();
    Unregister(c.get());
  }
  if (!tearingDown_ && Engine::Exists()) Engine::Get().NotifyObjectRemoved(o);
  // From here RemoveNow ignores the object, so a parent's hook that destroys a child already torn
  // down does not run its hooks twice.
  o.scene_ = nullptr;
}

void Scene::RemoveNow(GameObject& o) {
  if (o.scene_ != this) return;
  o.destroying_ = true;
  TearDown(o);
  std::unique_ptr<GameObject> owned;
  if (Transform* parent = o.transform_.parent()) {
    owned = parent->DetachChild(o);
  } else {
    owned = TakeRoot(o);
  }
  // `owned` frees the tree here; every Ref to it reads as empty from now on.
}

// If object A's OnDestroy destroys B, the first round removes A and the second B. The cap of 16
// rounds keeps a chain that never ends from hanging the frame; what is left stays queued for the
// next flush.
void Scene::FlushDestroyed() {
  // OnDestroy may destroy more objects; keep going until the queue stays empty.
  for (int round = 0; round < 16 && !destroyQueue_.empty(); ++round) {
    std::vector<Ref<GameObject>> batch;
    batch.swap(destroyQueue_);
    for (auto& ref : batch) {
      // The Ref is empty when an earlier entry of the batch already freed this object, for
      // instance by removing its parent.
      if (GameObject* o = ref.get()) RemoveNow(*o);
    }
  }
  SweepRoutines();
  CompactLists();
}

// A bare name matches the first active object at any depth. With a slash, the first part must name
// an active root and the rest is looked up beneath it, so "Table/Ball" starts at a root "Table".
// If that fails, later roots of the same name are tried.
GameObject* Scene::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (const auto& r : roots_) {
    if (slash == std::string_view::npos) {
      GameObject* hit = nullptr;
      r->Walk(false, [&](const GameObject& o) {
        if (o.name() == first) hit = const_cast<GameObject*>(&o);
        return hit == nullptr;
      });
      if (hit) return hit;
    } else if (r->activeInHierarchy() && r->name() == first) {
      Transform* t = r->transform().Find(path.substr(slash + 1));
      if (t && t->gameObject().activeInHierarchy()) return &t->gameObject();
    }
  }
  return nullptr;
}

// Repeats until the queue is empty, so objects created by a Start get their own Start in the same
// call. A component found inactive leaves the queue and is queued again by its next EnableChanged.
void Scene::RunStarts() {
  while (!pendingStarts_.empty()) {
    std::vector<Component*> batch;
    batch.swap(pendingStarts_);
    for (Component* c : batch) {
      if (!c) continue;
      c->startQueued_ = false;
      if (c->started_ || !c->isActiveAndEnabled()) continue;
      c->started_ = true;
      c->Start();
    }
  }
}

namespace {

template <class F>
void WalkList(std::vector<Component*>& list, F&& call) {
  // The size is fixed at the start, so components registered during the walk wait for the next
  // one. Indexing, unlike iterators, survives the list growing.
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (c && c->isActiveAndEnabled()) call(c);
  }
}

}  // namespace

// A component enabled during a walk has not had its Start yet; it joins the walks after the next
// RunStarts.
void Scene::RunFixedUpdate() {
  WalkList(lists_[0], [](Component* c) {
    if (c->started_) c->FixedUpdate();
  });
}

void Scene::RunUpdate() {
  WalkList(lists_[1], [](Component* c) {
    if (c->started_) c->Update();
  });
}

void Scene::RunLateUpdate() {
  WalkList(lists_[2], [](Component* c) {
    if (c->started_) c->LateUpdate();
  });
}

size_t Scene::objectCount() const {
  size_t n = 0;
  for (const auto& r : roots_) {
    r->Walk(true, [&](const GameObject&) {
      ++n;
      return true;
    });
  }
  return n;
}

size_t Scene::routineCount() const {
  size_t n = 0;
  for (const auto& s : routines_) n += s->dead ? 0 : 1;
  return n;
}

// Routines ------------------------------------------------------------------------------------

RoutineId Scene::StartRoutine(Component* owner, Routine routine) {
  // A refused routine has run none of its body, since it starts suspended; its frame is destroyed
  // along with the `routine` parameter.
  if (!owner->gameObject().activeInHierarchy()) {
    log::Warn("routine not started: '{}' is inactive", owner->gameObject().name());
    return 0;
  }
  auto slot = std::make_unique<RoutineSlot>();
  // Ownership of the coroutine passes to the slot; without Release the parameter's destructor
  // would destroy a frame still in use.
  slot->handle = routine.Release();
  slot->owner = owner;
  slot->id = nextRoutineId_++;
  RoutineSlot& s = *slot;
  routines_.push_back(std::move(slot));
  Resume(s);
  return s.id;
}

// Runs the routine to its next wait. An exception marks the slot dead and goes on to the caller. A
// routine that finished, or was stopped while running, is not armed again; its frame is destroyed
// by SweepRoutines.
void Scene::Resume(RoutineSlot& slot) {
  slot.running = true;
  try {
    slot.handle.resume();
  } catch (...) {
    slot.running = false;
    slot.dead = true;
    throw;
  }
  slot.running = false;
  if (slot.dead || slot.handle.done()) {
    slot.dead = true;
    return;
  }
  Arm(slot);
}

void Scene::Arm(RoutineSlot& slot) {
  const Time& t = Engine::time();
  WaitRequest& w = slot.handle.promise().wait;
  slot.kind = w.kind;
  // RunRoutines compares this with the current frame, so even a wait of 0 seconds lasts until the
  // next frame.
  slot.frame = t.frameCount;
  slot.phase = phase_;
  switch (w.kind) {
    case WaitKind::GameSeconds:
      slot.wake = t.time + w.seconds;
      break;
    case WaitKind::RealSeconds:
      slot.wake = t.realtimeSinceStartup + w.seconds;
      break;
    case WaitKind::Until:
      slot.until = std::move(slot.handle.promise().condition);
      break;
    case WaitKind::NextFrame:
    case WaitKind::EndOfFrame:
      break;
  }
  // Drops the raw `until` pointer, whose target now belongs to the slot.
  w = WaitRequest{};
}

// The slot stays in the vector because callers may be looping over it. A routine that stops itself
// cannot have its frame destroyed beneath it, so that is left to the sweep.
void Scene::StopRoutine(RoutineId id) {
  for (auto& s : routines_) {
    if (s->id == id && !s->dead) {
      s->dead = true;
      if (!s->running && s->handle) {
        s->handle.destroy();
        s->handle = {};
      }
    }
  }
}

void Scene::StopRoutinesOf(const Component* owner) {
  for (auto& s : routines_) {
    if (s->owner == owner && !s->dead) StopRoutine(s->id);
  }
}

void Scene::StopRoutinesOfObject(const GameObject& o) {
  for (auto& s : routines_) {
    // The dead test must come first: a dead slot may wait for the sweep after its owner has been
    // freed.
    if (!s->dead && &s->owner->gameObject() == &o) StopRoutine(s->id);
  }
}

// Erasing shifts the slots, so this runs after the loops over them, not inside. A slot still
// running is kept for a later sweep.
void Scene::SweepRoutines() {
  auto dead = [](const std::unique_ptr<RoutineSlot>& s) {
    if (!s->dead || s->running) return false;
    if (s->handle) s->handle.destroy();
    return true;
  };
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), dead), routines_.end());
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->dead; }), timers_.end());
}

void Scene::RunRoutines() {
  const Time& t = Engine::time();
  phase_ = kRoutines;
  // Routines started during this pass lie beyond `n` and are first looked at in the next frame.
  const size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineSlot& s = *routines_[i];
    if (s.dead || s.kind == WaitKind::EndOfFrame || s.frame >= t.frameCount) continue;
    bool ready = false;
    switch (s.kind) {
      case WaitKind::NextFrame:
        ready = true;
        break;
      case WaitKind::GameSeconds:
        ready = t.time + kTimeEpsilon >= s.wake;
        break;
      case WaitKind::RealSeconds:
        ready = t.realtimeSinceStartup + kTimeEpsilon >= s.wake;
        break;
      case WaitKind::Until:
        ready = s.until && *s.until && (*s.until)();
        break;
      case WaitKind::EndOfFrame:
        break;
    }
    // The WaitUntil condition is game code and may have stopped this very routine, so `dead` is
    // tested again.
    if (ready && !s.dead) Resume(s);
  }

  // Counted after the routines have run, so a timer they add can fire in this pass if already due;
  // one added by a timer waits for the next.
  const size_t m = timers_.size();
  for (size_t i = 0; i < m; ++i) {
    TimerSlot& timer = *timers_[i];
    // Once for every period that has passed: a timer faster than the frames does not fall behind.
    // The slot itself stays until the sweep, so `timer` outlives a call that cancels it.
    while (!timer.dead && t.time + kTimeEpsilon >= timer.next) {
      if (timer.rate > 0) {
        // Steps from the due time, not from now, so lateness does not build up. With next 1.0,
        // rate 0.25 and time 1.6, it fires for 1.0, 1.25 and 1.5, leaving next at 1.75.
        timer.next += timer.rate;
      } else {
        timer.dead = true;
      }
      auto fn = timer.fn;  // the call may cancel and free this timer's slot contents
      fn();
    }
  }
  phase_ = kIdle;
  SweepRoutines();
}

// A routine that awaits EndOfFrame during Update in frame 7 resumes here in frame 7. If it then
// awaits EndOfFrame again, it resumes in frame 8.
void Scene::RunEndOfFrame() {
  const Time& t = Engine::time();
  phase_ = kEndOfFrame;
  const size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineSlot& s = *routines_[i];
    if (s.dead || s.kind != WaitKind::EndOfFrame) continue;
    if (s.frame == t.frameCount && s.phase == kEndOfFrame) continue;
    Resume(s);
  }
  phase_ = kIdle;
  SweepRoutines();
}

void Scene::AddTimer(Component* owner, std::string name, float delay, float rate, std::function<void()> fn) {
  auto timer = std::make_unique<TimerSlot>();
  timer->owner = owner;
  timer->name = std::move(name);
  timer->next = Engine::time().time + delay;
  timer->rate = rate;
  timer->fn = std::move(fn);
  timers_.push_back(std::move(timer));
}

// Only marks the timers, since this may be called from inside a timer's function. With `all` set
// the name is ignored.
void Scene::CancelTimers(const Component* owner, std::string_view name, bool all) {
  for (auto& t : timers_) {
    if (t->owner == owner && (all || t->name == name)) t->dead = true;
  }
}

// A one-shot timer is marked dead before its function is called, so asked from inside that call it
// no longer counts.
bool Scene::HasTimer(const Component* owner, std::string_view name) const {
  for (const auto& t : timers_) {
    if (!t->dead && t->owner == owner && t->name == name) return true;
  }
  return false;
}

}  // namespace engine
