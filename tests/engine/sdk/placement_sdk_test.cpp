// The placement SDK on the SDK clock: fill per ads mode, the start and finish reports with their
// show result, the player's close in interactive runs, refills and listeners.
#include "sdk_world.h"

#include "engine/sdk/placement_sdk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::sdk::AdsMode;
using engine::sdk::PlacementSdk;
using engine::sdk::ShowResult;
using sdk_test::Events;
using sdk_test::kFrame;
using sdk_test::SdkWorld;

// One and a half frames, or 25 ms: events are stamped with the clock of the frame that raises
// them, so a time may be off by a frame, and the extra half absorbs rounding.
constexpr double kTolerance = 1.5 * kFrame;

// Gives the text that ShowCase::result is compared with. The switch has no default, so the last
// return is reached just for a value outside the three listed.
const char* ResultName(ShowResult r) {
  switch (r) {
    case ShowResult::Failed:
      return "Failed";
    case ShowResult::Skipped:
      return "Skipped";
    case ShowResult::Finished:
      return "Finished";
  }
  return "?";
}

// Turns each callback into one journal line, which the world stamps with the SDK clock. It does
// not register itself: a test adds its address and has to remove it before the object goes out of
// scope, which happens before the world is torn down.
class Recorder : public engine::sdk::PlacementListener {
 public:
  explicit Recorder(SdkWorld& w) : w_(w) {}
  void OnReady(const std::string& id) override { w_.Note("ready " + id); }
  void OnDidError(const std::string& message) override { w_.Note("error: " + message); }
  void OnDidStart(const std::string& id) override { w_.Note("start " + id); }
  void OnDidFinish(const std::string& id, ShowResult r) override { w_.Note("finish " + id + " " + ResultName(r)); }

 private:
  SdkWorld& w_;
};

// The journal expected in the 3 s after the load request, and whether the placement is ready at
// the end of them.
struct FillCase {
  AdsMode mode;
  std::vector<std::string> events;
  bool ready;
};

class PlacementFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(PlacementFill, OnlyTheSkipModeHasFill) {
  const FillCase& c = GetParam();
  SdkWorld w(c.mode);
  Recorder r(w);
  PlacementSdk::AddListener(&r);
  PlacementSdk::Initialize("1234567", false);
  PlacementSdk::Load("rewardedVideo");
  w.RunFor(3.0);
  EXPECT_EQ(Events(w.journal), c.events);
  // In mode None the request is never answered and the journal stays empty, so the first entry may
  // be read just when there is one.
  if (!w.journal.empty()) {
    // A fill and a refusal take the same 0.6 s, which is 36 frames. Load was called before the
    // first frame, so the stamp itself is the delay.
    EXPECT_NEAR(w.journal[0].at, 0.6, kTolerance);
  }
  EXPECT_EQ(PlacementSdk::IsReady("rewardedVideo"), c.ready);
  PlacementSdk::RemoveListener(&r);
}

const std::vector<std::string> kNoFill{"error: No fill for placement 'rewardedVideo'"};
// Watch, CloseEarly, CloseThenReward and FailLoad share the same refusal here, though the first
// three do load an ad in the ad-unit SDK.
INSTANTIATE_TEST_SUITE_P(
    PerMode, PlacementFill,
    ::testing::Values(FillCase{AdsMode::Skip, {"ready rewardedVideo"}, true}, FillCase{AdsMode::Watch, kNoFill, false},
                      FillCase{AdsMode::CloseEarly, kNoFill, false}, FillCase{AdsMode::CloseThenReward, kNoFill, false},
                      FillCase{AdsMode::FailLoad, kNoFill, false}, FillCase{AdsMode::None, {}, false}));

struct ShowCase {
  const char* placement;
  bool interactive;
  double closeAt;  // interactive: the player's close, s after the start; unattended: when it ends
  const char* result;
};

class PlacementShow : public ::testing::TestWithParam<ShowCase> {};

TEST_P(PlacementShow, StartsOnTheNextFrameAndFinishesWithItsResult) {
  const ShowCase& c = GetParam();
  SdkWorld w(AdsMode::Skip, c.interactive);
  Recorder r(w);
  PlacementSdk::AddListener(&r);
  PlacementSdk::Initialize("1234567", true);
  PlacementSdk::Load(c.placement);
  w.RunFor(1.0);
  ASSERT_TRUE(PlacementSdk::IsReady(c.placement));
  // Drops the "ready" of the load, so that the journal compared below begins with the show.
  w.journal.clear();
  PlacementSdk::Show(c.placement);
  EXPECT_TRUE(w.journal.empty()) << "nothing from inside Show";
  EXPECT_FALSE(PlacementSdk::IsReady(c.placement));
  w.Run(1);
  ASSERT_NE(w.overlay(), nullptr);
  // Read after the frame that raised the start, so closeAt counts from the start and not from the
  // Show call.
  const double started = w.now();
  if (c.interactive) {
    w.RunUntil(started + c.closeAt);
    w.Tap(w.CentreOf("Close"));
  } else {
    // The extra 0.1 s is six frames, enough for a finish that comes a frame late to be in the
    // journal already.
    w.RunFor(c.closeAt + 0.1);
  }
  const std::string id = c.placement;
  // This has to be an ASSERT: the timing check below indexes the second entry.
  ASSERT_EQ(Events(w.journal), (std::vector<std::string>{"start " + id, "finish " + id + " " + c.result}));
  if (!c.interactive) {
    EXPECT_NEAR(w.journal[1].at - started, c.closeAt, kTolerance);
  }
  // Load is not called again here, so the second "ready" has to come from the SDK itself after the
  // finish.
  w.RunFor(1.0);
  EXPECT_TRUE(PlacementSdk::IsReady(c.placement)) << "the network fills it again";
  EXPECT_EQ(Events(w.journal).back(), "ready " + id);
  PlacementSdk::RemoveListener(&r);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlacementShow,
                         ::testing::Values(ShowCase{"rewardedVideo", false, 1.5, "Skipped"},
                                           ShowCase{"video", false, 1.0, "Skipped"},
                                           ShowCase{"rewardedVideo", true, 2.0, "Skipped"},
                                           ShowCase{"rewardedVideo", true, 5.5, "Finished"},
                                           ShowCase{"video", true, 0.2, "Finished"}));

// Without a Load there is nothing to show, yet the caller still gets a finish, with Failed, after
// the error. Both come in the frame after Show.
TEST(PlacementShow, APlacementThatIsNotReadyFailsOnTheNextFrame) {
  SdkWorld w(AdsMode::Watch);
  Recorder r(w);
  PlacementSdk::AddListener(&r);
  PlacementSdk::Initialize("1234567", false);
  PlacementSdk::Show("rewardedVideo");
  EXPECT_TRUE(w.journal.empty());
  w.Run(1);
  EXPECT_EQ(Events(w.journal),
            (std::vector<std::string>{"error: placement 'rewardedVideo' is not ready", "finish rewardedVideo Failed"}));
  EXPECT_EQ(w.overlay(), nullptr);
  PlacementSdk::RemoveListener(&r);
}

TEST(PlacementListeners, HearReportsUntilRemovedAndOnlyOnce) {
  SdkWorld w(AdsMode::Skip);
  Recorder a(w), b(w);
  PlacementSdk::AddListener(&a);
  PlacementSdk::AddListener(&a);  // once only
  PlacementSdk::AddListener(&b);
  PlacementSdk::Initialize("1234567", false);
  PlacementSdk::Load("video");
  // Removed while the load is still pending, so b must miss the answer. A single "ready" below
  // proves this and also that adding a twice counted once, since both recorders write to the same
  // journal.
  PlacementSdk::RemoveListener(&b);
  w.RunFor(1.0);
  EXPECT_EQ(Events(w.journal), std::vector<std::string>{"ready video"});
  // The report reaches the listeners within this call; no frame is run before the check.
  PlacementSdk::RaiseDidFinish("video", ShowResult::Finished);  // the test hook
  EXPECT_EQ(Events(w.journal).back(), "finish video Finished");
  PlacementSdk::RemoveListener(&a);
}

// Uses Skip, the mode that does fill, so the error can come from nothing but the missing
// Initialize.
TEST(PlacementListeners, LoadBeforeInitialiseReportsAnError) {
  SdkWorld w(AdsMode::Skip);
  Recorder r(w);
  PlacementSdk::AddListener(&r);
  PlacementSdk::Load("video");
  w.RunFor(1.0);
  EXPECT_EQ(Events(w.journal), std::vector<std::string>{"error: placement ads not initialised"});
  EXPECT_FALSE(PlacementSdk::IsReady("video"));
  PlacementSdk::RemoveListener(&r);
}

}  // namespace
