// AdUnitAdsManager: the ad back-end of the ad-unit network. It keeps one rewarded video and one
// interstitial loaded, plays them on request, and turns the network's reward and close events,
// which come in either order and sometimes twice, into exactly one result per video: "success"
// when the reward came (before the close, or within a second of real time after it), "fail"
// otherwise or for a reward of nothing. Each result reaches the caller 0.1 s of game time after
// the event that decided it.
#pragma once

#include "engine/sdk/ad_unit_sdk.h"
#include "game/services/AdsMono.h"

#include <memory>
#include <string>

namespace pinflick {

class AdUnitAdsManager : public AdsMono {
 public:
  // How long a close waits for a reward that has not come yet, in real time.
  static constexpr double kRewardGraceSeconds = 1.0;

  std::string adsAppID;
  std::string adsBannerID;
  std::string adsInterstitialID;
  std::string adsRewardVideoID;
  std::unique_ptr<engine::sdk::InterstitialAd> interstitial;
  engine::sdk::RewardBasedVideoAd* rewardBasedVideo = nullptr;
  ResultCallback CallBack_FinishAd;
  bool canGetGold = false;
  bool closeAds = false;

  // The ids are the build's settings.
  void Awake() override;
  void OnDestroy() override;

  void Initialise() override;
  void InitRewardedVideo();
  void InitialiseInterstitial();
  void RequestRewardedVideo();
  void RequestInterstitial();
  bool CanShowInterstitial() override;
  void ShowInterstitial() override;
  bool CanPlayAd() override;
  void PlayAd(ResultCallback callback) override;
  void AdsLog() override {}

  void HandleRewardBasedVideoLoaded();
  void HandleRewardBasedVideoFailedToLoad(const std::string& message);
  void HandleRewardBasedVideoOpened();
  void HandleRewardBasedVideoStarted();
  void HandleRewardBasedVideoRewarded(const engine::sdk::Reward& reward);
  void HandleRewardBasedVideoClosed();
  void HandleRewardBasedVideoLeftApplication();
  void HandleOnAdLoaded();
  void HandleOnAdFailedToLoad(const std::string& message);
  void HandleOnAdOpened();
  void HandleOnAdClosed();
  void HandleOnAdLeavingApplication();

  engine::Routine DelayActoin(float dtime, std::function<void()> callback);

 private:
  void Deliver(const std::string& result);
  engine::Routine AwaitReward();

  engine::sdk::EventToken tokens_[7] = {};
  bool resultSent_ = false;  // the current video's one result is on its way
  engine::RoutineId grace_ = 0;
};

void RegisterAdUnitAdsManager();

}  // namespace pinflick
