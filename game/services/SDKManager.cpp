#include "game/services/SDKManager.h"

#include "engine/core/log.h"

namespace pinflick {

SDKManager& SDKManager::Instance() {
  static SDKManager manager;
  return manager;
}

void SDKManager::InitSDK() {
  if (initialised_) return;
  initialised_ = true;
  engine::log::Debug("platform services: started (no advert back-end is connected yet)");
}

bool SDKManager::CanPlayVideoAd() const { return false; }

}  // namespace pinflick
