/*
 * Runs a shared rewarded video and an owned interstitial, and turns the video's events into an
 * answer for the caller. Awake must have filled the ids before Initialise subscribes the handlers
 * and starts the first loads. PlayAd stores the callback and clears resultSent_; the started,
 * rewarded and closed handlers then keep canGetGold and closeAds up to date, and the event that
 * settles the outcome calls Deliver. When a close comes without a reward, the AwaitReward routine
 * decides instead. The interstitial's handlers just log.
 */
#include "game/services/AdUnitAdsManager.h"

#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "game/core/DelayActoin.h"
#include "game/services/BuildSettings.h"

namespace pinflick {

namespace sdk = engine::sdk;

void AdUnitAdsManager::Awake() {
  const BuildSettings& s = BuildSettings::Current();
  adsAppID = s.adsAppID;
  adsBannerID = s.adsBannerID;
  adsInterstitialID = s.adsInterstitialID;
  adsRewardVideoID = s.adsRewardVideoID;
}

// The video object is not owned here and its handlers capture `this`, so they have to be
// unsubscribed before the component goes. The token indexes must match those that
// InitRewardedVideo fills.
void AdUnitAdsManager::OnDestroy() {
  if (!rewardBasedVideo) return;
  sdk::RewardBasedVideoAd& v = *rewardBasedVideo;
  v.OnAdLoaded.Remove(tokens_[0]);
  v.OnAdFailedToLoad.Remove(tokens_[1]);
  v.OnAdOpening.Remove(tokens_[2]);
  v.OnAdStarted.Remove(tokens_[3]);
  v.OnAdRewarded.Remove(tokens_[4]);
  v.OnAdClosed.Remove(tokens_[5]);
  v.OnAdLeavingApplication.Remove(tokens_[6]);
}

void AdUnitAdsManager::Initialise() {
  sdk::MobileAds::Initialize(adsAppID);
  InitRewardedVideo();
  InitialiseInterstitial();
}

void AdUnitAdsManager::InitRewardedVideo() {
  rewardBasedVideo = &sdk::RewardBasedVideoAd::Instance();
  sdk::RewardBasedVideoAd& v = *rewardBasedVideo;
  // Removed first, then added: initialising again leaves each handler subscribed once.
  OnDestroy();
  tokens_[0] = v.OnAdLoaded.Add([this] { HandleRewardBasedVideoLoaded(); });
  tokens_[1] = v.OnAdFailedToLoad.Add([this](const std::string& m) { HandleRewardBasedVideoFailedToLoad(m); });
  tokens_[2] = v.OnAdOpening.Add([this] { HandleRewardBasedVideoOpened(); });
  tokens_[3] = v.OnAdStarted.Add([this] { HandleRewardBasedVideoStarted(); });
  tokens_[4] = v.OnAdRewarded.Add([this](const sdk::Reward& r) { HandleRewardBasedVideoRewarded(r); });
  tokens_[5] = v.OnAdClosed.Add([this] { HandleRewardBasedVideoClosed(); });
  tokens_[6] = v.OnAdLeavingApplication.Add([this] { HandleRewardBasedVideoLeftApplication(); });
  RequestRewardedVideo();
}

void AdUnitAdsManager::InitialiseInterstitial() {
  // Assigning a new ad destroys the previous one, so no tokens are kept for unsubscribing. The id
  // is fixed here, whereas the rewarded video gets its id with each load.
  interstitial = std::make_unique<sdk::InterstitialAd>(adsInterstitialID);
  interstitial->OnAdLoaded.Add([this] { HandleOnAdLoaded(); });
  interstitial->OnAdFailedToLoad.Add([this](const std::string& m) { HandleOnAdFailedToLoad(m); });
  interstitial->OnAdOpening.Add([this] { HandleOnAdOpened(); });
  interstitial->OnAdClosed.Add([this] { HandleOnAdClosed(); });
  interstitial->OnAdLeavingApplication.Add([this] { HandleOnAdLeavingApplication(); });
  RequestInterstitial();
}

void AdUnitAdsManager::RequestRewardedVideo() {
  if (rewardBasedVideo) rewardBasedVideo->LoadAd(sdk::AdRequest::Builder().Build(), adsRewardVideoID);
}

void AdUnitAdsManager::RequestInterstitial() {
  if (interstitial) interstitial->LoadAd(sdk::AdRequest::Builder().Build());
}

bool AdUnitAdsManager::CanShowInterstitial() { return interstitial && interstitial->IsLoaded(); }

void AdUnitAdsManager::ShowInterstitial() {
  if (interstitial) interstitial->Show();
}

bool AdUnitAdsManager::CanPlayAd() { return rewardBasedVideo && rewardBasedVideo->IsLoaded(); }

void AdUnitAdsManager::PlayAd(ResultCallback callback) {
  // A wait for the last video's late reward ends here with that video's "fail", to its own
  // caller: the new video never gets the last one's answer, and its own reward is not dropped.
  if (grace_) Deliver("fail");
  CallBack_FinishAd = std::move(callback);
  // A new request waits for its own one result.
  resultSent_ = false;
  if (rewardBasedVideo) rewardBasedVideo->Show();
}

void AdUnitAdsManager::HandleRewardBasedVideoLoaded() {
  engine::log::Debug("HandleRewardBasedVideoLoaded event received");
}

void AdUnitAdsManager::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
  engine::log::Debug("HandleRewardBasedVideoFailedToLoad event received with message: {}", message);
}

void AdUnitAdsManager::HandleRewardBasedVideoOpened() {
  engine::log::Debug("HandleRewardBasedVideoOpened event received");
}

void AdUnitAdsManager::HandleRewardBasedVideoStarted() {
  engine::log::Debug("HandleRewardBasedVideoStarted event received");
  // Clears what the previous video left behind: a closeAds still true would make this video's
  // reward answer before its own close.
  canGetGold = false;
  closeAds = false;
}

void AdUnitAdsManager::HandleRewardBasedVideoRewarded(const sdk::Reward& reward) {
  engine::log::Debug("HandleRewardBasedVideoRewarded event received for {} {}", reward.amount, reward.type);
  // A positive reward that comes before the close sets canGetGold and leaves the answer to the
  // close. An amount of 0 or less answers "fail" at once, and the close that follows starts no
  // wait because resultSent_ is set.
  if (reward.amount > 0) {
    canGetGold = true;
    // A close already came and is waiting for this reward.
    if (closeAds) Deliver("success");
  } else {
    canGetGold = false;
    Deliver("fail");
  }
}

void AdUnitAdsManager::HandleRewardBasedVideoClosed() {
  engine::log::Debug("HandleRewardBasedVideoClosed event received ");
  closeAds = true;
  if (canGetGold) {
    Deliver("success");
  } else if (!resultSent_ && !grace_) {
    // The reward may still be on its way: networks send it after the close too. A close repeated
    // while that wait runs changes nothing; a close with no started event before it (the flags
    // still those of an earlier, unrewarded video) waits and answers as well.
    grace_ = StartRoutine(AwaitReward());
  }
  // Asks for the next video at once, even while the wait for this one's reward is still running.
  RequestRewardedVideo();
}

engine::Routine AdUnitAdsManager::AwaitReward() {
  co_await engine::WaitForSecondsRealtime(kRewardGraceSeconds);
  // Cleared before Deliver, which would otherwise stop the very routine that is calling it.
  grace_ = 0;
  Deliver(canGetGold ? "success" : "fail");
}

void AdUnitAdsManager::HandleRewardBasedVideoLeftApplication() {
  engine::log::Debug("HandleRewardBasedVideoLeftApplication event received");
}

void AdUnitAdsManager::HandleOnAdLoaded() { engine::log::Debug("HandleAdLoaded event received"); }

void AdUnitAdsManager::HandleOnAdFailedToLoad(const std::string& message) {
  engine::log::Debug("HandleFailedToReceiveAd event received with message: {}", message);
}

void AdUnitAdsManager::HandleOnAdOpened() { engine::log::Debug("HandleAdOpened event received"); }
void AdUnitAdsManager::HandleOnAdClosed() { engine::log::Debug("HandleAdClosed event received"); }
void AdUnitAdsManager::HandleOnAdLeavingApplication() {
  engine::log::Debug("HandleAdLeavingApplication event received");
}

void AdUnitAdsManager::Deliver(const std::string& result) {
  // The first result wins: a second reward or close for the same video ends here.
  if (resultSent_ || !CallBack_FinishAd) return;
  resultSent_ = true;
  // Ends the wait when a reward settles it early, say 0.4 s after the close. Left running, it
  // could wake after a new PlayAd has cleared resultSent_ and answer for the wrong video.
  if (grace_) {
    StopRoutine(grace_);
    grace_ = 0;
  }
  // Passes a copy of the callback, so a PlayAd within the 0.1 s delay can replace
  // CallBack_FinishAd without redirecting this answer.
  AnswerLater(CallBack_FinishAd, result);
}

engine::Routine AdUnitAdsManager::DelayActoin(float dtime, std::function<void()> callback) {
  // The qualification picks the free function; the bare name would find this member again.
  return pinflick::DelayActoin(dtime, std::move(callback));
}

void RegisterAdUnitAdsManager() {
  engine::TypeRegistry::Get().Register<AdUnitAdsManager>("AdUnitAdsManager").Base<AdsMono>();
}

}  // namespace pinflick
