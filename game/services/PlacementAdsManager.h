// PlacementAdsManager: the ad back-end of the placement network, which shows ads by placement name
// ("video" for interstitials, "rewardedVideo" for rewarded videos) and reports to this back-end as
// its listener. A finished rewarded video gives "success", a failed one "fail", a skipped one
// nothing, 0.1 s of game time after the report; one result per request, and only a rewarded
// video's report answers it (an interstitial's never does).
#pragma once

#include "engine/sdk/placement_sdk.h"
#include "game/services/AdsMono.h"

#include <string>

namespace pinflick {

class PlacementAdsManager : public AdsMono, public engine::sdk::PlacementListener {
 public:
  std::string GameId;
  std::string InterstitialPlacementId = "video";
  std::string VideoPlacementId = "rewardedVideo";
  ResultCallback CallBack_FinishAd;
  bool testMode = false;

  void Awake() override;  // the game id is the build's setting
  void OnDestroy() override;

  void Initialise() override;
  void InitialiseInterstitial();
  void InitialiseRewardVideo();
  bool CanShowInterstitial() override;
  void ShowInterstitial() override;
  bool CanPlayAd() override;
  void PlayAd(ResultCallback callback) override;

  void OnAdsReady(const std::string&) {}
  void OnAdsDidError(const std::string&) {}
  void OnAdsDidStart(const std::string&) {}
  void OnAdsDidFinish(const std::string& placementId, engine::sdk::ShowResult showResult);

  engine::Routine DelayActoin(float dtime, std::function<void()> callback);

  // The network's listener.
  void OnReady(const std::string& placementId) override { OnAdsReady(placementId); }
  void OnDidError(const std::string& message) override { OnAdsDidError(message); }
  void OnDidStart(const std::string& placementId) override { OnAdsDidStart(placementId); }
  void OnDidFinish(const std::string& placementId, engine::sdk::ShowResult result) override {
    OnAdsDidFinish(placementId, result);
  }

 private:
  bool waiting_ = false;  // a rewarded video was asked for and its result has not gone yet
};

void RegisterPlacementAdsManager();

}  // namespace pinflick
