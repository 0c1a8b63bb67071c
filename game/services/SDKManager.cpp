#include "game/services/SDKManager.h"

#include "game/core/GameManager.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/ui/EndPanel.h"
#include "game/ui/RevivePanel.h"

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

void SDKManager::AnalyticsGameEvent(const std::string& eventKey) { engine::log::Debug("analytics event {}", eventKey); }

bool SDKManager::CanPlayVideoAd() const { return false; }

void SDKManager::PlayVideoAd(int type) {
  playAdType = type;
  waiting_ = ++lastRequest_;
  engine::log::Debug("rewarded video {} asked for: no advert back-end is ready", type);
}

void SDKManager::PlayVideoAdFinished(const std::string& result) { VideoAdFinishedFor(waiting_, result); }

void SDKManager::VideoAdFinishedFor(uint64_t request, const std::string& result) {
  if (request == 0 || request != waiting_) return;
  waiting_ = 0;
  Dispatch(result);
}

void SDKManager::Dispatch(const std::string& result) {
  if (engine::Engine::Exists()) TarvoGameManager::SetTimeLastAdFinished(static_cast<float>(engine::Engine::time().time));
  GameManager* gm = GameManager::Instance.get();
  if (!gm) return;
  const bool watched = result == "success";
  if (playAdType == kAdRevive && gm->revivePanel) {
    if (watched) {
      gm->revivePanel->ReviveOK();
    } else {
      gm->revivePanel->ReviceCancel();
    }
  } else if (playAdType == kAdDoubleCoins && watched && gm->endPanel) {
    gm->endPanel->PlayAdsSuccess();
  }
}

}  // namespace pinflick
