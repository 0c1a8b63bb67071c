// VideoPlayback: one simulated video from the moment it opens to its close, on the SDKs' clock.
//
// It opens the overlay, keeps its countdown and progress bar up to date every frame, and ends
// either when the player presses the overlay's close button or, in unattended runs, when it
// closes itself after `autoCloseSeconds`. It then reports once whether the countdown had run out
// (`countdownDone`; always true for a video without a countdown). A report caused by the close
// button comes from the SDK system's work of that frame, never from inside the toolkit's press.
//
// Should the overlay vanish with its scene, the video counts as closed by the player.
// Main thread only; start it from SDK work (SdkAfter).
#pragma once

#include "engine/core/ref.h"

#include <functional>
#include <memory>
#include <optional>

namespace engine::sdk {

class VideoOverlay;

class VideoPlayback : public std::enable_shared_from_this<VideoPlayback> {
 public:
  using EndFn = std::function<void(bool countdownDone)>;

  struct Plan {
    double countdownSeconds = 0;             // 0: no countdown (an interstitial)
    std::optional<double> autoCloseSeconds;  // closes itself this long after it opened
  };

  static std::shared_ptr<VideoPlayback> Start(const Plan& plan, EndFn onEnd);
  ~VideoPlayback();
  VideoPlayback(const VideoPlayback&) = delete;
  VideoPlayback& operator=(const VideoPlayback&) = delete;
  // Ends at once: the overlay goes, nothing is reported.
  void Stop();
  bool running() const { return running_; }

  // Whether any video is up; one at a time.
  static bool AnyRunning();
  // The video up now, or null.
  static const VideoPlayback* Current();
  // Its countdown has run out: closing it now earns the reward.
  bool countdownDone() const;

 private:
  VideoPlayback(const Plan& plan, EndFn onEnd);
  void Tick();
  void End();
  double Elapsed() const;

  Plan plan_;
  EndFn onEnd_;
  double openedAt_ = 0;
  bool running_ = true;
  bool hadOverlay_ = false;
  Ref<VideoOverlay> overlay_;
};

// The plan for a video in the current ads setting: interactive runs wait for the player; otherwise
// `unattendedClose` seconds after opening the video closes itself.
VideoPlayback::Plan PlanFor(double countdownSeconds, double unattendedClose);

}  // namespace engine::sdk
