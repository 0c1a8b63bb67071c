// VideoOverlay: the full-screen picture of a simulated video ad, in the game's own window.
//
// Built in code in the active scene under its own canvas, made the last of the scene's top-level
// objects so that it draws above every other canvas. A veil over the whole screen takes every
// press (the play field sees the pointer claimed), a dark screen shows the "video" (a violet
// area with a slowly sweeping shine and a progress bar), an "Ad" badge sits at the top left, a
// countdown "Reward in 5" under the video for rewarded ads, and a close button (×) at the top
// right. The overlay only shows: the video's timeline and its events belong to the SDK that opened
// it, which the close button tells through `onClose`. Closing removes the overlay at the end of
// the frame.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/widget.h"

#include <functional>

namespace engine::sdk {

class VideoOverlay : public Component {
 public:
  // Opens an overlay in the active scene; null when there is none. `rewarded`: with the countdown.
  static VideoOverlay* Open(bool rewarded, std::function<void()> onClose);

  // Shows the time left (s) and how far the video has played (0..1).
  void ShowProgress(double secondsLeft, float played);
  // Removes the overlay without telling anyone.
  void Close();
  bool rewarded() const { return rewarded_; }

  // The close button's handler.
  void ButtonClose();
  void Update() override;  // the shine's sweep, on real time

 private:
  void Build();
  void PlaceShine();

  bool rewarded_ = false;
  bool closed_ = false;
  std::function<void()> onClose_;
  float shineTime_ = 1.0f;  // s into the glint's sweep; it starts part way across
  Ref<GameObject> shine_;
  Ref<Label> countdown_;
  Ref<Slider> progress_;
};

// The countdown's text for `secondsLeft` (rounded up to whole seconds): "Reward in 5" ... "Reward
// in 1", then "Reward earned".
std::string CountdownText(double secondsLeft);

}  // namespace engine::sdk
