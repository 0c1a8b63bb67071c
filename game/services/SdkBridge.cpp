/*
 * Fills the table of service operations with lambdas that forward to the services object. Get
 * builds the table on its first call and returns the same one afterwards; a call through a slot
 * then fetches SDKCombo::Instance() and runs the method bound there. That first call needs a
 * running scene if no services object exists yet, because Bind makes it at once.
 */
#include "game/services/SdkBridge.h"

#include "game/services/SDKCombo.h"

namespace pinflick {

namespace {

// Each slot asks for the one SDKCombo when it runs, so a combo made again after its object was
// removed is the one that serves.
SdkBridge Bind() {
  SdkBridge b;
  // Captures nothing, so the slots can hold copies of it after Bind has returned.
  auto c = [] { return &SDKCombo::Instance(); };
  c();  // the first use of the table makes the combo
  b.SDK_Init = [c] { c()->SDKInit(); };
  // AD_Init and UM_Init reach their methods directly, past the once-only and `connected` tests
  // that SDK_Init goes through.
  b.AD_Init = [c] { c()->InitAds(); };
  b.AD_CanPlayAd = [c] { return c()->CanPlayAds(); };
  b.AD_PlayAd = [c](AdsMono::ResultCallback cb) { c()->PlayAds(std::move(cb)); };
  b.AD_ShowInterstitial = [c] { c()->ShowInterstitial(); };
  b.AD_ShowBanner = [c] { c()->ShowBanner(); };
  b.AD_HideBanner = [c] { c()->HideBanner(); };
  b.GC_IsSupport = [c] { return c()->GC_IsSupport(); };
  b.GC_Init = [c] { c()->GC_Init(); };
  b.GC_ShowLeaderboard = [c] { c()->GC_ShowLeaderboard(); };
  b.GC_ShowAchievements = [c] { c()->GC_ShowAchievements(); };
  b.GC_ReportGameScore = [c](int64_t score, const std::string& id) { c()->GC_ReportGameScore(score, id); };
  b.GC_ReportAchievements = [c](const std::string& id, double progress) { c()->GC_ReportAchievements(id, progress); };
  b.DF_ShareWithPic = [c](const std::string& msg, const std::string& url, const std::string& pic) {
    c()->DF_ShareWithPic(msg, url, pic);
  };
  b.UM_Init = [c] { c()->UM_Init(); };
  b.UM_Event = [c](const std::string& id) { c()->UM_Event(id); };
  b.Tool_ShowDialog = [c](const std::string& t, const std::string& m, const std::string& btn) {
    c()->Tool_ShowDialog(t, m, btn);
  };
  b.Tool_SetLocalNotifications = [c](const std::string& n, const std::string& m, engine::TimeSpan s) {
    c()->Tool_SetLocalNotifications(n, m, s);
  };
  b.Tool_ClearLocalNotifications = [c] { c()->Tool_ClearLocalNotifications(); };
  b.Tool_EmailNewSupportTicket = [c](const std::string& app, const std::string& to, const std::string& msg) {
    c()->Tool_EmailNewSupportTicket(app, to, msg);
  };
  return b;
}

}  // namespace

SdkBridge& SdkBridge::Get() {
  // A local static is initialised once, even with several threads; if Bind throws for want of a
  // scene, the next call runs it again.
  static SdkBridge table = Bind();
  return table;
}

}  // namespace pinflick
