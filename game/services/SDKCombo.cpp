/*
 * Builds the single services object and passes requests on to the analytics SDKs, the share sheet
 * and the three service components beside it. Instance must succeed first, since it brings up the
 * components whose static instances the forwarding methods use. SDKInit then starts analytics
 * before adverts, once per object. The second analytics SDK is set up from the completion of its
 * dependency check, which shares only static atomics and copied strings with the rest.
 */
#include "game/services/SDKCombo.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/data/registry.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/device/device_facts.h"
#include "engine/device/share.h"
#include "game/services/AdUnitAdsManager.h"
#include "game/services/AdsManager.h"
#include "game/services/NativeBridgeAdsManager.h"
#include "game/services/PlacementAdsManager.h"
#include "game/services/AppToolManager.h"
#include "game/services/BuildSettings.h"
#include "game/services/SocialGameCenter.h"

#include <chrono>

namespace pinflick {

// Returns the object held in `instance`, or makes it from the template or, without one, by hand.
// Both ways need a running scene, so a first call before the engine has one throws
// std::logic_error.
SDKCombo& SDKCombo::Instance() {
  if (instance) return *instance;
  engine::Scene* scene = engine::Engine::Exists() ? engine::Engine::Get().scene() : nullptr;
  if (!scene) throw std::logic_error("the platform services need a running scene");
  SDKCombo* combo = nullptr;
  if (engine::Resources::Exists() && engine::Resources::Get().TemplateExists("SDKCombo")) {
    combo = engine::Resources::Get().LoadTemplate("SDKCombo")->InstantiateAs<SDKCombo>();
    if (!combo) throw std::logic_error("the template 'SDKCombo' carries no SDKCombo component");
  } else {
    // Content without the services' template (a test's small world): services that serve nothing.
    engine::log::Warn("no template 'SDKCombo' in the content: no advert, analytics or game service is connected");
    engine::GameObject* o = scene->CreateObject("SDKCombo");
    combo = o->AddComponent<SDKCombo>();
    o->AddComponent<AdsManager>();
    o->AddComponent<SocialGameCenter>();
    o->AddComponent<AppToolManager>();
    // Makes SDKInit return at its first test, so it starts neither analytics nor adverts for this
    // object.
    combo->connected = false;
  }
  combo->gameObject().SetName("SDKCombo");
  // One for the whole run: it moves on when a scene replaces the game scene.
  combo->gameObject().DontDestroyOnLoad();
  // Stored last: if a step above throws, `instance` stays empty and the next call tries again from
  // the start.
  instance = combo;
  return *instance;
}

void SDKCombo::SDKInit() {
  // Once per run: the combo outlives the game scene, whose every start asks for this.
  if (!connected || started_) return;
  // Set before the two starts, so that an exception out of either is not followed by another start
  // on the next call.
  started_ = true;
  UM_Init();
  InitAds();
}

void SDKCombo::UM_Init() {
  storeName = BuildSettings::Current().storeName;
  AnalyticsAppId = BuildSettings::Current().analyticsAppKey;
  const std::string userId = engine::DeviceUniqueIdentifier();
  // A local copy for the completion below, which captures both strings by value and so does not
  // read this component's members from another thread.
  const std::string store = storeName;
  // The completion may come on the check's own thread: it touches only the second SDK, the log and
  // the flag (and the status, kept atomically).
  engine::SecondAnalytics::CheckAndFixDependenciesAsync([store, userId](engine::DependencyStatus s) {
    dependencyStatus.store(s);
    if (s == engine::DependencyStatus::Available) {
      InitializeSecondAnalytics(store, userId);
    } else {
      engine::log::Error("Could not resolve all second analytics dependencies: {}", engine::DependencyStatusName(s));
    }
  });
  // Does not wait for a good result from the check above: the keyed SDK starts whatever the second
  // one's status turns out to be.
  engine::KeyedAnalytics::Start(AnalyticsAppId, storeName);
}

void SDKCombo::InitializeSecondAnalytics(const std::string& storeName, const std::string& userId) {
  // exchange returns the old value: the first call gets false and goes on, a later one gets true
  // and leaves, even when two threads arrive together. The flag is thus already true while the
  // calls below still run.
  if (secondAnalyticsInitialized.exchange(true)) return;
  engine::log::Debug("Enabling data collection.");
  engine::SecondAnalytics::SetAnalyticsCollectionEnabled(true);
  engine::log::Debug("Set user properties.");
  engine::SecondAnalytics::SetUserProperty(engine::SecondAnalytics::kUserPropertySignUpMethod, storeName);
  engine::SecondAnalytics::SetUserId(userId);
  engine::SecondAnalytics::SetMinimumSessionDuration(std::chrono::seconds(10));
  engine::SecondAnalytics::SetSessionTimeoutDuration(std::chrono::minutes(30));
}

void SDKCombo::UM_Event(const std::string& eventId) {
  engine::KeyedAnalytics::Event(eventId);
  engine::SecondAnalytics::LogEvent(eventId);
}

// The forwarders to the three service components dereference static instances without a null test,
// so those components have to be in place before a request comes.
void SDKCombo::InitAds() { AdsManager::Instance->Initialise(); }
bool SDKCombo::CanPlayAds() { return AdsManager::Instance->CanPlayAd(); }
void SDKCombo::PlayAds(AdsMono::ResultCallback callback) { AdsManager::Instance->PlayAd(std::move(callback)); }
void SDKCombo::ShowInterstitial() { AdsManager::Instance->ShowInterstitial(); }
void SDKCombo::ShowBanner() { AdsManager::Instance->ShowBanner(); }
void SDKCombo::HideBanner() { AdsManager::Instance->HideBanner(); }
bool SDKCombo::GC_IsSupport() { return SocialGameCenter::Instance->IsValueable(); }
void SDKCombo::GC_Init() { SocialGameCenter::Instance->InitAuthenticate(); }
void SDKCombo::GC_ShowLeaderboard() { SocialGameCenter::Instance->ShowLeaderBoard(); }
void SDKCombo::GC_ShowAchievements() { SocialGameCenter::Instance->ShowAchievements(); }
void SDKCombo::GC_ReportGameScore(int64_t score, const std::string& leaderboardID) {
  SocialGameCenter::Instance->ReportGameScore(score, leaderboardID);
}
void SDKCombo::GC_ReportAchievements(const std::string& achievementId, double progress) {
  SocialGameCenter::Instance->ReportAchievements(achievementId, progress);
}

void SDKCombo::DF_ShareWithPic(const std::string& msg, const std::string& url, const std::string& picPath) {
  std::string picture = picPath;
  // The game's icon from its own files when the caller gives no picture.
  if (picture.empty()) picture = "file://" + engine::Resources::Get().AssetFile("Icon-144.png").string();
  // Text and address travel as one string: "Hi" with address "A" is shared as "Hi", a line break
  // and "A".
  engine::Share(msg + "\n" + url, picture);
}

void SDKCombo::Tool_ShowDialog(const std::string& title, const std::string& msg, const std::string& button) {
  AppToolManager::instance->ShowDialog(title, msg, button);
}
void SDKCombo::Tool_SetLocalNotifications(const std::string& name, const std::string& msg, engine::TimeSpan nextSpan) {
  AppToolManager::instance->SetLocalNotifications(name, msg, nextSpan);
}
void SDKCombo::Tool_ClearLocalNotifications() { AppToolManager::instance->ClearLocalNotifications(); }
void SDKCombo::Tool_EmailNewSupportTicket(const std::string& appName, const std::string& email,
                                          const std::string& secretMsg) {
  AppToolManager::instance->EmailNewSupportTicket(appName, email, secretMsg);
}

void RegisterSDKCombo() { engine::TypeRegistry::Get().Register<SDKCombo>("SDKCombo"); }

void RegisterServiceTypes() {
  RegisterAdsManager();
  RegisterAdUnitAdsManager();
  RegisterPlacementAdsManager();
  RegisterNativeBridgeAdsManager();
  RegisterSocialGameCenter();
  RegisterAppToolManager();
  RegisterSDKCombo();
}

}  // namespace pinflick
