// SDKManager: the game's one door to the platform services (adverts, analytics, game services).
// Its object is created on first use and survives scene loads. The services behind it are
// simulated on desktop; until they are connected every request is answered as "not available".
#pragma once

#include <string>

namespace pinflick {

class SDKManager {
 public:
  static SDKManager& Instance();

  // Starts the platform services once; later calls do nothing.
  void InitSDK();
  bool initialised() const { return initialised_; }

  // Whether any advert back-end has a rewarded video ready to play.
  bool CanPlayVideoAd() const;

 private:
  bool initialised_ = false;
};

}  // namespace pinflick
