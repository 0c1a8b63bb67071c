// The placement network's SDK, as the game reaches it: started with a game id and a test switch,
// it loads and shows ads by placement name and reports to its listeners.
//
// Desktop stand-in. The desktop has fill only in the ads mode skip (ads_mode.h): there a load
// makes its placement ready after kAdLoadSeconds of real time (OnReady), and every video ends
// with the show result Skipped. In every other mode but none a load reports "No fill" through
// OnDidError and the placement never becomes ready, so the ad-unit network serves those modes.
//
// A placement whose name contains "rewarded" (any case) is a rewarded video, with the countdown;
// any other is an interstitial, closable at once. After Show, on the next frame: OnDidStart, the
// overlay; at its close OnDidFinish with Finished when a person closed it after the countdown,
// Skipped before it (or in mode skip). Showing a placement that is not ready reports an error and
// finishes it as Failed. A shown placement is no longer ready; the network fills it again by
// itself after the load delay, as placement networks do.
//
// Every report comes from the SDK system's frame work on the main thread, never from inside a
// call into the SDK. Listeners are not owned; a listener removes itself before it goes away.
#pragma once

#include <string>

namespace engine::sdk {

enum class ShowResult { Failed, Skipped, Finished };

class PlacementListener {
 public:
  virtual void OnReady(const std::string& placementId) = 0;
  virtual void OnDidError(const std::string& message) = 0;
  virtual void OnDidStart(const std::string& placementId) = 0;
  virtual void OnDidFinish(const std::string& placementId, ShowResult result) = 0;
  virtual ~PlacementListener() = default;
};

class PlacementSdk {
 public:
  static void AddListener(PlacementListener* listener);
  static void RemoveListener(PlacementListener* listener);
  static void Initialize(const std::string& gameId, bool testMode);
  static bool isInitialized();
  static const std::string& gameId();
  static bool testMode();

  static void Load(const std::string& placementId);
  static bool IsReady(const std::string& placementId);
  static void Show(const std::string& placementId);
  static bool showing();

  // Test hooks: report to every listener at once, as the network would.
  static void RaiseReady(const std::string& placementId);
  static void RaiseDidError(const std::string& message);
  static void RaiseDidStart(const std::string& placementId);
  static void RaiseDidFinish(const std::string& placementId, ShowResult result);
};

}  // namespace engine::sdk
