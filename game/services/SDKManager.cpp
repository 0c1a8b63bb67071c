/*
 * Passes the game's service requests to the bridge table and does the bookkeeping of adverts: the
 * clock that spaces interstitials and the number of the open video request. A video runs from
 * PlayVideoAd through the table and back by callback to VideoAdFinishedFor, which accepts a
 * matching number once and lets Dispatch choose the panel by playAdType.
 */
#include "game/services/SDKManager.h"

#include "game/core/GameManager.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "game/ui/EndPanel.h"
#include "game/ui/RevivePanel.h"
#include "engine/device/url.h"
#include "game/services/BuildSettings.h"
#include "game/services/SdkBridge.h"

#include <stdexcept>

namespace pinflick {

SDKManager& SDKManager::Instance() {
  if (!m_Instance) {
    if (GameManager* gm = GameManager::Instance.get()) {
      m_Instance = gm->gameObject().AddComponent<SDKManager>();
    } else {
      // A scene without a game controller (a world put together for a test): an object of its own.
      engine::Scene* scene = engine::Engine::Exists() ? engine::Engine::Get().scene() : nullptr;
      if (!scene) throw std::logic_error("the platform services need a running scene");
      m_Instance = scene->CreateObject("SDKManager")->AddComponent<SDKManager>();
    }
  }
  return *m_Instance;
}

void SDKManager::InitSDK() { SdkBridge::Get().SDK_Init(); }

void SDKManager::AnalyticsGameEvent(const std::string& eventKey) { SdkBridge::Get().UM_Event(eventKey); }

bool SDKManager::CanPlayVideoAd() const { return SdkBridge::Get().AD_CanPlayAd(); }

void SDKManager::PlayVideoAd(int type) {
  playAdType = type;
  // Numbers start at 1, which keeps 0 free for "none waiting". If request 1 is replaced by request
  // 2, a late answer to 1 does not match the 2 held here, and VideoAdFinishedFor drops it.
  waiting_ = ++lastRequest_;
  const uint64_t request = waiting_;
  // Captures the number and not `this`: the component may be gone with its scene by the time the
  // answer comes, so Instance() is looked up then.
  SdkBridge::Get().AD_PlayAd([request](const std::string& result) { Instance().VideoAdFinishedFor(request, result); });
}

void SDKManager::ShowInterstitial() {
  const float now = engine::Engine::Exists() ? static_cast<float>(engine::Engine::time().time) : 0.0f;
  // With a last time of 100 and a gap of 30, for example, calls before 130 return here and one at
  // exactly 130 goes on.
  if (now < TarvoGameManager::TimeLastAdFinished() + TarvoGameManager::MinTimeToAllowNewAd) return;
  AnalyticsGameEvent("ShowInterstitial");
  TarvoGameManager::SetTimeLastAdFinished(now);
  SdkBridge::Get().AD_ShowInterstitial();
}

void SDKManager::ShowBanner() { SdkBridge::Get().AD_ShowBanner(); }
void SDKManager::HideBanner() { SdkBridge::Get().AD_HideBanner(); }
void SDKManager::DF_ShareWithPic(const std::string& msg, const std::string& url, const std::string& picPath) {
  SdkBridge::Get().DF_ShareWithPic(msg, url, picPath);
}
bool SDKManager::GameServerIsConnected() { return SdkBridge::Get().GC_IsSupport(); }
void SDKManager::GameCenterConnect() { SdkBridge::Get().GC_Init(); }
void SDKManager::ShowLeaderboards() { SdkBridge::Get().GC_ShowLeaderboard(); }
void SDKManager::SendLeaderboard(const std::string& leaderboardKey, int score) {
  SdkBridge::Get().GC_ReportGameScore(static_cast<int64_t>(score), leaderboardKey);
}
void SDKManager::ShowAchievements() { SdkBridge::Get().GC_ShowAchievements(); }
void SDKManager::RateGame() { engine::OpenUrl(BuildSettings::Current().storePage); }

void SDKManager::PlayVideoAdFinished(const std::string& result) { VideoAdFinishedFor(waiting_, result); }

void SDKManager::VideoAdFinishedFor(uint64_t request, const std::string& result) {
  if (request == 0 || request != waiting_) return;
  // Cleared before Dispatch, so a repeated answer finds 0, and a new request made while a panel
  // handles this one keeps its number.
  waiting_ = 0;
  Dispatch(result);
}

void SDKManager::Dispatch(const std::string& result) {
  if (engine::Engine::Exists())
    TarvoGameManager::SetTimeLastAdFinished(static_cast<float>(engine::Engine::time().time));
  GameManager* gm = GameManager::Instance.get();
  // The finish time above is kept even when no game controller is left to take the answer.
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
