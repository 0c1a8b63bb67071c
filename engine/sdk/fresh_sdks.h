// FreshSdks: the simulated SDKs keep their state for the process (as the real ones do for an app's
// life): the ad networks' ids, listeners, loaded ads and queued work, the analytics SDKs' settings,
// the --ads behaviour and the analytics file's folder. A run of the game, or a test of one SDK,
// holds a FreshSdks for its length: the SDKs start fresh when it is made and are left fresh when
// it goes, so that the next run in the process finds nothing of this one. One at a time; main
// thread only.
#pragma once

namespace engine::sdk {

class FreshSdks {
 public:
  FreshSdks();
  ~FreshSdks();
  FreshSdks(const FreshSdks&) = delete;
  FreshSdks& operator=(const FreshSdks&) = delete;

 private:
  static void Clear();
  // Each SDK's part, written beside its state.
  static void ClearAdUnits();
  static void ClearPlacements();
  static void ClearAnalytics();  // waits for a running dependency check first
};

}  // namespace engine::sdk
