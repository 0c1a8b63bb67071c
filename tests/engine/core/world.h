// A small world for lifecycle tests: one Engine with an empty scene, probes that write every hook
// they receive into a shared journal, and reactions that a test attaches to a given hook of a
// given probe in a given frame.
//
// Journal lines read "<frame> <who> <event>", e.g. "3 Ball Update". The frame is the engine's
// frame count: 0 before the first frame, N during frame N and between frames N and N+1, so what
// After(N, ...) does is logged with N.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace core_test {

inline constexpr double kFrame = 1.0 / 60;
inline constexpr int kAnyFrame = -1;

class World;

class Probe : public engine::Component {
 public:
  Probe(World& world, std::string who) : world_(world), who_(std::move(who)) {}

  const std::string& who() const { return who_; }
  World& world() const { return world_; }
  void Note(const std::string& what);

  // Counts routine frames that were freed (see FrameGuard).
  int freedRoutineFrames = 0;

  void Awake() override { Hook("Awake"); }
  void OnEnable() override { Hook("OnEnable"); }
  void OnDisable() override { Hook("OnDisable"); }
  void Start() override { Hook("Start"); }
  void FixedUpdate() override { Hook("FixedUpdate"); }
  void Update() override { Hook("Update"); }
  void LateUpdate() override { Hook("LateUpdate"); }
  void OnDestroy() override { Hook("OnDestroy"); }

 private:
  void Hook(const char* hook);

  World& world_;
  std::string who_;
};

// Lives in a routine's frame: its destruction shows that the frame was freed.
struct FrameGuard {
  Probe* probe;
  ~FrameGuard() { ++probe->freedRoutineFrames; }
};

class World {
 public:
  using Action = std::function<void()>;

  World() { engine.SetScene(std::make_unique<engine::Scene>("t")); }
  ~World() { recording_ = false; }  // the engine's teardown at the end is not part of any story

  engine::Scene& scene() { return *engine.scene(); }

  // Records only these hooks (space separated); "all" records every hook. Notes are always kept.
  void RecordHooks(const std::string& hooks) {
    hooks_.clear();
    allHooks_ = hooks == "all";
    std::istringstream in(hooks);
    for (std::string h; in >> h;) hooks_.insert(h);
  }

  // A new live object with a probe named after it; under `parent` when given; inactive objects
  // get their probe after being deactivated, so they are created inactive.
  Probe& Spawn(const std::string& name, const std::string& parent = "", bool active = true) {
    engine::Transform* p = parent.empty() ? nullptr : &Obj(parent).transform();
    engine::GameObject* o = scene().CreateObject(name, p);
    objects[name] = o;
    if (!active) o->SetActive(false);
    return AddProbe(name, name);
  }
  // Another probe on an existing object, known as `who`.
  Probe& AddProbe(const std::string& object, const std::string& who) {
    Probe* probe = Obj(object).AddComponent<Probe>(*this, who);
    probes[who] = probe;
    return *probe;
  }
  // Remembers an object built by the test itself.
  void Track(engine::GameObject& o) { objects[o.name()] = &o; }

  engine::GameObject& Obj(const std::string& name) {
    engine::GameObject* o = objects[name].get();
    if (!o) throw std::runtime_error("object '" + name + "' is gone");
    return *o;
  }
  Probe& P(const std::string& who) {
    Probe* p = probes[who].get();
    if (!p) throw std::runtime_error("probe '" + who + "' is gone");
    return *p;
  }
  bool Alive(const std::string& name) { return static_cast<bool>(objects[name]); }

  void Note(const std::string& who, const std::string& what) {
    if (recording_) journal.push_back(std::to_string(engine::Engine::time().frameCount) + " " + who + " " + what);
  }

  // Runs `act` once, right after `who` receives `hook` in `frame` (kAnyFrame: the first time).
  void On(int frame, const std::string& who, const std::string& hook, Action act) {
    reactions_.push_back({frame, who, hook, std::move(act)});
  }
  // Runs `act` between frames `frame` and `frame` + 1.
  void After(int frame, Action act) { after_[frame].push_back(std::move(act)); }

  void Run(int frames, double dt = kFrame) {
    for (int f = 1; f <= frames; ++f) {
      engine.RunFrame(dt);
      const int now = engine::Engine::time().frameCount;
      const std::vector<Action> acts = after_[now];  // an action may schedule more
      for (const Action& act : acts) act();
    }
  }

  void Hook(Probe& probe, const std::string& hook) {
    const std::string who = probe.who();
    if (allHooks_ || hooks_.count(hook)) Note(who, hook);
    const int frame = engine::Engine::time().frameCount;
    for (size_t i = 0; i < reactions_.size(); ++i) {
      Reaction& r = reactions_[i];
      if (r.done || r.who != who || r.hook != hook || (r.frame != kAnyFrame && r.frame != frame)) continue;
      r.done = true;
      Action act = r.act;  // the action may add reactions
      act();
    }
  }

  std::vector<std::string> journal;
  std::map<std::string, engine::Ref<engine::GameObject>> objects;
  std::map<std::string, engine::Ref<Probe>> probes;

 private:
  struct Reaction {
    int frame;
    std::string who, hook;
    Action act;
    bool done = false;
  };

  bool recording_ = true;
  bool allHooks_ = true;
  std::set<std::string> hooks_;
  std::vector<Reaction> reactions_;
  std::map<int, std::vector<Action>> after_;

 public:
  // Last, so that it goes first: its scene's teardown still finds everything above.
  engine::Engine engine;
};

inline void Probe::Note(const std::string& what) { world_.Note(who_, what); }
inline void Probe::Hook(const char* hook) { world_.Hook(*this, hook); }

}  // namespace core_test
