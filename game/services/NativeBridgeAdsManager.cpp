/*
 * Passes advert requests by method name to a Java object, behind one static switch. Awake has to
 * run before Initialise, since it supplies the switch and the class name; Initialise then creates
 * the object the other methods call.
 */
#include "game/services/NativeBridgeAdsManager.h"

#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "game/services/BuildSettings.h"

namespace pinflick {

void NativeBridgeAdsManager::Awake() {
  DoAndroidCNSdk = BuildSettings::Current().nativeAdsEnabled;
  className = BuildSettings::Current().nativeAdsClass;
}

void NativeBridgeAdsManager::Initialise() {
  if (!DoAndroidCNSdk) return;
  aJC = engine::sdk::JavaBridge::NewObject(className);
  if (!aJC) {
    // The bridge has said which class is missing; without it the back-end serves nothing.
    DoAndroidCNSdk = false;
    return;
  }
  aJC.Call("Initialize");
}

void NativeBridgeAdsManager::ShowInterstitial() {
  if (!DoAndroidCNSdk) return;
  engine::log::Debug("AndroidSdkManager ShowInterstitialAds");
  aJC.Call("ShowInterstitialAds");
}

bool NativeBridgeAdsManager::CanPlayAd() {
  if (!DoAndroidCNSdk) return false;
  engine::log::Debug("AndroidSdkManager CanPlayAd");
  return aJC.CallBool("CanPlayAd");
}

// The callback is left unnamed and is dropped, so a caller must not wait for an answer from this
// back-end.
void NativeBridgeAdsManager::PlayAd(ResultCallback) {
  if (!DoAndroidCNSdk) return;
  engine::log::Debug("AndroidSdkManager PlayAd");
  aJC.Call("PlayAd");
}

void RegisterNativeBridgeAdsManager() {
  engine::TypeRegistry::Get().Register<NativeBridgeAdsManager>("NativeBridgeAdsManager").Base<AdsMono>();
}

}  // namespace pinflick
