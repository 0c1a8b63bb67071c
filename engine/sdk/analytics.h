// The two analytics SDKs, as desktop stand-ins that keep the events where a person can read them:
// one JSON line per event, {"sdk":"keyed"|"second","time":"<UTC ISO 8601 with ms>","event":name},
// appended to analytics.jsonl in the data folder and flushed at once.
//
// - KeyedAnalytics is started with an app key and a channel id and records events by name. The key
//   is a secret of the account: it is never written to the log or the file.
// - SecondAnalytics must pass an asynchronous check of its dependencies, which completes on a
//   worker thread a moment later; then it is set up with a collection switch, a user property, a
//   user id and session settings. Events logged before it is set up still land, as the real SDK
//   queues them; with collection switched off they are dropped.
//
// Threading: every call may come from any thread (the check's completion runs on its worker); the
// file and the SDKs' settings are guarded. A failure to write is logged once and never thrown.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace engine {

namespace analytics {

inline constexpr const char* kFileName = "analytics.jsonl";

// The folder analytics.jsonl lives in (the app's data folder); until set, the current folder.
void SetDataFolder(const std::filesystem::path& folder);
std::filesystem::path FilePath();

// The moment as "2026-12-24T10:30:00.123Z".
std::string UtcIsoTime(std::chrono::system_clock::time_point t);

}  // namespace analytics

class KeyedAnalytics {
 public:
  // Starting again replaces the channel; events before the start still land.
  static void Start(const std::string& appKey, const std::string& channelId);
  static void Event(const std::string& name);

  static bool Started();
  static std::string ChannelId();
};

// The outcome of the dependency check. Only Available lets the SDK be set up.
enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdating,
  UnavailableUpdaterequired,
  UnavailableOther,
};

const char* DependencyStatusName(DependencyStatus status);

class SecondAnalytics {
 public:
  // The predefined user property for how the user signed up.
  static constexpr const char* kUserPropertySignUpMethod = "sign_up_method";

  // Runs the check on a worker thread; `completion` is called there, once, after the check's delay.
  // A check started while another runs waits for it first.
  static void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> completion);
  // Has a check in progress answer now and waits for its thread to end: for a process about to
  // copy itself (fork), whose copy must not inherit a lock that thread holds.
  static void FinishCheck();

  static void SetAnalyticsCollectionEnabled(bool enabled);
  static void SetUserProperty(const std::string& name, const std::string& value);
  static void SetUserId(const std::string& id);
  static void SetSessionTimeoutDuration(std::chrono::milliseconds timeout);
  static void SetMinimumSessionDuration(std::chrono::milliseconds duration);
  static void LogEvent(const std::string& name);

  // What has been set, for support and tests.
  struct Settings {
    bool collectionEnabled = true;
    std::map<std::string, std::string> userProperties;
    std::string userId;
    std::chrono::milliseconds sessionTimeout{30 * 60 * 1000};
    std::chrono::milliseconds minimumSession{10 * 1000};
  };
  static Settings CurrentSettings();

  // Test hooks: the status the next checks report (Available by default) and how long they take
  // in real time (200 ms by default).
  static void SetDependencyCheckResult(DependencyStatus status);
  static void SetDependencyCheckDelay(std::chrono::milliseconds delay);
  // (A FreshSdks waits for a running check to finish and puts back the defaults above, collection
  // on, nothing set.)
};

}  // namespace engine
