// AdsManager: picks, for every single request, the ad back-end that serves it: the native bridge
// first, the placement network second, the ad-unit network third; the first that says it is ready
// gets the request and the others are not asked. Nothing is cached: readiness is asked afresh each
// time. When none is ready nothing happens, and a rewarded video's callback is never called.
#pragma once

#include "game/services/AdsMono.h"

#include <array>

namespace pinflick {

class AdsManager : public engine::Component {
 public:
  static inline engine::Ref<AdsManager> Instance;

  engine::Ref<AdsMono> nativeBridgeAds;
  engine::Ref<AdsMono> placementAds;
  engine::Ref<AdsMono> adUnitAds;

  void Awake() override { Instance = this; }

  void Initialise();
  bool CanShowInterstitial();
  void ShowInterstitial();
  bool CanPlayAd();
  void PlayAd(AdsMono::ResultCallback callBack);
  void ShowBanner() {}
  void HideBanner() {}

 private:
  // Every back-end in priority order (null where the scene gives none): the one list that a new
  // network joins.
  std::array<AdsMono*, 3> Networks() const;

  // The first back-end, in priority order, for which `ready` says yes; null when none.
  template <class Ready>
  AdsMono* First(Ready ready);
};

void RegisterAdsManager();

}  // namespace pinflick
