/*
 * Registers itself as the placement network's listener, has both placements loaded, and turns the
 * network's finish reports into results for the game. Awake has to run before Initialise, because
 * it fills the game id that Initialise hands over. PlayAd stores the callback and sets waiting_;
 * OnAdsDidFinish tests both before it answers through AnswerLater.
 */
#include "game/services/PlacementAdsManager.h"

#include "engine/data/registry.h"
#include "game/core/DelayActoin.h"
#include "game/services/BuildSettings.h"

namespace pinflick {

namespace sdk = engine::sdk;

void PlacementAdsManager::Awake() { GameId = BuildSettings::Current().placementGameId; }

void PlacementAdsManager::OnDestroy() { sdk::PlacementSdk::RemoveListener(this); }

void PlacementAdsManager::Initialise() {
  // Removed first, so that a second Initialise does not register this listener on top of the
  // first.
  sdk::PlacementSdk::RemoveListener(this);
  sdk::PlacementSdk::AddListener(this);
  sdk::PlacementSdk::Initialize(GameId, testMode);
  InitialiseInterstitial();
  InitialiseRewardVideo();
}

void PlacementAdsManager::InitialiseInterstitial() { sdk::PlacementSdk::Load(InterstitialPlacementId); }
void PlacementAdsManager::InitialiseRewardVideo() { sdk::PlacementSdk::Load(VideoPlacementId); }

bool PlacementAdsManager::CanShowInterstitial() { return sdk::PlacementSdk::IsReady(InterstitialPlacementId); }
void PlacementAdsManager::ShowInterstitial() { sdk::PlacementSdk::Show(InterstitialPlacementId); }
bool PlacementAdsManager::CanPlayAd() { return sdk::PlacementSdk::IsReady(VideoPlacementId); }

void PlacementAdsManager::PlayAd(ResultCallback callback) {
  CallBack_FinishAd = std::move(callback);
  // Set before Show, so that a report arriving while Show still runs is already accepted.
  waiting_ = true;
  sdk::PlacementSdk::Show(VideoPlacementId);
}

void PlacementAdsManager::OnAdsDidFinish(const std::string& placementId, sdk::ShowResult showResult) {
  // An interstitial's report is no answer to the video asked for.
  if (placementId != VideoPlacementId || !waiting_ || !CallBack_FinishAd) return;
  if (showResult == sdk::ShowResult::Skipped) return;
  waiting_ = false;
  AnswerLater(CallBack_FinishAd, showResult == sdk::ShowResult::Finished ? "success" : "fail");
}

// The pinflick:: prefix picks the free function; without it the name would find this member, which
// would call itself without end.
engine::Routine PlacementAdsManager::DelayActoin(float dtime, std::function<void()> callback) {
  return pinflick::DelayActoin(dtime, std::move(callback));
}

void RegisterPlacementAdsManager() {
  engine::TypeRegistry::Get()
      .Register<PlacementAdsManager>("PlacementAdsManager")
      .Base<AdsMono>()
      .Field("testMode", &PlacementAdsManager::testMode);
}

}  // namespace pinflick
