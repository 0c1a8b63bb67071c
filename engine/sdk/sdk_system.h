// SdkSystem: the simulated SDKs' part of every frame.
//
// The SDKs' real-time work (loads that take a moment, video countdowns, events raised later) is
// queued here and run at the start of a frame, on the main thread, so that no SDK event is ever
// raised from inside a call into an SDK: what a real SDK raises from Show comes on the next frame.
// The clock is the engine's real time (Time::unscaledDeltaTime), which headless runs drive with
// their virtual clock, so a run is the same every time. The app adds it after the UiSystem.
//
// Without an SdkSystem the SDKs queue nothing: loads never complete and nothing is shown.
// One exists at a time; main thread only.
#pragma once

#include "engine/core/engine.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace engine::sdk {

class SdkSystem : public EngineSystem {
 public:
  SdkSystem();
  ~SdkSystem() override;
  static SdkSystem& Get();
  static bool Exists();

  // Runs `fn` at the start of the first frame at least `delaySeconds` of real time from now;
  // 0: the next frame. Work queued while the frame's work runs waits for a later frame.
  void After(double delaySeconds, std::function<void()> fn);

  // Real time on the SDKs' clock (s), from the system's creation.
  double now() const { return now_; }
  size_t pending() const { return queue_.size(); }

  void BeginFrame() override;

 private:
  struct Work {
    double due;
    uint64_t order;
    std::function<void()> fn;
  };

  std::vector<Work> queue_;
  double now_ = 0;
  uint64_t nextOrder_ = 0;
};

// Queues `fn` on the SdkSystem when there is one; drops it otherwise.
void SdkAfter(double delaySeconds, std::function<void()> fn);

}  // namespace engine::sdk
