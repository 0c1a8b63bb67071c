/*
 * Simulates an ad network on one shared State: a placement goes from loading to ready, Show uses
 * that readiness up and plays a video, and Finish reports the result and starts the next load.
 * Load and Show put their reports through Queue, so listeners are not entered from inside those
 * calls. The epoch stamped on queued work lets ClearPlacements reset the state without older work
 * touching the new one.
 */
#include "engine/sdk/placement_sdk.h"

#include "engine/core/log.h"
#include "engine/sdk/ads_mode.h"
#include "engine/sdk/fresh_sdks.h"
#include "engine/sdk/sdk_system.h"
#include "engine/sdk/video_playback.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <vector>

namespace engine::sdk {
namespace {

struct State {
  std::vector<PlacementListener*> listeners;
  std::string gameId;
  bool initialized = false;
  bool testMode = false;
  std::set<std::string, std::less<>> ready;
  std::set<std::string, std::less<>> loading;
  std::shared_ptr<VideoPlayback> playback;
  bool opening = false;
  uint64_t epoch = 0;  // bumped by FreshSdks: work queued before it does nothing
};

State& S() {
  static State state;
  return state;
}

template <class F>
void Queue(double delay, F fn) {
  // The epoch is copied now and compared when the work runs: work queued at epoch 2 does nothing
  // once ClearPlacements has moved it to 3.
  SdkAfter(delay, [epoch = S().epoch, fn = std::move(fn)]() mutable {
    if (epoch == S().epoch) fn();
  });
}

// Calls `fn` on every listener, on a copy of the list; a listener removed meanwhile is skipped.
template <class F>
void Tell(F fn) {
  // A callback may add or remove listeners, which would invalidate a loop over the live list.
  // Looking each pointer up in the live list keeps one that was removed, and perhaps destroyed,
  // from being used.
  const auto listeners = S().listeners;
  for (PlacementListener* l : listeners) {
    if (std::find(S().listeners.begin(), S().listeners.end(), l) != S().listeners.end()) fn(*l);
  }
}

bool IsRewarded(const std::string& placementId) {
  std::string lower = placementId;
  // tolower is undefined for negative values, which a plain char may hold, hence the unsigned char
  // parameter.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("rewarded") != std::string::npos;
}

void Fill(const std::string& placementId) {
  // None is tested before the insert, so it leaves no name stuck in loading. A failed insert means
  // a load is under way: two quick Loads give one report.
  if (Ads().mode == AdsMode::None || !S().loading.insert(placementId).second) return;
  Queue(kAdLoadSeconds, [placementId] {
    // Erased before the listeners hear the result, so a Load made from their callback can start a
    // new one.
    S().loading.erase(placementId);
    if (Ads().mode != AdsMode::Skip) {
      PlacementSdk::RaiseDidError("No fill for placement '" + placementId + "'");
      return;
    }
    S().ready.insert(placementId);
    PlacementSdk::RaiseReady(placementId);
  });
}

void Finish(const std::string& placementId, bool countdownDone) {
  S().playback.reset();
  // Without interactive, mode Skip gives Skipped even after a full countdown; with it,
  // countdownDone alone decides.
  const bool skip = !Ads().interactive && Ads().mode == AdsMode::Skip;
  PlacementSdk::RaiseDidFinish(placementId, !skip && countdownDone ? ShowResult::Finished : ShowResult::Skipped);
  Fill(placementId);
}

}  // namespace

void PlacementSdk::AddListener(PlacementListener* listener) {
  auto& ls = S().listeners;
  if (listener && std::find(ls.begin(), ls.end(), listener) == ls.end()) ls.push_back(listener);
}

void PlacementSdk::RemoveListener(PlacementListener* listener) { std::erase(S().listeners, listener); }

void PlacementSdk::Initialize(const std::string& gameId, bool testMode) {
  S().gameId = gameId;
  S().testMode = testMode;
  S().initialized = true;
  log::Debug("placement ads: initialised{}", testMode ? " in test mode" : "");  // the game id is not logged
}

bool PlacementSdk::isInitialized() { return S().initialized; }
const std::string& PlacementSdk::gameId() { return S().gameId; }
bool PlacementSdk::testMode() { return S().testMode; }

void PlacementSdk::Load(const std::string& placementId) {
  if (!S().initialized) {
    Queue(0, [] { RaiseDidError("placement ads not initialised"); });
    return;
  }
  if (!S().ready.contains(placementId)) Fill(placementId);
}

bool PlacementSdk::IsReady(const std::string& placementId) { return S().ready.contains(placementId); }

// opening covers the gap between Show and the queued work that creates the playback.
bool PlacementSdk::showing() { return S().opening || (S().playback && S().playback->running()); }

void PlacementSdk::Show(const std::string& placementId) {
  // A ready placement is refused too while another video is opening or running; it stays ready,
  // since the erase comes only after this branch.
  if (!IsReady(placementId) || showing() || VideoPlayback::AnyRunning()) {
    Queue(0, [placementId] {
      RaiseDidError("placement '" + placementId + "' is not ready");
      RaiseDidFinish(placementId, ShowResult::Failed);
    });
    return;
  }
  S().ready.erase(placementId);
  S().opening = true;
  Queue(0, [placementId] {
    S().opening = false;
    const bool rewarded = IsRewarded(placementId);
    const bool cut = Ads().mode == AdsMode::Skip || Ads().mode == AdsMode::CloseEarly;
    const double unattended = !rewarded ? kInterstitialSeconds : cut ? kCloseEarlySeconds : kRewardCountdownSeconds;
    S().playback = VideoPlayback::Start(PlanFor(rewarded ? kRewardCountdownSeconds : 0.0, unattended),
                                        [placementId](bool countdownDone) { Finish(placementId, countdownDone); });
    RaiseDidStart(placementId);
  });
}

void PlacementSdk::RaiseReady(const std::string& placementId) {
  Tell([&](PlacementListener& l) { l.OnReady(placementId); });
}
void PlacementSdk::RaiseDidError(const std::string& message) {
  Tell([&](PlacementListener& l) { l.OnDidError(message); });
}
void PlacementSdk::RaiseDidStart(const std::string& placementId) {
  Tell([&](PlacementListener& l) { l.OnDidStart(placementId); });
}
void PlacementSdk::RaiseDidFinish(const std::string& placementId, ShowResult result) {
  Tell([&](PlacementListener& l) { l.OnDidFinish(placementId, result); });
}

void FreshSdks::ClearPlacements() {
  if (S().playback) S().playback->Stop();
  // Read before the assignment below sets epoch back to 0, where work queued earlier could match
  // again.
  const uint64_t epoch = S().epoch + 1;
  S() = State{};
  S().epoch = epoch;
}

}  // namespace engine::sdk
