// SDKCombo: the one object behind the bridge table. It starts the two analytics SDKs and the ad
// back-ends, sends each analytics event to both analytics SDKs, opens the share sheet, and hands
// the ad, game-services and tool requests to AdsManager, SocialGameCenter and AppToolManager,
// which sit on the same template ("SDKCombo").
#pragma once

#include "engine/core/component.h"
#include "engine/device/date_time.h"
#include "engine/sdk/analytics.h"
#include "game/services/AdsMono.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace pinflick {

class SDKCombo : public engine::Component {
 public:
  static inline engine::Ref<SDKCombo> instance;
  static inline std::string AnalyticsAppId;  // the keyed analytics SDK's app key, a build setting
  // Set once the second analytics SDK is set up, by its dependency check's completion, which may
  // run on the check's worker thread.
  static inline std::atomic<bool> secondAnalyticsInitialized{false};
  static inline bool IsInitLogin = true;  // sign-in was wanted; nothing reads it

  std::string storeName;
  // False for the stand-in made when the content has no services' template: nothing is started.
  bool connected = true;

 private:
  bool started_ = false;

 public:
  // What the check reported; written from the check's thread, so not a member of a component that
  // may be gone by then.
  static inline std::atomic<engine::DependencyStatus> dependencyStatus{engine::DependencyStatus::UnavailableOther};

  // The one SDKCombo, instantiated from the "SDKCombo" template on first use.
  static SDKCombo& Instance();

  void SDKInit();
  void UM_Init();
  void UM_Event(const std::string& eventId);
  void InitAds();
  bool CanPlayAds();
  void PlayAds(AdsMono::ResultCallback callback);
  void ShowInterstitial();
  void ShowBanner();
  void HideBanner();
  bool GC_IsSupport();
  void GC_Init();
  void GC_ShowLeaderboard();
  void GC_ShowAchievements();
  void GC_ReportGameScore(int64_t score, const std::string& leaderboardID);
  void GC_ReportAchievements(const std::string& achievementId, double progress);
  void DF_ShareWithPic(const std::string& msg, const std::string& url, const std::string& picPath);
  void Tool_ShowDialog(const std::string& title, const std::string& msg, const std::string& button);
  void Tool_SetLocalNotifications(const std::string& name, const std::string& msg, engine::TimeSpan nextSpan);
  void Tool_ClearLocalNotifications();
  void Tool_EmailNewSupportTicket(const std::string& appName, const std::string& email, const std::string& secretMsg);

  // Sets up the second analytics SDK once; `userId` is the device's identifier (read on the main
  // thread: the store is not for other threads).
  static void InitializeSecondAnalytics(const std::string& storeName, const std::string& userId);
};

void RegisterSDKCombo();
// Every type of the platform services.
void RegisterServiceTypes();

}  // namespace pinflick
