// The game-services stand-in: sign-in answers on a later frame, reports kept in the store (best
// score, highest progress) only while signed in, and the two screens opening and closing through
// the widget toolkit.
#include "services_world.h"

#include "engine/sdk/game_services.h"
#include "engine/ui/widget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace services_test {
namespace {

using engine::GameServices;
using testing::ElementsAre;
using testing::Pair;

class GameServicesTest : public testing::Test {
 protected:
  GameServicesTest() { world.engine.AddSystem(&services); }
  // The engine holds a pointer to services, which is destroyed before world because it is declared
  // after it. Removing it here keeps the engine from being left with a dangling pointer.
  ~GameServicesTest() override { world.engine.RemoveSystem(&services); }

  // Runs until the platform has surely answered.
  void Answer() { world.RunSeconds(services.answerSeconds + 0.1); }

  // Authenticate takes a null callback. A failed ASSERT in a helper leaves the helper, not the
  // test that called it.
  void SignIn() {
    services.Authenticate(nullptr);
    Answer();
    ASSERT_TRUE(services.IsAuthenticated());
  }

  // The result has three states: true, false, and empty when the callback never ran. Comparing
  // with true or false therefore also proves that an answer came. The callback writes to a local,
  // so the answer has to arrive before this returns.
  std::optional<bool> ReportScore(int64_t score, const std::string& board) {
    std::optional<bool> answer;
    services.ReportScore(score, board, [&](bool ok) { answer = ok; });
    Answer();
    return answer;
  }
  std::optional<bool> ReportProgress(const std::string& id, double progress) {
    std::optional<bool> answer;
    services.ReportProgress(id, progress, [&](bool ok) { answer = ok; });
    Answer();
    return answer;
  }

  // Gives an empty list when no overlay is in the scene.
  std::vector<std::string> OverlayTexts() {
    std::vector<std::string> texts;
    if (auto* o = world.scene().Find("GameServicesOverlay")) {
      for (auto* label : o->GetComponentsInChildren<engine::Label>()) texts.push_back(label->text);
    }
    return texts;
  }

  ServicesWorld world;
  GameServices services;
};

TEST_F(GameServicesTest, SignInAnswersOnALaterFrameAsThePlatformDecides) {
  // The refusal comes second on purpose of order: the player is signed in by then, and
  // IsAuthenticated must still turn false when the new sign-in fails.
  for (bool succeeds : {true, false}) {
    services.SetSignInSucceeds(succeeds);
    std::optional<bool> answer;
    services.Authenticate([&](bool ok) { answer = ok; });
    EXPECT_FALSE(answer.has_value()) << "never inside the call";
    world.Run(1);
    EXPECT_FALSE(answer.has_value()) << "the platform takes a moment";
    Answer();
    EXPECT_EQ(answer, succeeds);
    EXPECT_EQ(services.IsAuthenticated(), succeeds);
  }
}

TEST_F(GameServicesTest, TheAnswerWaitsInRealTimeWhileTheGameIsPaused) {
  // At this scale game time stands still, so an answer timed by it would never come.
  world.engine.time().timeScale = 0;
  std::optional<bool> answer;
  services.Authenticate([&](bool ok) { answer = ok; });
  Answer();
  EXPECT_EQ(answer, true);
}

TEST_F(GameServicesTest, ASignOutOnThePlatformIsSeen) {
  SignIn();
  services.SignOut();
  EXPECT_FALSE(services.IsAuthenticated());
}

TEST_F(GameServicesTest, ScoresKeepTheBestPerLeaderboardAndAreSavedAtOnce) {
  SignIn();
  EXPECT_EQ(ReportScore(250, "board.main"), true);
  EXPECT_EQ(ReportScore(100, "board.main"), true) << "a lower score is accepted, not kept";
  // Five thousand million is more than 32 bits can hold, so a score narrowed anywhere on its way
  // to the store would come back wrong.
  EXPECT_EQ(ReportScore(5'000'000'000, "board.week"), true);
  // Nothing here calls Save; the scores outlive the reopening just because each report saved them.
  world.OpenStore();
  EXPECT_THAT(GameServices::Scores(), ElementsAre(Pair("board.main", 250), Pair("board.week", 5'000'000'000)));
  EXPECT_EQ(engine::PlayerPrefs::GetString("gs.score.board.main"), "250");
}

TEST_F(GameServicesTest, ProgressKeepsTheHighestWithinHundredPercent) {
  SignIn();
  EXPECT_EQ(ReportProgress("first.strike", 40), true);
  EXPECT_EQ(ReportProgress("first.strike", 20), true);
  EXPECT_EQ(ReportProgress("all.levels", 150), true);
  world.OpenStore();
  // 40 then 20 keeps 40, and 150 is cut to 100. The list is ordered by id, so "all.levels" comes
  // first though it was reported last.
  EXPECT_THAT(GameServices::Achievements(), ElementsAre(Pair("all.levels", 100.0), Pair("first.strike", 40.0)));
}

TEST_F(GameServicesTest, ReportsWhileSignedOutAreRefusedAndNotKept) {
  // A refusal is still an answer: the callback gets false, where silence would leave the optional
  // empty.
  EXPECT_EQ(ReportScore(250, "board.main"), false);
  EXPECT_EQ(ReportProgress("first.strike", 50), false);
  EXPECT_TRUE(GameServices::Scores().empty());
  EXPECT_TRUE(GameServices::Achievements().empty());
}

TEST_F(GameServicesTest, ScreensOpenOnlyForASignedInPlayer) {
  EXPECT_FALSE(services.ShowLeaderboardUI());
  EXPECT_FALSE(services.ShowAchievementsUI());
  EXPECT_FALSE(services.overlayShowing());
  EXPECT_EQ(world.scene().Find("GameServicesOverlay"), nullptr);
}

TEST_F(GameServicesTest, TheLeaderboardShowsWhatTheStoreHoldsAndClosesOnItsButton) {
  SignIn();
  ReportScore(250, "board.main");
  ASSERT_TRUE(services.ShowLeaderboardUI());
  EXPECT_TRUE(services.overlayShowing());
  EXPECT_THAT(OverlayTexts(), testing::IsSupersetOf({"Leaderboards", "board.main", "250"}));
  EXPECT_EQ(world.scene().roots().back()->name(), "GameServicesOverlay") << "drawn over everything";

  ASSERT_TRUE(world.Tap("ButtonCloseOverlay"));
  // The closing is checked after a frame has run, not straight after the tap.
  world.Run(1);
  EXPECT_FALSE(services.overlayShowing());
  EXPECT_EQ(world.scene().Find("GameServicesOverlay"), nullptr);
}

TEST_F(GameServicesTest, TheAchievementsScreenListsProgressAndItsVeilTakesPresses) {
  SignIn();
  ReportProgress("first.strike", 40);
  // Complete progress is worded "Unlocked", while 40 is shown as "40%".
  ReportProgress("all.levels", 100);
  ASSERT_TRUE(services.ShowAchievementsUI());
  EXPECT_THAT(OverlayTexts(), testing::IsSupersetOf({"Achievements", "all.levels", "Unlocked", "first.strike", "40%"}));

  world.input.PointerDown({20, 20});  // on the veil, far from the panel
  world.Run(1);
  // Checked while the pointer is still down, as it is the press itself that must be claimed.
  EXPECT_TRUE(world.input.pointerClaimed()) << "nothing under the screen may see the press";
  world.input.PointerUp({20, 20});
  world.Run(2);
  EXPECT_TRUE(services.overlayShowing()) << "only the close button closes it";
}

TEST_F(GameServicesTest, AnEmptyScreenSaysSoAndOpeningAgainReplacesIt) {
  SignIn();
  ASSERT_TRUE(services.ShowLeaderboardUI());
  EXPECT_THAT(OverlayTexts(), testing::Contains("Nothing yet"));
  // Opened with the leaderboard still up, so the service has to take the old screen down itself.
  ASSERT_TRUE(services.ShowAchievementsUI());
  world.Run(1);
  size_t overlays = 0;
  // Counts the roots, since Find hands back a single object and would not reveal a second overlay.
  // Each match adds 1.
  for (const auto& root : world.scene().roots()) overlays += root->name() == "GameServicesOverlay";
  EXPECT_EQ(overlays, 1u);
  EXPECT_THAT(OverlayTexts(), testing::Contains("Achievements"));
}

}  // namespace
}  // namespace services_test
