// The placement network's finish reports turned into one result per rewarded video, and the native
// ads bridge, off on a desktop that lacks its class.
#include "game/services/NativeBridgeAdsManager.h"
#include "game/services/PlacementAdsManager.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/sdk/java_bridge.h"
#include "engine/sdk/fresh_sdks.h"
#include "engine/sdk/placement_sdk.h"
#include "log_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace sdk = engine::sdk;
using pinflick::NativeBridgeAdsManager;
using pinflick::PlacementAdsManager;

using pf_test_support::LogLinesWith;

// Raises finish reports by hand and checks which results the caller of a rewarded video gets, then
// runs the native bridge without and with a registered class. Add puts the back-end under test
// into the fixture's scene, and Frames moves time on in sixtieths of a second, which the delayed
// results need in order to arrive. The bridge's switch is a static that outlives a test, so both
// bridge tests end with it off.
class AdsWorld : public testing::Test {
 protected:
  AdsWorld() { engine_.SetScene(std::make_unique<engine::Scene>("ads")); }
  ~AdsWorld() override { engine_.SetScene(nullptr); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_.RunFrame(1.0 / 60);
  }
  template <class T>
  T* Add() {
    return engine_.scene()->CreateObject("Ads")->AddComponent<T>();
  }
  sdk::FreshSdks fresh_;
  engine::Engine engine_;
};

struct Reports {
  const char* name;
  std::vector<std::pair<std::string, sdk::ShowResult>> reports;  // placement, show result
  // Empty where the caller must hear nothing, neither "success" nor "fail".
  std::vector<std::string> results;
};

// Takes only the parameter interface, because TestWithParam would bring in a second testing::Test
// base beside the one from AdsWorld.
class PlacementResultsTest : public AdsWorld, public testing::WithParamInterface<Reports> {};

TEST_P(PlacementResultsTest, OneResultPerRewardedVideo) {
  auto* ads = Add<PlacementAdsManager>();
  ads->Initialise();
  std::vector<std::string> results;
  // Requested once, before the reports, so a row with two reports still has only one caller to
  // answer.
  ads->PlayAd([&](const std::string& r) { results.push_back(r); });
  for (const auto& [placement, result] : GetParam().reports) sdk::PlacementSdk::RaiseDidFinish(placement, result);
  // Five frames are about 0.083 seconds, just short of the tenth; the 30 after them bring the
  // total to about 0.58, well past it.
  Frames(5);
  EXPECT_TRUE(results.empty()) << "results come a tenth of a second after the report";
  Frames(30);
  EXPECT_EQ(results, GetParam().results);
}

// A skipped video gives no result at all, unlike a failed one, which gives "fail". Reports for the
// "video" placement neither answer the waiting caller nor add a second result after "success".
INSTANTIATE_TEST_SUITE_P(
    Reports, PlacementResultsTest,
    testing::Values(Reports{"Finished", {{"rewardedVideo", sdk::ShowResult::Finished}}, {"success"}},
                    Reports{"Failed", {{"rewardedVideo", sdk::ShowResult::Failed}}, {"fail"}},
                    Reports{"Skipped", {{"rewardedVideo", sdk::ShowResult::Skipped}}, {}},
                    Reports{
                        "FinishedTwice",
                        {{"rewardedVideo", sdk::ShowResult::Finished}, {"rewardedVideo", sdk::ShowResult::Finished}},
                        {"success"}},
                    Reports{"AnInterstitialAfterTheVideo",
                            {{"rewardedVideo", sdk::ShowResult::Finished}, {"video", sdk::ShowResult::Finished}},
                            {"success"}},
                    Reports{"AnInterstitialInstead", {{"video", sdk::ShowResult::Finished}}, {}}),
    [](const testing::TestParamInfo<Reports>& p) { return std::string(p.param.name); });

TEST_F(AdsWorld, TheNativeBridgeIsOffUnlessSwitchedOnAndStaysOffWithoutItsClass) {
  auto* ads = Add<NativeBridgeAdsManager>();
  NativeBridgeAdsManager::DoAndroidCNSdk = false;
  ads->Initialise();
  EXPECT_FALSE(ads->CanPlayAd());
  EXPECT_FALSE(ads->CanShowInterstitial());
  EXPECT_EQ(LogLinesWith("AndroidSdkManager CanPlayAd"), 0) << "off, it asks nothing and says nothing";

  // Switched on before Initialise, which must turn it off again when the class cannot be found;
  // the check after the call reads the static itself.
  NativeBridgeAdsManager::DoAndroidCNSdk = true;
  ads->className = "com.pinflick.test.Missing";
  ads->Initialise();
  EXPECT_FALSE(NativeBridgeAdsManager::DoAndroidCNSdk);
  EXPECT_FALSE(ads->CanPlayAd());
  EXPECT_GE(LogLinesWith("com.pinflick.test.Missing"), 1) << "the missing class is named";
}

class FakeLibrary : public sdk::NativeObject {
 public:
  // Static because the factory below creates the object and the test holds no pointer to it; the
  // test clears the list before use for the same reason.
  static inline std::vector<std::string> calls;
  bool Invoke(std::string_view method, bool& result) override {
    calls.emplace_back(method);
    result = true;
    return true;
  }
};

TEST_F(AdsWorld, WithItsClassTheNativeBridgeAsksTheLibraryEachTimeAndDropsTheCallback) {
  FakeLibrary::calls.clear();
  // Registered ahead of Initialise, which looks the class up by the name in className.
  sdk::JavaBridge::RegisterClass("com.pinflick.test.Ads", [] { return std::make_unique<FakeLibrary>(); });
  auto* ads = Add<NativeBridgeAdsManager>();
  NativeBridgeAdsManager::DoAndroidCNSdk = true;
  ads->className = "com.pinflick.test.Ads";
  ads->Initialise();
  EXPECT_TRUE(ads->CanShowInterstitial());
  EXPECT_TRUE(ads->CanPlayAd());
  EXPECT_TRUE(ads->CanPlayAd());
  bool answered = false;
  ads->PlayAd([&](const std::string&) { answered = true; });
  // Half a second, so a callback delayed by a tenth, as the placement results are, would have run
  // by now.
  Frames(30);
  EXPECT_FALSE(answered);
  // CanShowInterstitial returned true above yet has no entry, so it answered without asking the
  // library, while both CanPlayAd calls went through.
  EXPECT_EQ(FakeLibrary::calls, (std::vector<std::string>{"Initialize", "CanPlayAd", "CanPlayAd", "PlayAd"}));
  // The switch, aJC and the class registration are not tied to the fixture and would carry over
  // into later tests.
  NativeBridgeAdsManager::DoAndroidCNSdk = false;
  NativeBridgeAdsManager::aJC = {};
  sdk::JavaBridge::UnregisterClass("com.pinflick.test.Ads");
}

}  // namespace
