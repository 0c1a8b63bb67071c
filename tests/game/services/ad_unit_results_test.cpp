// The ad-unit back-end's one result per video, whatever order and however often the network sends
// its reward and close events: driven here by raising the events by hand.
#include "game/services/AdUnitAdsManager.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/sdk/ad_unit_sdk.h"
#include "engine/sdk/fresh_sdks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace sdk = engine::sdk;
using pinflick::AdUnitAdsManager;

// Time advances in these steps, so every wait in the tests is a whole number of sixtieths of a
// second.
constexpr double kFrame = 1.0 / 60;

struct Step {
  enum Kind { Start, Reward, Close, Wait, PlayAgain } kind;
  double value = 0;  // the reward's amount, or the seconds to wait
};

struct EventOrder {
  const char* name;
  bool requested;  // PlayAd was called before the events
  std::vector<Step> steps;
  std::vector<std::string> results;  // what the callers get, in order; "second: " for a second PlayAd's
};

class AdUnitResultsTest : public testing::TestWithParam<EventOrder> {
 protected:
  AdUnitResultsTest() {
    engine_.SetScene(std::make_unique<engine::Scene>("ads"));
    ads_ = engine_.scene()->CreateObject("Ads")->AddComponent<AdUnitAdsManager>();
    ads_->Initialise();
  }
  ~AdUnitResultsTest() override { engine_.SetScene(nullptr); }
  void Seconds(double s) {
    for (int i = 0; i < static_cast<int>(s / kFrame + 0.5); ++i) engine_.RunFrame(kFrame);
  }

  sdk::FreshSdks fresh_;
  engine::Engine engine_;
  AdUnitAdsManager* ads_ = nullptr;
  std::vector<std::string> results_;
};

TEST_P(AdUnitResultsTest, GivesOneResultPerVideo) {
  sdk::RewardBasedVideoAd& video = sdk::RewardBasedVideoAd::Instance();
  if (GetParam().requested) ads_->PlayAd([this](const std::string& r) { results_.push_back(r); });
  for (const Step& s : GetParam().steps) {
    switch (s.kind) {
      case Step::Start:
        video.OnAdStarted.Raise();
        break;
      case Step::Reward:
        video.OnAdRewarded.Raise(sdk::Reward{"coins", s.value});
        break;
      case Step::Close:
        video.OnAdClosed.Raise();
        break;
      case Step::Wait:
        Seconds(s.value);
        break;
      case Step::PlayAgain:
        ads_->PlayAd([this](const std::string& r) { results_.push_back("second: " + r); });
        break;
    }
  }
  Seconds(3.0);
  EXPECT_EQ(results_, GetParam().results);
}

const Step kStart{Step::Start}, kClose{Step::Close}, kPlayAgain{Step::PlayAgain};
constexpr Step Reward(double amount) { return {Step::Reward, amount}; }
constexpr Step Wait(double seconds) { return {Step::Wait, seconds}; }

INSTANTIATE_TEST_SUITE_P(
    Orders, AdUnitResultsTest,
    testing::Values(
        EventOrder{"RewardThenClose", true, {kStart, Reward(10), kClose}, {"success"}},
        EventOrder{"CloseThenRewardWithinTheWindow", true, {kStart, kClose, Wait(0.5), Reward(10)}, {"success"}},
        EventOrder{"CloseThenRewardAfterTheWindow", true, {kStart, kClose, Wait(1.5), Reward(10)}, {"fail"}},
        EventOrder{"CloseOnly", true, {kStart, kClose}, {"fail"}},
        EventOrder{"RewardOfNothing", true, {kStart, Reward(0), kClose}, {"fail"}},
        EventOrder{"DuplicateReward", true, {kStart, Reward(10), Reward(10), kClose}, {"success"}},
        EventOrder{"DuplicateClose", true, {kStart, Reward(10), kClose, Wait(0.5), kClose}, {"success"}},
        EventOrder{"DuplicateCloseBeforeTheReward", true, {kStart, kClose, kClose, Wait(0.3), Reward(10)}, {"success"}},
        EventOrder{"EventsBeforeAnyRequest", false, {kStart, Reward(10), kClose}, {}},
        // A second video within the wait for the first one's late reward: the first gets its
        // "fail" at once, the second its own reward.
        EventOrder{"SecondVideoWithinTheWait",
                   true,
                   {kStart, kClose, Wait(0.3), kPlayAgain, kStart, Wait(0.9), Reward(10), kClose},
                   {"fail", "second: success"}},
        EventOrder{"SecondVideoWithinTheWaitClosedEarlyToo",
                   true,
                   {kStart, kClose, Wait(0.3), kPlayAgain, kStart, kClose},
                   {"fail", "second: fail"}},
        // A close with no started event before it, after an unrewarded video: the flags are the
        // last video's, and the close still answers.
        EventOrder{"CloseWithoutAStartAfterAnUnrewardedVideo",
                   true,
                   {kStart, kClose, Wait(1.5), kPlayAgain, kClose},
                   {"fail", "second: fail"}},
        EventOrder{"RewardAndCloseWithoutAStartAfterAnUnrewardedVideo",
                   true,
                   {kStart, kClose, Wait(1.5), kPlayAgain, Reward(10), kClose},
                   {"fail", "second: success"}}),
    [](const testing::TestParamInfo<EventOrder>& p) { return std::string(p.param.name); });

TEST_F(AdUnitResultsTest, TheResultComesATenthOfASecondAfterTheEventThatDecidesIt) {
  sdk::RewardBasedVideoAd& video = sdk::RewardBasedVideoAd::Instance();
  ads_->PlayAd([this](const std::string& r) { results_.push_back(r); });
  video.OnAdStarted.Raise();
  video.OnAdRewarded.Raise(sdk::Reward{"coins", 10});
  video.OnAdClosed.Raise();
  // Three frames pass here and six more below: 0.05 s is short of the tenth, 0.15 s is beyond it.
  Seconds(0.05);
  EXPECT_TRUE(results_.empty());
  Seconds(0.1);
  EXPECT_EQ(results_, std::vector<std::string>{"success"});
}

TEST_F(AdUnitResultsTest, EveryCloseAsksForTheNextVideo) {
  sdk::RewardBasedVideoAd& video = sdk::RewardBasedVideoAd::Instance();
  // The fixture's Initialise has already subscribed once. A second handler left by
  // InitRewardedVideo would make one close count twice.
  EXPECT_EQ(video.OnAdClosed.count(), 1u);
  ads_->InitRewardedVideo();
  EXPECT_EQ(video.OnAdClosed.count(), 1u) << "initialising again leaves one subscription";
  EXPECT_EQ(video.adUnitId(), ads_->adsRewardVideoID);
}

}  // namespace
