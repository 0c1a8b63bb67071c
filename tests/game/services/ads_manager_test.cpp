// The choice of ad back-end: the native bridge, then the placement network, then the ad-unit
// network; the first that is ready serves, asked afresh for every request.
#include "game/services/AdsManager.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using pinflick::AdsManager;
using pinflick::AdsMono;

// Three fake back-ends write each question and command they get into one shared log, g_calls, and
// most tests compare that log with the exact order in which the manager should turn to them. The
// fixture clears the log, because a global would carry entries over from the test before, and then
// puts the fakes into the manager's three slots. A test sets readiness flags on the fakes, calls
// the manager and reads the log back.
std::vector<std::string> g_calls;

class FakeAds : public AdsMono {
 public:
  std::string name;
  bool videoReady = false;
  bool interstitialReady = false;
  // Works only together with videoReady: CanPlayAd copies the flag before clearing it, so one
  // question gets true and the next gets false.
  bool readyOnce = false;  // ready for one question only

  void Initialise() override { g_calls.push_back(name + " init"); }
  bool CanShowInterstitial() override {
    g_calls.push_back(name + " can-show?");
    return interstitialReady;
  }
  void ShowInterstitial() override { g_calls.push_back(name + " show"); }
  bool CanPlayAd() override {
    g_calls.push_back(name + " can-play?");
    const bool ready = videoReady;
    if (readyOnce) videoReady = false;
    return ready;
  }
  void PlayAd(ResultCallback) override { g_calls.push_back(name + " play"); }
};

class AdsManagerTest : public testing::Test {
 protected:
  AdsManagerTest() {
    g_calls.clear();
    engine_.SetScene(std::make_unique<engine::Scene>("ads"));
    engine::GameObject* o = engine_.scene()->CreateObject("Ads");
    manager_ = o->AddComponent<AdsManager>();
    // Pairs the address of each fixture field with its name, so the loop fills the fields
    // themselves; they must be set before the manager's slots copy them below.
    for (auto [slot, name] :
         {std::pair{&native_, "native"}, std::pair{&placement_, "placement"}, std::pair{&adUnit_, "unit"}}) {
      *slot = o->AddComponent<FakeAds>();
      (*slot)->name = name;
    }
    manager_->nativeBridgeAds = native_;
    manager_->placementAds = placement_;
    manager_->adUnitAds = adUnit_;
  }
  ~AdsManagerTest() override { engine_.SetScene(nullptr); }

  engine::Engine engine_;
  AdsManager* manager_ = nullptr;
  FakeAds* native_ = nullptr;
  FakeAds* placement_ = nullptr;
  FakeAds* adUnit_ = nullptr;
};

TEST_F(AdsManagerTest, InitialisesAllThreeInPriorityOrder) {
  manager_->Initialise();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"native init", "placement init", "unit init"}));
}

TEST_F(AdsManagerTest, TheFirstReadyBackEndPlaysAndTheRestAreNotAsked) {
  placement_->videoReady = true;
  adUnit_->videoReady = true;
  manager_->PlayAd([](const std::string&) {});
  // The exact list also proves a negative: the unit back-end is ready too, yet has no entry.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"native can-play?", "placement can-play?", "placement play"}));
}

TEST_F(AdsManagerTest, NoneReadyPlaysNothingAndSaysNo) {
  bool called = false;
  EXPECT_FALSE(manager_->CanPlayAd());
  manager_->PlayAd([&](const std::string&) { called = true; });
  EXPECT_FALSE(called);
  // One question comes from CanPlayAd and one from PlayAd, so both went down to the last back-end.
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), std::string("unit can-play?")), 2);
}

TEST_F(AdsManagerTest, ReadinessIsAskedAfreshForEveryRequest) {
  placement_->videoReady = true;
  placement_->readyOnce = true;
  adUnit_->videoReady = true;
  EXPECT_TRUE(manager_->CanPlayAd());
  // Drops the entries of CanPlayAd, whose question used up the placement network's single yes.
  g_calls.clear();
  manager_->PlayAd([](const std::string&) {});
  EXPECT_EQ(g_calls.back(), "unit play") << "the placement network was ready when asked before, not now";
}

TEST_F(AdsManagerTest, InterstitialsFollowTheSameOrder) {
  native_->interstitialReady = true;
  placement_->interstitialReady = true;
  manager_->ShowInterstitial();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"native can-show?", "native show"}));
}

}  // namespace
