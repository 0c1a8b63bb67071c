// The ad-unit network's SDK, as the game reaches it: the SDK started with an application id, the
// one shared rewarded-video object and interstitial objects, each loading ads for an ad unit id
// and reporting through events.
//
// Desktop stand-in. Loads take kAdLoadSeconds of real time and then succeed or fail as the ads
// setting says (ads_mode.h); a shown ad is no longer loaded until it is loaded again. The video is
// the VideoOverlay. Every event is raised from the SDK system's frame work on the main thread,
// never from inside a call into the SDK: what Show raises comes on the next frame at the earliest.
//
// Rewarded video, by mode (after Show, on the next frame: opening, then started):
//   watch, skip        after the 5 s countdown: rewarded ("coins", 10), then closed
//   close-early        after 1.5 s: closed, no reward
//   close-then-reward  after the countdown: closed, then 0.3 s later rewarded
//   interactive        the player's close: rewarded then closed once the countdown has run out,
//                      closed alone before
// Interstitial: opening on the next frame, closable at once; unattended it closes itself after
// kInterstitialSeconds. Mode none: loads never complete; fail-load: every load fails with
// "No fill". Main thread only.
#pragma once

#include "engine/sdk/sdk_event.h"

#include <memory>
#include <string>

namespace engine::sdk {

class FreshSdks;
class VideoPlayback;

// The options of one ad request; the game asks with none.
struct AdRequest {
  class Builder {
   public:
    AdRequest Build() const { return {}; }
  };
};

struct Reward {
  std::string type;
  double amount = 0;
};

class MobileAds {
 public:
  static void Initialize(const std::string& appId);
  static bool initialized();
  static const std::string& appId();
};

class RewardBasedVideoAd {
 public:
  static RewardBasedVideoAd& Instance();
  RewardBasedVideoAd(const RewardBasedVideoAd&) = delete;
  RewardBasedVideoAd& operator=(const RewardBasedVideoAd&) = delete;

  void LoadAd(const AdRequest& request, const std::string& adUnitId);
  bool IsLoaded() const { return loaded_; }
  void Show();

  SdkEvent<> OnAdLoaded;
  SdkEvent<const std::string&> OnAdFailedToLoad;  // the network's message
  SdkEvent<> OnAdOpening;
  SdkEvent<> OnAdStarted;
  SdkEvent<const Reward&> OnAdRewarded;
  SdkEvent<> OnAdClosed;
  SdkEvent<> OnAdLeavingApplication;

  // For tests: the ad unit of the last load, and whether a video is up.
  const std::string& adUnitId() const { return adUnitId_; }
  bool showing() const;

 private:
  friend class FreshSdks;
  RewardBasedVideoAd() = default;
  void Reset();
  void Finish(bool countdownDone);

  std::string adUnitId_;
  bool loading_ = false;
  bool loaded_ = false;
  bool opening_ = false;
  std::shared_ptr<VideoPlayback> playback_;
};

class InterstitialAd {
 public:
  explicit InterstitialAd(std::string adUnitId);
  ~InterstitialAd();
  InterstitialAd(const InterstitialAd&) = delete;
  InterstitialAd& operator=(const InterstitialAd&) = delete;

  void LoadAd(const AdRequest& request);
  bool IsLoaded() const { return loaded_; }
  void Show();
  // Gives the ad up: no further loads, shows or events; an ad on screen goes away silently.
  void Destroy();

  SdkEvent<> OnAdLoaded;
  SdkEvent<const std::string&> OnAdFailedToLoad;
  SdkEvent<> OnAdOpening;
  SdkEvent<> OnAdClosed;
  SdkEvent<> OnAdLeavingApplication;

  const std::string& adUnitId() const { return adUnitId_; }
  bool showing() const;

 private:
  // Queued work for this ad runs only while it exists, is not destroyed and the SDK was not reset.
  template <class F>
  void Later(double delay, F fn);

  std::string adUnitId_;
  bool loading_ = false;
  bool loaded_ = false;
  bool destroyed_ = false;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
  std::shared_ptr<VideoPlayback> playback_;
};

}  // namespace engine::sdk
