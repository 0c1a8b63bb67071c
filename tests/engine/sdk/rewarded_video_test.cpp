// The ad-unit SDK's rewarded video and interstitials on the SDK clock: loads and their delay, the
// event orders and timings per ads mode, the player's close in interactive runs, and the rule that
// no event comes from inside a call into the SDK.
#include "sdk_world.h"

#include "engine/sdk/ad_unit_sdk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::sdk::AdRequest;
using engine::sdk::AdsMode;
using engine::sdk::InterstitialAd;
using engine::sdk::MobileAds;
using engine::sdk::RewardBasedVideoAd;
using sdk_test::Entry;
using sdk_test::Events;
using sdk_test::kFrame;
using sdk_test::SdkWorld;
using sdk_test::TimeOf;

// One and a half frames, 25 ms, since an event can be raised on whole frames alone.
constexpr double kTolerance = 1.5 * kFrame;
const char* const kUnit = "ca-app-pub-0000000000000000/0000000000";

// Writes every event of the shared video into the world's journal.
void Listen(SdkWorld& w, RewardBasedVideoAd& ad) {
  // The handlers hold the world by reference, so none of them may be raised once that world is
  // gone.
  ad.OnAdLoaded.Add([&w] { w.Note("loaded"); });
  ad.OnAdFailedToLoad.Add([&w](const std::string& m) { w.Note("failed: " + m); });
  ad.OnAdOpening.Add([&w] { w.Note("opening"); });
  ad.OnAdStarted.Add([&w] { w.Note("started"); });
  ad.OnAdRewarded.Add([&w](const engine::sdk::Reward& r) {
    char amount[32];
    // The %g format drops trailing zeros, so an amount of 10.0 is noted as "rewarded coins 10",
    // the text the cases expect.
    std::snprintf(amount, sizeof amount, "%g", r.amount);
    w.Note("rewarded " + r.type + " " + amount);
  });
  ad.OnAdClosed.Add([&w] { w.Note("closed"); });
  ad.OnAdLeavingApplication.Add([&w] { w.Note("left"); });
}

// The same notes for an interstitial, which has no started or rewarded event to listen to here.
void Listen(SdkWorld& w, InterstitialAd& ad) {
  ad.OnAdLoaded.Add([&w] { w.Note("loaded"); });
  ad.OnAdFailedToLoad.Add([&w](const std::string& m) { w.Note("failed: " + m); });
  ad.OnAdOpening.Add([&w] { w.Note("opening"); });
  ad.OnAdClosed.Add([&w] { w.Note("closed"); });
  ad.OnAdLeavingApplication.Add([&w] { w.Note("left"); });
}

// A world with the SDK started and the shared video loaded and listened to.
RewardBasedVideoAd& LoadedVideo(SdkWorld& w) {
  MobileAds::Initialize("ca-app-pub-0000000000000000~0000000000");
  auto& ad = RewardBasedVideoAd::Instance();
  Listen(w, ad);
  ad.LoadAd(AdRequest::Builder().Build(), kUnit);
  // One second outlasts the 0.6 s load delay.
  w.RunFor(1.0);
  EXPECT_TRUE(ad.IsLoaded());
  // Removes the "loaded" note so that callers see events from their own Show onwards. The handlers
  // stay subscribed.
  w.journal.clear();
  return ad;
}

// ---- loads

struct LoadCase {
  AdsMode mode;
  std::vector<std::string> events;  // within 3 s of the request
  bool loaded;
};

class AdLoads : public ::testing::TestWithParam<LoadCase> {};

TEST_P(AdLoads, TakeTheLoadDelayAndEndAsTheModeSays) {
  const LoadCase& c = GetParam();
  // Each pass builds its own world, so the second kind of ad starts from fresh SDKs and an empty
  // journal.
  for (bool interstitial : {false, true}) {
    SCOPED_TRACE(interstitial ? "interstitial" : "rewarded video");
    SdkWorld w(c.mode);
    MobileAds::Initialize("app");
    // Both ads exist in either pass, but just the chosen one is listened to and loaded. Being
    // declared after the world, this one is destroyed before it.
    InterstitialAd banner("unit");
    auto& video = RewardBasedVideoAd::Instance();
    if (interstitial) {
      Listen(w, banner);
      banner.LoadAd(AdRequest::Builder().Build());
    } else {
      Listen(w, video);
      video.LoadAd(AdRequest::Builder().Build(), kUnit);
    }
    // Stops two frames short of the delay, at about 0.567 s, so that a load answered too early is
    // caught.
    w.RunFor(0.6 - 2 * kFrame);
    EXPECT_TRUE(w.journal.empty()) << "nothing before the load delay";
    w.RunFor(3.0);
    EXPECT_EQ(Events(w.journal), c.events);
    if (!w.journal.empty()) {
      EXPECT_NEAR(w.journal[0].at, 0.6, kTolerance);
    }
    EXPECT_EQ(interstitial ? banner.IsLoaded() : video.IsLoaded(), c.loaded);
  }
}

// None never answers the request, while FailLoad answers with an error after the same delay as a
// successful load. The other modes differ in how the show goes, not in the load.
INSTANTIATE_TEST_SUITE_P(
    PerMode, AdLoads,
    ::testing::Values(LoadCase{AdsMode::Watch, {"loaded"}, true}, LoadCase{AdsMode::CloseEarly, {"loaded"}, true},
                      LoadCase{AdsMode::CloseThenReward, {"loaded"}, true}, LoadCase{AdsMode::Skip, {"loaded"}, true},
                      LoadCase{AdsMode::None, {}, false}, LoadCase{AdsMode::FailLoad, {"failed: No fill"}, false}));

// The world's default mode, Watch, would load the ad, so the failure is due to the missing
// Initialize. It arrives as an event and leaves the ad unloaded.
TEST(AdLoads, FailBeforeTheSdkIsStarted) {
  SdkWorld w;
  auto& ad = RewardBasedVideoAd::Instance();
  Listen(w, ad);
  ad.LoadAd(AdRequest::Builder().Build(), kUnit);
  w.RunFor(1.0);
  EXPECT_EQ(Events(w.journal), std::vector<std::string>{"failed: Mobile ads SDK not initialised"});
  EXPECT_FALSE(ad.IsLoaded());
}

// ---- the rewarded video, unattended

struct VideoCase {
  // The mode under test and its full journal, with times counted from Show rather than from the
  // world's start.
  AdsMode mode;
  std::vector<Entry> events;  // times from the Show call
};

class RewardedVideo : public ::testing::TestWithParam<VideoCase> {};

TEST_P(RewardedVideo, RaisesTheModesEventsInOrderOnTime) {
  const VideoCase& c = GetParam();
  SdkWorld w(c.mode);
  auto& ad = LoadedVideo(w);
  const double shown = w.now();
  ad.Show();
  EXPECT_FALSE(ad.IsLoaded()) << "a shown ad is spent";
  // The latest event expected is at about 5.3 s, so 8 s also leaves room for a surplus event to
  // turn up and fail the comparison.
  w.RunFor(8.0);
  // Must stop the test on a mismatch, because the loop below indexes the journal by the length of
  // the expected list.
  ASSERT_EQ(Events(w.journal), Events(c.events));
  for (size_t i = 0; i < c.events.size(); ++i) {
    // Journal stamps are absolute SDK time; subtracting the moment of Show makes them comparable
    // with the case.
    EXPECT_NEAR(w.journal[i].at - shown, c.events[i].at, kTolerance) << c.events[i].event;
  }
  EXPECT_EQ(w.overlay(), nullptr) << "the overlay goes with the close";
  EXPECT_FALSE(ad.showing());
}

// Everything is shifted by the one frame between Show and opening, so a 5 s video ends at about
// 5.017 s. The reward normally comes just before the close; CloseThenReward reverses them and pays
// 0.3 s after it, and CloseEarly closes at 1.5 s with no reward.
INSTANTIATE_TEST_SUITE_P(
    PerMode, RewardedVideo,
    ::testing::Values(
        VideoCase{
            AdsMode::Watch,
            {{"opening", kFrame}, {"started", kFrame}, {"rewarded coins 10", 5 + kFrame}, {"closed", 5 + kFrame}}},
        VideoCase{
            AdsMode::Skip,
            {{"opening", kFrame}, {"started", kFrame}, {"rewarded coins 10", 5 + kFrame}, {"closed", 5 + kFrame}}},
        VideoCase{AdsMode::CloseEarly, {{"opening", kFrame}, {"started", kFrame}, {"closed", 1.5 + kFrame}}},
        VideoCase{
            AdsMode::CloseThenReward,
            {{"opening", kFrame}, {"started", kFrame}, {"closed", 5 + kFrame}, {"rewarded coins 10", 5.3 + kFrame}}}));

TEST(RewardedVideo, ShowsOnlyWhenLoadedAndLoadsAgainOnRequest) {
  SdkWorld w;
  auto& ad = LoadedVideo(w);
  ad.Show();
  // Lets the first show end, at about 5 s, so that the second Show is refused because the ad is
  // spent and not because a video is still up.
  w.RunFor(6.0);
  w.journal.clear();
  ad.Show();
  w.RunFor(2.0);
  EXPECT_TRUE(w.journal.empty()) << "a second show of a spent ad";
  ad.LoadAd(AdRequest::Builder().Build(), kUnit);
  w.RunFor(1.0);
  EXPECT_EQ(Events(w.journal), std::vector<std::string>{"loaded"});
  EXPECT_TRUE(ad.IsLoaded());
}

TEST(RewardedVideo, NoEventComesFromInsideACallIntoTheSdk) {
  SdkWorld w;
  MobileAds::Initialize("app");
  auto& ad = RewardBasedVideoAd::Instance();
  Listen(w, ad);
  // A value the handler cannot produce here, so a handler that never ran would fail the check
  // below.
  size_t seenAfterShow = 99;
  // Show from inside the loaded event, as a game might: opening must not come within that call.
  ad.OnAdLoaded.Add([&] {
    // This handler was added after the one from Listen, so "loaded" is already noted when Show is
    // called. A count of 1 afterwards means that Show raised nothing itself.
    ad.Show();
    seenAfterShow = w.journal.size();
  });
  ad.LoadAd(AdRequest::Builder().Build(), kUnit);
  EXPECT_TRUE(w.journal.empty()) << "the load answers on a later frame";
  while (w.journal.empty() && w.now() < 2.0) w.Run(1);
  EXPECT_EQ(seenAfterShow, 1u) << "only 'loaded' before Show returned";
  EXPECT_EQ(Events(w.journal), std::vector<std::string>{"loaded"});
  // Opening and started both belong to the first frame after Show.
  w.Run(1);
  EXPECT_EQ(Events(w.journal), (std::vector<std::string>{"loaded", "opening", "started"}));
}

TEST(RewardedVideo, TheOverlayIsDrawnLastAndCountsDownOnRealTime) {
  SdkWorld w;
  auto& ad = LoadedVideo(w);
  engine::Engine::time().timeScale = 0;  // a paused game: the video runs all the same
  ad.Show();
  w.Run(1);
  ASSERT_NE(w.overlay(), nullptr);
  EXPECT_EQ(w.scene().roots().back()->name(), "AdOverlay") << "above every other canvas";
  // The label belongs to the overlay, so this pointer may be read just while the overlay is up.
  // The last read is at 4.5 s, before the close at 5 s.
  auto* label = w.scene().Find("AdOverlay/Countdown")->GetComponent<engine::Label>();
  EXPECT_EQ(label->text, "Reward in 5");
  w.RunFor(1.0);
  EXPECT_EQ(label->text, "Reward in 4");
  // Now 4.5 s in, with 0.5 s left: the countdown rounds up, so it shows 1 and not 0.
  w.RunFor(3.5);
  EXPECT_EQ(label->text, "Reward in 1");
  w.RunFor(1.0);
  EXPECT_EQ(Events(w.journal).back(), "closed");
  w.Run(1);
  EXPECT_EQ(w.scene().Find("AdOverlay"), nullptr);
}

// ---- the player closes the video

struct CloseCase {
  // Becomes the test's name suffix once its spaces are taken out, so the names must still differ
  // after that.
  const char* name;
  double closeAt;  // s after the video opened
  std::vector<std::string> events;
};

class PlayerClose : public ::testing::TestWithParam<CloseCase> {};

// In an interactive run the video does not close by itself. The tap decides both the moment of the
// close and, by whether the countdown has ended, whether a reward comes first.
TEST_P(PlayerClose, RewardsOnlyAfterTheCountdown) {
  const CloseCase& c = GetParam();
  SdkWorld w(AdsMode::Watch, /*interactive=*/true);
  auto& ad = LoadedVideo(w);
  ad.Show();
  w.Run(1);
  ASSERT_NE(w.overlay(), nullptr);
  const double opened = w.now();
  w.RunUntil(opened + c.closeAt);
  // Holds for the 12 s case too: even long after the countdown there is neither a reward nor a
  // close until the tap.
  EXPECT_EQ(Events(w.journal), (std::vector<std::string>{"opening", "started"})) << "it waits for the player";
  // A tap takes two frames, one for the press and one for the release. The "justBefore" case
  // therefore begins three frames early: from 4.95 s the release is handled at about 4.983 s,
  // still inside the countdown.
  w.Tap(w.CentreOf("Close"));
  EXPECT_EQ(Events(w.journal), c.events);
  w.Run(1);
  EXPECT_EQ(w.overlay(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Interactive, PlayerClose,
    ::testing::Values(CloseCase{"early", 2.0, {"opening", "started", "closed"}},
                      CloseCase{"justBefore", 5.0 - 3 * kFrame, {"opening", "started", "closed"}},
                      CloseCase{"after", 5.5, {"opening", "started", "rewarded coins 10", "closed"}},
                      CloseCase{"long after", 12.0, {"opening", "started", "rewarded coins 10", "closed"}}),
    [](const auto& p) {
      // GoogleTest accepts letters, digits and underscores in parameter names, so "long after" has
      // to become "longafter".
      std::string n = p.param.name;
      std::erase(n, ' ');
      return n;
    });

TEST(PlayerClose, TheOverlayTakesEveryPressMeantForTheGame) {
  SdkWorld w(AdsMode::Watch, true);
  auto& ad = LoadedVideo(w);
  // The same point is pressed before and during the show, so the change in who claims the press
  // comes from the overlay.
  const glm::vec2 middle{360, 300};
  w.input.PointerDown(middle);
  w.Run(1);
  EXPECT_FALSE(w.input.pointerClaimed()) << "no overlay: the game has the press";
  // Ends the first press before the overlay appears, so that each later claim belongs to a new
  // press.
  w.input.PointerUp(middle);
  w.Run(1);
  ad.Show();
  w.Run(1);
  for (glm::vec2 at : {middle, glm::vec2{360, 700}, glm::vec2{10, 10}}) {
    w.input.PointerDown(at);
    w.Run(1);
    EXPECT_TRUE(w.input.pointerClaimed()) << at.x << "," << at.y;
    w.input.PointerUp(at);
    w.Run(1);
  }
  EXPECT_NE(w.overlay(), nullptr) << "a press off the close button closes nothing";
}

// ---- interstitials

struct InterstitialCase {
  // For unattended cases closeAt is not read and is left at 0.
  AdsMode mode;
  bool interactive;
  double closeAt;  // interactive: the player's close, s after opening
};

class Interstitial : public ::testing::TestWithParam<InterstitialCase> {};

TEST_P(Interstitial, OpensOnTheNextFrameAndClosesWithoutReward) {
  const InterstitialCase& c = GetParam();
  SdkWorld w(c.mode, c.interactive);
  MobileAds::Initialize("app");
  InterstitialAd ad("unit");
  Listen(w, ad);
  ad.LoadAd(AdRequest::Builder().Build());
  w.RunFor(1.0);
  w.journal.clear();
  const double shown = w.now();
  ad.Show();
  EXPECT_TRUE(w.journal.empty());
  EXPECT_FALSE(ad.IsLoaded());
  w.Run(1);
  ASSERT_NE(w.overlay(), nullptr);
  EXPECT_FALSE(w.scene().Find("AdOverlay/Countdown")) << "no countdown on an interstitial";
  if (c.interactive) {
    w.RunFor(c.closeAt);
    w.Tap(w.CentreOf("Close"));
  } else {
    // Unattended, the ad closes by itself after 1 s, so 3 s leaves time to notice any further
    // event.
    w.RunFor(3.0);
  }
  ASSERT_EQ(Events(w.journal), (std::vector<std::string>{"opening", "closed"}));
  EXPECT_NEAR(w.journal[0].at - shown, kFrame, kTolerance);
  // Counted from Show: one frame until opening, then closeAt, then two frames for the tap. With
  // closeAt 0.1 that gives 0.15 s. Unattended it is one frame plus 1 s, about 1.017 s.
  const double closed = c.interactive ? c.closeAt + 3 * kFrame : 1.0 + kFrame;
  // Twice the usual tolerance, three frames or 50 ms.
  EXPECT_NEAR(w.journal[1].at - shown, closed, 2 * kTolerance);
  EXPECT_FALSE(ad.IsLoaded()) << "nothing loads a new one by itself";
}

// The ads mode makes no difference to an interstitial that has loaded: all four unattended cases
// close after the same second. The 0.1 s case shows that the player need not wait before closing.
INSTANTIATE_TEST_SUITE_P(
    PerMode, Interstitial,
    ::testing::Values(InterstitialCase{AdsMode::Watch, false, 0}, InterstitialCase{AdsMode::CloseEarly, false, 0},
                      InterstitialCase{AdsMode::CloseThenReward, false, 0}, InterstitialCase{AdsMode::Skip, false, 0},
                      InterstitialCase{AdsMode::Watch, true, 0.1}, InterstitialCase{AdsMode::Watch, true, 4.0}));

TEST(Interstitial, DestroyedWhileShownGoesAwaySilently) {
  SdkWorld w;
  MobileAds::Initialize("app");
  // Held by pointer so that the test can destroy the ad in the middle of its show.
  auto ad = std::make_unique<InterstitialAd>("unit");
  Listen(w, *ad);
  ad->LoadAd(AdRequest::Builder().Build());
  w.RunFor(1.0);
  ad->Show();
  w.Run(1);
  ASSERT_NE(w.overlay(), nullptr);
  // Destruction has to take down the overlay and cancel the close due at 1 s. The 2 s run that
  // follows would reveal a late "closed", whose handler belonged to the destroyed ad.
  ad.reset();
  w.RunFor(2.0);
  EXPECT_EQ(Events(w.journal), (std::vector<std::string>{"loaded", "opening"}));
  EXPECT_EQ(w.overlay(), nullptr);
}

TEST(Interstitial, DestroyedBeforeItsLoadEndsRaisesNothing) {
  SdkWorld w;
  MobileAds::Initialize("app");
  auto ad = std::make_unique<InterstitialAd>("unit");
  Listen(w, *ad);
  ad->LoadAd(AdRequest::Builder().Build());
  // Two frames, far short of the 0.6 s delay, so the load is still pending when Destroy is called.
  w.Run(2);
  ad->Destroy();
  w.RunFor(1.0);
  EXPECT_TRUE(w.journal.empty());
  // Unlike in the test above, the object still exists here. Destroy is final: a new request is
  // ignored without even a failure event.
  ad->LoadAd(AdRequest::Builder().Build());
  w.RunFor(1.0);
  EXPECT_TRUE(w.journal.empty()) << "a destroyed ad loads no more";
}

}  // namespace
