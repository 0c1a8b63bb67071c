// Engine: the one running instance of the platform. It owns the clock, the random source, the
// active scene and the systems (physics, input, rendering, audio) that plug into the frame.
//
// Only one Engine exists at a time; Engine::Get() reaches it from anywhere on the main thread.
// Tests make their own.
#pragma once

#include "engine/core/frame_profile.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A platform service that takes part in every frame.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void BeginFrame() {}                // before anything else: read input
  virtual void FixedStep(float) {}            // after the components' FixedUpdate: step and dispatch
  virtual void Render() {}                    // after LateUpdate
  virtual void SceneChanged(Scene*) {}        // a new scene became active (null: none)
  virtual void ObjectRemoved(GameObject&) {}  // before an object of the active scene is freed
  // The row of the frame profile its BeginFrame, FixedStep and Render count in.
  virtual ProfileRow profileRow() const { return ProfileRow::CpuLogic; }
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Get();
  static bool Exists();
  static Time& time() { return Get().time_; }
  static Random& random() { return Get().random_; }

  // Makes `scene` the active scene at once; the previous one is torn down first.
  void SetScene(std::unique_ptr<Scene> scene);
  // Runs `fn` once the current frame has ended (at once outside a frame). Scene switches go
  // through here so that no frame ever runs half in one scene and half in the next.
  void AtEndOfFrame(std::function<void()> fn);
  Scene* scene() const { return scene_.get(); }

  void AddSystem(EngineSystem* system);
  void RemoveSystem(EngineSystem* system);
  const std::vector<EngineSystem*>& systems() const { return systems_; }

  // Runs one frame that took `realSeconds` of real time.
  void RunFrame(double realSeconds);
  bool inFrame() const { return inFrame_; }

  // The profile that times the frame's phases, while one is set (null: none, and no time is taken).
  // The owner ends each profiled frame (FrameProfile::EndFrame) once the frame is presented.
  void SetProfile(FrameProfile* profile) { profile_ = profile; }
  FrameProfile* profile() const { return profile_; }

  // Called by scenes for objects they free.
  void NotifyObjectRemoved(GameObject& o);

 private:
  void RunFixedSteps();
  void RunEndOfFrameCalls();

  Time time_;
  Random random_;
  std::unique_ptr<Scene> scene_;
  std::vector<std::function<void()>> endOfFrameCalls_;
  std::vector<EngineSystem*> systems_;
  FrameProfile* profile_ = nullptr;
  bool inFrame_ = false;
};

}  // namespace engine
