// SdkBridge: the table through which the game reaches every platform service, one slot per
// operation, in this order. The first use of the table binds every slot to the one SDKCombo
// (creating it); slots are never rebound or cleared.
#pragma once

#include "engine/device/date_time.h"
#include "game/services/AdsMono.h"

#include <cstdint>
#include <functional>
#include <string>

namespace pinflick {

struct SdkBridge {
  std::function<void()> SDK_Init;
  std::function<void()> AD_Init;
  std::function<bool()> AD_CanPlayAd;
  std::function<void(AdsMono::ResultCallback)> AD_PlayAd;
  std::function<void()> AD_ShowInterstitial;
  std::function<void()> AD_ShowBanner;
  std::function<void()> AD_HideBanner;
  std::function<bool()> GC_IsSupport;
  std::function<void()> GC_Init;
  std::function<void()> GC_ShowLeaderboard;
  std::function<void()> GC_ShowAchievements;
  std::function<void(int64_t score, const std::string& leaderboardID)> GC_ReportGameScore;
  std::function<void(const std::string& achievementId, double progress)> GC_ReportAchievements;
  std::function<void(const std::string& msg, const std::string& url, const std::string& picPath)> DF_ShareWithPic;
  std::function<void()> UM_Init;
  std::function<void(const std::string& eventId)> UM_Event;
  std::function<void(const std::string& title, const std::string& msg, const std::string& button)> Tool_ShowDialog;
  std::function<void(const std::string& name, const std::string& msg, engine::TimeSpan nextSpan)>
      Tool_SetLocalNotifications;
  std::function<void()> Tool_ClearLocalNotifications;
  std::function<void(const std::string& appName, const std::string& email, const std::string& secretMsg)>
      Tool_EmailNewSupportTicket;

  // The table, bound on first use.
  static SdkBridge& Get();
};

}  // namespace pinflick
