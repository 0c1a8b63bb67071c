// NativeBridgeAdsManager: the ad back-end of the game maker's own native ads library, reached
// through the Java bridge. Off unless the build's switch is set; when set but the library's class
// is not on the device (always so on desktop) it stays off after one log line. A video it shows
// grants nothing through the game: the library answers no result.
#pragma once

#include "engine/sdk/java_bridge.h"
#include "game/services/AdsMono.h"

#include <string>

namespace pinflick {

class NativeBridgeAdsManager : public AdsMono {
 public:
  static inline bool DoAndroidCNSdk = false;
  static inline engine::sdk::JavaObject aJC;
  std::string className;  // the library's manager class, a build setting

  void Awake() override;  // the switch and the class name are the build's settings

  void Initialise() override;
  bool CanShowInterstitial() override { return DoAndroidCNSdk; }
  void ShowInterstitial() override;
  bool CanPlayAd() override;
  void PlayAd(ResultCallback callback) override;
};

void RegisterNativeBridgeAdsManager();

}  // namespace pinflick
