/*
 * Routes ad requests by handing a readiness test to First, which walks the array from Networks and
 * skips empty slots. The Can methods report whether a back-end was found, while ShowInterstitial
 * and PlayAd search again and forward the call to it.
 */
#include "game/services/AdsManager.h"

#include "engine/data/registry.h"

namespace pinflick {

std::array<AdsMono*, 3> AdsManager::Networks() const {
  return {nativeBridgeAds.get(), placementAds.get(), adUnitAds.get()};
}

template <class Ready>
AdsMono* AdsManager::First(Ready ready) {
  for (AdsMono* ads : Networks()) {
    if (ads && ready(*ads)) return ads;
  }
  return nullptr;
}

void AdsManager::Initialise() {
  for (AdsMono* ads : Networks()) {
    if (ads) ads->Initialise();
  }
}

bool AdsManager::CanShowInterstitial() {
  return First([](AdsMono& a) { return a.CanShowInterstitial(); }) != nullptr;
}

void AdsManager::ShowInterstitial() {
  // Searches afresh instead of reusing what CanShowInterstitial found, so the back-end that shows
  // may differ if readiness changed in between.
  if (AdsMono* ads = First([](AdsMono& a) { return a.CanShowInterstitial(); })) ads->ShowInterstitial();
}

bool AdsManager::CanPlayAd() {
  return First([](AdsMono& a) { return a.CanPlayAd(); }) != nullptr;
}

void AdsManager::PlayAd(AdsMono::ResultCallback callBack) {
  if (AdsMono* ads = First([](AdsMono& a) { return a.CanPlayAd(); })) ads->PlayAd(std::move(callBack));
}

void RegisterAdsManager() {
  auto& r = engine::TypeRegistry::Get();
  r.Register<AdsMono>("AdsMono");
  r.Register<AdsManager>("AdsManager")
      .Field("nativeBridgeAds", &AdsManager::nativeBridgeAds)
      .Field("placementAds", &AdsManager::placementAds)
      .Field("adUnitAds", &AdsManager::adUnitAds);
}

}  // namespace pinflick
