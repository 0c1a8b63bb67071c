#include "engine/core/engine.h"

#include "engine/core/game_object.h"

#include <algorithm>
#include <stdexcept>

namespace engine {
namespace {
Engine* g_engine = nullptr;

// The profile's row for a system's work; the system is asked only while there is a profile.
ProfileRow RowOf(const FrameProfile* profile, const EngineSystem& system) {
  return profile ? system.profileRow() : ProfileRow::CpuLogic;
}

}  // namespace

Engine::Engine() {
  if (g_engine) throw std::logic_error("only one Engine may exist at a time");
  g_engine = this;
}

Engine::~Engine() {
  // Goes while g_engine is still set, because teardown hooks may call Engine::Get().
  scene_.reset();
  g_engine = nullptr;
}

Engine& Engine::Get() {
  if (!g_engine) throw std::logic_error("no Engine is running");
  return *g_engine;
}

bool Engine::Exists() { return g_engine != nullptr; }

void Engine::SetScene(std::unique_ptr<Scene> scene) {
  if (scene_ && scene) {
    // Objects that outlive their scene move on first.
    std::vector<GameObject*> persistent;
    for (const auto& root : scene_->roots()) {
      if (root->dontDestroyOnLoad() && !root->isDestroying()) persistent.push_back(root.get());
    }
    // A separate pass, since MoveRootTo erases from the roots walked above.
    for (GameObject* o : persistent) scene_->MoveRootTo(*o, *scene);
  }
  scene_.reset();  // the old scene's objects are gone before the new one's are created
  scene_ = std::move(scene);
  for (auto* s : systems_) s->SceneChanged(scene_.get());
}

void Engine::AtEndOfFrame(std::function<void()> fn) {
  if (inFrame_) {
    endOfFrameCalls_.push_back(std::move(fn));
  } else {
    fn();
  }
}

void Engine::RunEndOfFrameCalls() {
  std::vector<std::function<void()>> calls;
  calls.swap(endOfFrameCalls_);
  for (auto& fn : calls) fn();
}

void Engine::AddSystem(EngineSystem* system) {
  systems_.push_back(system);
  if (scene_) system->SceneChanged(scene_.get());
}

void Engine::RemoveSystem(EngineSystem* system) {
  systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

void Engine::NotifyObjectRemoved(GameObject& o) {
  for (auto* s : systems_) s->ObjectRemoved(o);
}

void Engine::RunFixedSteps() {
  Time& t = time_;
  const double frameTime = t.time;
  const float frameDelta = t.deltaTime;
  // The time scale caps the steps: a frame never advances game time by more than maximumDeltaTime.
  while (t.fixedTime + t.fixedDeltaTime <= frameTime + 1e-9) {
    t.fixedTime += t.fixedDeltaTime;
    t.time = t.fixedTime;
    t.deltaTime = t.fixedDeltaTime;
    t.inFixedStep = true;
    if (scene_) {
      ProfileScope logic(profile_, ProfileRow::CpuLogic);
      scene_->RunFixedUpdate();
    }
    for (auto* s : systems_) {
      ProfileScope timed(profile_, RowOf(profile_, *s));
      s->FixedStep(t.fixedDeltaTime);
    }
    t.inFixedStep = false;
  }
  t.time = frameTime;
  t.deltaTime = frameDelta;
}

void Engine::RunFrame(double realSeconds) {
  Time& t = time_;
  inFrame_ = true;
  t.unscaledDeltaTime = static_cast<float>(realSeconds);
  t.unscaledTime += realSeconds;
  t.realtimeSinceStartup += realSeconds;
  const double maxDelta = t.maximumDeltaTime;
  const double scaled = std::min(std::min(realSeconds, maxDelta) * t.timeScale, maxDelta);
  t.deltaTime = static_cast<float>(scaled);
  t.time += scaled;
  ++t.frameCount;

  // Everything of the frame that no system or step claims counts as logic.
  ProfileScope logic(profile_, ProfileRow::CpuLogic);
  for (auto* s : systems_) {
    ProfileScope timed(profile_, RowOf(profile_, *s));
    s->BeginFrame();
  }
  if (scene_) {
    scene_->RunStarts();
    RunFixedSteps();
    scene_->RunStarts();
    scene_->RunUpdate();
    scene_->RunRoutines();
    scene_->RunLateUpdate();
  }
  for (auto* s : systems_) {
    ProfileScope timed(profile_, RowOf(profile_, *s));
    s->Render();
  }
  if (scene_) {
    scene_->RunEndOfFrame();
    scene_->FlushDestroyed();
  }
  inFrame_ = false;
  RunEndOfFrameCalls();
}

}  // namespace engine
