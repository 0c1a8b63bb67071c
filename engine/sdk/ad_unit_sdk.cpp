/*
 * Plays the part of an ad network through delayed closures: a load or show call sets a few flags
 * and queues its outcome, and the closure raises the events later. A load has to succeed before
 * Show does anything, and Show uses that ad up. VideoPlayback runs the video and calls back at its
 * end, which leads to the closing and reward events. A reset changes the epoch, which silences
 * closures still queued.
 */
#include "engine/sdk/ad_unit_sdk.h"

#include "engine/core/log.h"
#include "engine/sdk/ads_mode.h"
#include "engine/sdk/fresh_sdks.h"
#include "engine/sdk/sdk_system.h"
#include "engine/sdk/video_playback.h"

namespace engine::sdk {
namespace {

constexpr const char* kNotStarted = "Mobile ads SDK not initialised";
const Reward kReward{"coins", 10};

std::string& AppId() {
  static std::string id;
  return id;
}

// Bumped by FreshSdks: work queued before a reset finds it changed and does nothing.
uint64_t g_epoch = 0;

template <class F>
void Queue(double delay, F fn) {
  // The capture takes g_epoch as it is now, while the body reads it again when it runs: queued at
  // 3 and run after a reset to 4, fn is skipped.
  SdkAfter(delay, [epoch = g_epoch, fn = std::move(fn)]() mutable {
    if (epoch == g_epoch) fn();
  });
}

// How long an unattended rewarded video stays up before it closes itself.
double UnattendedRewardedClose() {
  return Ads().mode == AdsMode::CloseEarly ? kCloseEarlySeconds : kRewardCountdownSeconds;
}

// Loads as the mode says: `done(true)` after the load delay, `done(false)` (no fill) in
// fail-load, never in none.
template <class F>
void SimulateLoad(F done) {
  switch (Ads().mode) {
    case AdsMode::None:
      // With no answer the caller's loading_ stays true, so its further LoadAd calls return early
      // as well.
      return;
    case AdsMode::FailLoad:
      Queue(kAdLoadSeconds, [done]() mutable { done(false); });
      return;
    default:
      Queue(kAdLoadSeconds, [done]() mutable { done(true); });
  }
}

// The end of an ad's load: loaded and told so, or told there was no fill.
void FinishLoad(bool filled, bool& loading, bool& loaded, const SdkEvent<const std::string&>& failed,
                const SdkEvent<>& done) {
  // The flags are settled before the events go out, so a listener may call LoadAd or Show from its
  // handler. No fill leaves `loaded` alone: an ad loaded earlier can still be shown.
  loading = false;
  if (!filled) {
    failed.Raise(kNoFillMessage);
    return;
  }
  loaded = true;
  done.Raise();
}

}  // namespace

void MobileAds::Initialize(const std::string& appId) {
  AppId() = appId;
  log::Debug("mobile ads: initialised");  // the application id is a key: never logged
}

// An empty id counts as not initialised, which is how ClearAdUnits undoes Initialize.
bool MobileAds::initialized() { return !AppId().empty(); }
const std::string& MobileAds::appId() { return AppId(); }

// ---- the shared rewarded video

RewardBasedVideoAd& RewardBasedVideoAd::Instance() {
  static RewardBasedVideoAd instance;
  return instance;
}

// opening_ covers the gap between Show and the queued start, while playback_ is still null.
bool RewardBasedVideoAd::showing() const { return opening_ || (playback_ && playback_->running()); }

void RewardBasedVideoAd::LoadAd(const AdRequest&, const std::string& adUnitId) {
  if (!MobileAds::initialized()) {
    // loading_ is not set here, so a load after Initialize goes ahead as usual.
    Queue(0, [this] { OnAdFailedToLoad.Raise(kNotStarted); });
    return;
  }
  adUnitId_ = adUnitId;
  if (loading_) return;  // the load under way answers this request too
  loading_ = true;
  SimulateLoad([this](bool filled) { FinishLoad(filled, loading_, loaded_, OnAdFailedToLoad, OnAdLoaded); });
}

void RewardBasedVideoAd::Show() {
  if (!loaded_ || showing() || VideoPlayback::AnyRunning()) {
    log::Debug("rewarded video: nothing to show");
    return;
  }
  loaded_ = false;
  opening_ = true;
  Queue(0, [this] {
    opening_ = false;
    playback_ = VideoPlayback::Start(PlanFor(kRewardCountdownSeconds, UnattendedRewardedClose()),
                                     [this](bool countdownDone) { Finish(countdownDone); });
    OnAdOpening.Raise();
    OnAdStarted.Raise();
  });
}

void RewardBasedVideoAd::Finish(bool countdownDone) {
  // Dropped before the events, so showing() is already false when a listener runs.
  playback_.reset();
  if (!Ads().interactive && Ads().mode == AdsMode::CloseThenReward) {
    OnAdClosed.Raise();
    // Queued work carries the epoch, so a reset within these 0.3 s drops the reward.
    Queue(kLateRewardSeconds, [this] { OnAdRewarded.Raise(kReward); });
    return;
  }
  if (countdownDone) OnAdRewarded.Raise(kReward);
  OnAdClosed.Raise();
}

void RewardBasedVideoAd::Reset() {
  // Listeners go before the playback is stopped, so nothing raised from here on reaches them. The
  // two events with an argument have other types and cannot join this list.
  for (auto* e : {&OnAdLoaded, &OnAdOpening, &OnAdStarted, &OnAdClosed, &OnAdLeavingApplication}) e->Clear();
  OnAdFailedToLoad.Clear();
  OnAdRewarded.Clear();
  if (playback_) playback_->Stop();
  playback_.reset();
  adUnitId_.clear();
  loading_ = loaded_ = opening_ = false;
}

// ---- interstitials

InterstitialAd::InterstitialAd(std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}

InterstitialAd::~InterstitialAd() { Destroy(); }

template <class F>
void InterstitialAd::Later(double delay, F fn) {
  // Destroy drops alive_, the one strong reference, so the weak copy expires and fn, which holds
  // `this`, is not called on a dead ad.
  Queue(delay, [alive = std::weak_ptr<char>(alive_), fn = std::move(fn)]() mutable {
    if (!alive.expired()) fn();
  });
}

bool InterstitialAd::showing() const { return playback_ && playback_->running(); }

void InterstitialAd::LoadAd(const AdRequest&) {
  if (destroyed_) return;
  if (!MobileAds::initialized()) {
    Later(0, [this] { OnAdFailedToLoad.Raise(kNotStarted); });
    return;
  }
  if (loading_) return;
  loading_ = true;
  // SimulateLoad queues by itself instead of through Later, so the alive check is repeated here.
  SimulateLoad([this, alive = std::weak_ptr<char>(alive_)](bool filled) {
    if (!alive.expired()) FinishLoad(filled, loading_, loaded_, OnAdFailedToLoad, OnAdLoaded);
  });
}

void InterstitialAd::Show() {
  if (destroyed_ || !loaded_ || VideoPlayback::AnyRunning()) {
    log::Debug("interstitial: nothing to show");
    return;
  }
  loaded_ = false;
  Later(0, [this] {
    playback_ = VideoPlayback::Start(PlanFor(0, kInterstitialSeconds), [this](bool) {
      playback_.reset();
      OnAdClosed.Raise();
    });
    OnAdOpening.Raise();
  });
}

// Harmless to repeat, as happens when the destructor follows an explicit Destroy.
void InterstitialAd::Destroy() {
  destroyed_ = true;
  loaded_ = loading_ = false;
  alive_.reset();
  if (playback_) playback_->Stop();
  playback_.reset();
}

void FreshSdks::ClearAdUnits() {
  // Interstitials belong to their creators and are not reset here; the new epoch silences their
  // queued work.
  ++g_epoch;
  AppId().clear();
  RewardBasedVideoAd::Instance().Reset();
}

}  // namespace engine::sdk
