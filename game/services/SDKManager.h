// SDKManager: the game's one door to the platform services (adverts, analytics, game services),
// through the bridge table. A component on the game controller's object, made on first use: it
// lives and dies with the game scene. It owns the game's side of rewarded videos: what the last
// video was asked for, and where its one answer goes.
#pragma once

#include "engine/core/component.h"

#include <cstdint>
#include <string>

namespace pinflick {

class SDKManager : public engine::Component {
 public:
  static inline engine::Ref<SDKManager> m_Instance;

  // What a rewarded video is for.
  static constexpr int kAdRevive = 1;       // three more balls after the balls ran out
  static constexpr int kAdDoubleCoins = 2;  // the level's coins once more

  // The facade of the running game scene, added to the GameManager's object when there is none
  // (or its object is gone).
  static SDKManager& Instance();

  // Starts the platform services.
  void InitSDK();

  // Sends one analytics event, named as the game names it ("CompleteLevel_005").
  void AnalyticsGameEvent(const std::string& eventKey);

  // Whether any advert back-end has a rewarded video ready to play.
  bool CanPlayVideoAd() const;
  // Asks for a rewarded video for `type` (kAdRevive, kAdDoubleCoins); remembered for its answer.
  // A new request replaces one still waiting: the older one's answers are dropped.
  void PlayVideoAd(int type);
  // The answer to the video asked for, "success" or "fail": a watched revive video goes to
  // RevivePanel::ReviveOK, any other answer to a revive to RevivePanel::ReviceCancel, a watched
  // double-coins video to EndPanel::PlayAdsSuccess; any other answer changes nothing. Records the
  // game time at which the advert finished, whatever the answer.
  // One video, one result: only the first answer to a waiting request counts; a second answer (ad
  // SDKs send the reward and the close in either order, and sometimes twice) and an answer with no
  // request waiting are dropped, so a revive is never cancelled and then granted, nor coins paid twice.
  void PlayVideoAdFinished(const std::string& result);
  // The answer as the ad layer gives it: for request `request` only (see PlayVideoAd's callback).
  void VideoAdFinishedFor(uint64_t request, const std::string& result);
  // The request waiting for its answer; 0 when none is.
  uint64_t waitingRequest() const { return waiting_; }

  // An interstitial, at most once per MinTimeToAllowNewAd of game time and never that soon after
  // any advert finished.
  void ShowInterstitial();
  void ShowBanner();
  void HideBanner();
  void DF_ShareWithPic(const std::string& msg, const std::string& url, const std::string& picPath);
  bool GameServerIsConnected();
  void GameCenterConnect();
  void ShowLeaderboards();
  void SendLeaderboard(const std::string& leaderboardKey, int score);
  void ShowAchievements();
  // Opens the game's page in the store.
  void RateGame();
  void GameCenterDisconnect() {}
  void ShowLeaderboard(const std::string&) {}
  void UnlockAchievement(const std::string&) {}
  void sendHelpToEmail() {}

  int playAdType = 0;  // the type of the video asked for last; 0 before any

 private:
  void Dispatch(const std::string& result);

  uint64_t lastRequest_ = 0;
  uint64_t waiting_ = 0;  // the request whose answer is still to come; 0 when none
};

}  // namespace pinflick
