#include "engine/sdk/video_playback.h"

#include "engine/core/log.h"
#include "engine/sdk/ads_mode.h"
#include "engine/sdk/sdk_system.h"
#include "engine/sdk/video_overlay.h"

#include <algorithm>

namespace engine::sdk {
namespace {

constexpr double kSlack = 1e-6;  // as the SDK system's clock: 300 frames of 1/60 s make 5 s
int g_running = 0;
const VideoPlayback* g_current = nullptr;

}  // namespace

VideoPlayback::Plan PlanFor(double countdownSeconds, double unattendedClose) {
  VideoPlayback::Plan plan;
  plan.countdownSeconds = countdownSeconds;
  if (!Ads().interactive) plan.autoCloseSeconds = unattendedClose;
  return plan;
}

bool VideoPlayback::AnyRunning() { return g_running > 0; }
const VideoPlayback* VideoPlayback::Current() { return g_current; }
bool VideoPlayback::countdownDone() const { return Elapsed() + kSlack >= plan_.countdownSeconds; }

VideoPlayback::VideoPlayback(const Plan& plan, EndFn onEnd) : plan_(plan), onEnd_(std::move(onEnd)) {}

std::shared_ptr<VideoPlayback> VideoPlayback::Start(const Plan& plan, EndFn onEnd) {
  std::shared_ptr<VideoPlayback> p(new VideoPlayback(plan, std::move(onEnd)));
  ++g_running;
  g_current = p.get();
  p->openedAt_ = SdkSystem::Exists() ? SdkSystem::Get().now() : 0.0;
  std::weak_ptr<VideoPlayback> weak = p;
  VideoOverlay* overlay = VideoOverlay::Open(plan.countdownSeconds > 0, [weak] {
    // From inside the toolkit's click: the end is reported from the SDK system's work.
    SdkAfter(0, [weak] {
      if (auto self = weak.lock(); self && self->running_) self->End();
    });
  });
  p->overlay_ = overlay;
  p->hadOverlay_ = overlay != nullptr;
  if (!overlay && !p->plan_.autoCloseSeconds) {
    // Nobody could close it: it plays out instead.
    log::Warn("video ad: no scene to show it in; it plays out unseen");
    p->plan_.autoCloseSeconds = std::max(plan.countdownSeconds, kInterstitialSeconds);
  }
  p->Tick();
  return p;
}

// A video given up without Stop (its SDK system gone) still frees the screen for the next one.
VideoPlayback::~VideoPlayback() { Stop(); }

double VideoPlayback::Elapsed() const { return (SdkSystem::Exists() ? SdkSystem::Get().now() : openedAt_) - openedAt_; }

void VideoPlayback::Tick() {
  if (!running_) return;
  const double elapsed = Elapsed();
  if (hadOverlay_ && !overlay_) {
    End();
    return;
  }
  if (overlay_) {
    const double left = std::max(plan_.countdownSeconds - elapsed, 0.0);
    // The video's length: its countdown, or for an interstitial the time it stays up.
    const double length = plan_.countdownSeconds > 0 ? plan_.countdownSeconds : plan_.autoCloseSeconds.value_or(0.0);
    overlay_->ShowProgress(left, length > 0 ? static_cast<float>(elapsed / length) : 1.0f);
  }
  if (plan_.autoCloseSeconds && elapsed + kSlack >= *plan_.autoCloseSeconds) {
    End();
    return;
  }
  // Keeps itself alive through the queue while it runs.
  SdkAfter(0, [self = shared_from_this()] { self->Tick(); });
}

void VideoPlayback::End() {
  const bool done = countdownDone();
  Stop();
  if (auto onEnd = std::move(onEnd_)) onEnd(done);
}

void VideoPlayback::Stop() {
  if (!running_) return;
  running_ = false;
  --g_running;
  if (g_current == this) g_current = nullptr;
  if (overlay_) overlay_->Close();
}

}  // namespace engine::sdk
