// The end of a level (stars, records, the next level, the first-completion events, the ways on,
// double coins) and the revive offer, with rewarded-video answers handed to the SDK facade as the
// ad layer will hand them.
#include "ui_world.h"

#include "game/services/SDKManager.h"
#include "game/ui/UiSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using game_test::ScratchFolder;
using pinflick::E_GameState;
using pinflick::GameManager;
using pinflick::SDKManager;
using pinflick::ThreeDigitId;
using ui_test::UiWorld;

// The catalogue is built with exactly this many levels, so level 91 is the one with no level after
// it. The win and home rows use it for that edge.
constexpr int kLastLevel = 91;

class EndTest : public testing::Test {
 protected:
  // The world is built here but not started. Tests that need stored progress or coins write
  // PlayerPrefs after this and before Start, which Finish calls first.
  EndTest() { w_.emplace(scratch_.Path(), ui_test::Catalogue{.levels = kLastLevel}); }

  // Valid from construction on, because the constructor always fills w_.
  UiWorld& w() { return *w_; }

  // The level `level` played to its end with `ballsLeft` balls unthrown and `score` pins removed.
  void Finish(int level, bool success, int ballsLeft, int score) {
    // Loads the level, then starts play. The ending below therefore goes through the game
    // manager's own win or loss call, and no ball has to be thrown.
    w().Start(level);
    w().StartLevel();
    // Written after StartLevel, on the running level. Balls left decide the stars of a win and the
    // score decides the coins, so each test controls both without any physics.
    w().level().mBallNums = ballsLeft;
    w().gm->mGameScore = score;
    if (success) {
      w().gm->EndLevelWon();
    } else {
      w().gm->EndLevelLost();
    }
  }

  // Counts the active star objects and ignores their scale. A star waiting for its pop has scale
  // zero but is already active, so the count is right without running a frame.
  int StarsShown() const {
    int n = 0;
    for (auto& star : w_->end->starObjs) n += star->activeSelf() ? 1 : 0;
    return n;
  }
  // Goes through the three-digit id that the stored data uses, so level 3 is looked up as "003".
  int Record(int level) { return w().data->GetLevelStarById(ThreeDigitId(level)); }

  // Declared before w_ so that it is destroyed after it: the world is given this folder's path and
  // must go first.
  ScratchFolder scratch_;
  std::optional<UiWorld> w_;
};

// A won level --------------------------------------------------------------------------------------

struct WinCase {
  const char* name;
  // Decides, with recordBefore, whether a completion event is due, and whether a next level exists
  // at all.
  int level;
  int ballsLeft;
  std::optional<int> recordBefore;  // stored before the run; the next level then counts as unlocked
  // The stars of this run, not of the record. A replay with no ball left shows one star even when
  // three are stored.
  int starsShown;
  // The better of the old record and this run. It is not cut to the three stars on the panel: four
  // balls left show 3 but store 5.
  int recordAfter;
  bool event;         // "CompleteLevel_" + the level's id
  bool nextUnlocked;  // after the win
};

class WinTest : public EndTest, public testing::WithParamInterface<WinCase> {};

TEST_P(WinTest, StarsRecordsUnlockAndTheFirstCompletionEvent) {
  const WinCase& c = GetParam();
  // Stored progress is "id,stars" entries joined by semicolons, where -1 means unlocked but not
  // yet completed. Level 3 with a record of 3 becomes "003,3;004,-1".
  if (c.recordBefore) {
    engine::PlayerPrefs::SetString("LevelData", ThreeDigitId(c.level) + "," + std::to_string(*c.recordBefore) + ";" +
                                                    ThreeDigitId(c.level + 1) + ",-1");
  } else if (c.level > 1) {
    // A first run of a later level needs that level unlocked but without stars, for example
    // "010,-1". Level 1 is left with no entry at all.
    engine::PlayerPrefs::SetString("LevelData", ThreeDigitId(c.level) + ",-1");
  }
  // The score of 4 plays no part in the checks here. LossTest covers how the score turns into
  // coins.
  Finish(c.level, true, c.ballsLeft, 4);
  const pinflick::EndPanel& end = *w().end;

  EXPECT_TRUE(UiWorld::Shown(&end));
  EXPECT_TRUE(end.levelSuccess);
  EXPECT_EQ(end.levelId, c.level);
  EXPECT_EQ(end.panelTitle->text, "Completed!");
  EXPECT_EQ(end.panelTitle->color, pinflick::ui::kSuccess);
  EXPECT_EQ(StarsShown(), c.starsShown);
  EXPECT_EQ(Record(c.level), c.recordAfter);
  // The bare prefix matches an event for any level, so a count of 0 proves none was sent. The
  // check inside the branch then pins the id.
  EXPECT_EQ(UiWorld::Events("CompleteLevel_"), c.event ? 1 : 0);
  if (c.event) {
    EXPECT_EQ(UiWorld::Events("CompleteLevel_" + ThreeDigitId(c.level)), 1);
  }
  // The flag and the two faces of the button have to agree, with exactly one face active. On the
  // last level a win still leaves the button locked.
  EXPECT_EQ(end.showNextlevel, c.nextUnlocked);
  EXPECT_EQ(end.nextButtonUnLock->activeSelf(), c.nextUnlocked);
  EXPECT_EQ(end.nextButtonLock->activeSelf(), !c.nextUnlocked);
  // Level 91 has no following id to ask about, so the stored unlock is checked only below it.
  if (c.level < kLastLevel) {
    EXPECT_TRUE(w().data->IsLevelUnLockById(ThreeDigitId(c.level + 1)));
  }
  EXPECT_EQ(UiWorld::Played("levelWin"), 1);
  EXPECT_EQ(UiWorld::Played("levelFail"), 0);
}

// A win earns one star plus one for each ball left, so 0, 1 and 2 balls give 1, 2 and 3; level 80
// gives three even with none left. First wins of levels 1, 2, 3, 5, 10 and 80 send the event.
// Levels 6, 7 and 91 send none, nor do the two replays. The row's name ends the test's name, so
// names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Wins, WinTest,
    testing::Values(WinCase{"NoBallLeftOneStar", 1, 0, std::nullopt, 1, 1, true, true},
                    WinCase{"OneBallLeftTwoStars", 3, 1, std::nullopt, 2, 2, true, true},
                    WinCase{"TwoBallsLeftThreeStars", 5, 2, std::nullopt, 3, 3, true, true},
                    WinCase{"LevelSixSendsNoEvent", 6, 2, std::nullopt, 3, 3, false, true},
                    WinCase{"LevelSevenSendsNoEvent", 7, 0, std::nullopt, 1, 1, false, true},
                    WinCase{"EveryFifthLevelSendsItsEvent", 10, 0, std::nullopt, 1, 1, true, true},
                    WinCase{"LevelEightyAlwaysEarnsThreeStars", 80, 0, std::nullopt, 3, 3, true, true},
                    WinCase{"MoreBallsThanStarsShowsEveryStar", 2, 4, std::nullopt, 3, 5, true, true},
                    WinCase{"AWorseReplayKeepsTheBetterRecord", 3, 0, 3, 1, 3, false, true},
                    WinCase{"ABetterReplayRaisesTheRecord", 4, 2, 1, 3, 3, false, true},
                    WinCase{"TheLastLevelUnlocksNothing", kLastLevel, 2, std::nullopt, 3, 3, false, false}),
    [](const testing::TestParamInfo<WinCase>& p) { return std::string(p.param.name); });

TEST_F(EndTest, EachEarnedStarLandsWithAChime) {
  w().Start(2);
  // Given to the panel before the level ends, since the stars land after that. Played then finds
  // the sound by the name "star".
  w().end->starChime = engine::AssetRef{"sounds/star.json"};
  w().StartLevel();
  // One ball left earns two stars, hence the two chimes expected below.
  w().level().mBallNums = 1;
  const int before = UiWorld::Played("star");
  w().gm->EndLevelWon();
  // One second, which covers the second star's delay of 0.25 s and its pop.
  w().Frames(60);
  EXPECT_EQ(UiWorld::Played("star"), before + 2) << "one chime for each of the two stars earned";
}

TEST_F(EndTest, TheEarnedStarsPopOneAfterAnotherAQuarterSecondApart) {
  Finish(2, true, 2, 3);
  for (int i = 0; i < 3; ++i) {
    auto* pop = w().end->starObjs[i]->GetComponent<engine::TweenScale>();
    // The delays are 0, 0.25 and 0.5 s.
    EXPECT_FLOAT_EQ(pop->delay, 0.25f * static_cast<float>(i));
    EXPECT_TRUE(pop->enabled());
    EXPECT_EQ(w().end->starObjs[i]->transform().localScale(), glm::vec3(0.0f))
        << "star " << i << " starts from nothing";
  }
  w().Frames(20);  // 1/3 s: the first star has popped, the third has not begun
  EXPECT_GT(w().end->starObjs[0]->transform().localScale().x, 0.9f);
  EXPECT_EQ(w().end->starObjs[2]->transform().localScale(), glm::vec3(0.0f));
  // Sixty frames in all, one second. The third star starts at 0.5 s, so every pop must be over and
  // resting at exactly full size.
  w().Frames(40);
  for (auto& star : w().end->starObjs) EXPECT_EQ(star->transform().localScale(), glm::vec3(1.0f));
}

// A lost level -------------------------------------------------------------------------------------

struct LossCase {
  const char* name;
  // Whether level 5 was already open from an earlier win. A loss must neither open it nor lock it
  // again.
  bool nextUnlockedBefore;
  int score;
};

class LossTest : public EndTest, public testing::WithParamInterface<LossCase> {};

TEST_P(LossTest, FailedNoStarRecordUntouchedCoinsStillCredited) {
  const LossCase& c = GetParam();
  // Level 4 holds two stars in both variants, so a loss that touched the record would show up as
  // something other than 2.
  engine::PlayerPrefs::SetString("LevelData", c.nextUnlockedBefore ? "004,2;005,-1" : "004,2");
  // Starting from 10 rather than 0 shows that the score is added to the balance and does not
  // replace it.
  engine::PlayerPrefs::SetInt("Coin", 10);
  Finish(4, false, 0, c.score);
  const pinflick::EndPanel& end = *w().end;

  EXPECT_FALSE(end.levelSuccess);
  EXPECT_EQ(end.panelTitle->text, "Failed!");
  EXPECT_EQ(end.panelTitle->color, pinflick::ui::kDanger);
  EXPECT_EQ(StarsShown(), 0);
  EXPECT_EQ(Record(4), 2);
  EXPECT_EQ(end.coinLabel->text, std::to_string(c.score));
  // The score line is twice the pins plus five: 3 pins show 11, 6 show 17 and none show 5.
  EXPECT_EQ(end.scoreLabel->text, std::to_string(c.score * 2 + 5));
  EXPECT_EQ(pinflick::TarvoGameManager::Coin(), 10 + c.score);
  // The shared coin display has to follow the stored balance at once, with no frame run in
  // between.
  EXPECT_EQ(w().coinLabel->text, std::to_string(10 + c.score));
  EXPECT_EQ(end.showNextlevel, c.nextUnlockedBefore);
  EXPECT_EQ(UiWorld::Events("CompleteLevel_"), 0);
  EXPECT_EQ(UiWorld::Played("levelFail"), 1);
}

INSTANTIATE_TEST_SUITE_P(Losses, LossTest,
                         testing::Values(LossCase{"NextLevelLocked", false, 3},
                                         LossCase{"NextLevelUnlockedEarlier", true, 6},
                                         LossCase{"NothingKnockedDown", false, 0}),
                         [](const testing::TestParamInfo<LossCase>& p) { return std::string(p.param.name); });

// The ways on ------------------------------------------------------------------------------------

struct HomeCase {
  const char* name;
  int level;
  bool success;
  int currentLevelAfter;
};

class HomeTest : public EndTest, public testing::WithParamInterface<HomeCase> {};

TEST_P(HomeTest, HomeAdvancesOnlyAfterAWinBelowTheLastLevel) {
  const HomeCase& c = GetParam();
  // Marks the played level as unlocked without stars, so the result depends only on this run.
  engine::PlayerPrefs::SetString("LevelData", ThreeDigitId(c.level) + ",-1");
  Finish(c.level, c.success, 1, 2);
  w().end->ButtonHome();
  EXPECT_EQ(GameManager::CurrentLevel(), c.currentLevelAfter);
  EXPECT_FALSE(UiWorld::Shown(w().end));
  EXPECT_TRUE(UiWorld::Shown(w().menu));
  EXPECT_EQ(w().gm->mGameState, E_GameState::ReadyGame);
  EXPECT_EQ(w().level().levelId, ThreeDigitId(c.currentLevelAfter))
      << "the level a start from the menu plays is loaded";
  // Counted after one frame, by which time the level just played must be gone. A leftover beside
  // the newly loaded one would make two.
  w().Frames(1);
  EXPECT_EQ(w().scene().FindObjectsOfType<pinflick::LevelConfig>().size(), 1u);
}

// Wins move 1 to 2 and 5 to 6. A win on level 91 stays at 91, and a lost level 4 stays at 4.
INSTANTIATE_TEST_SUITE_P(Homes, HomeTest,
                         testing::Values(HomeCase{"WonLevelOne", 1, true, 2}, HomeCase{"WonLevelFive", 5, true, 6},
                                         HomeCase{"WonTheLastLevel", kLastLevel, true, kLastLevel},
                                         HomeCase{"LostLevelFour", 4, false, 4}),
                         [](const testing::TestParamInfo<HomeCase>& p) { return std::string(p.param.name); });

TEST_F(EndTest, NextWhileTheNextLevelIsLockedOnlyBuzzes) {
  // A loss on a fresh store leaves level 2 locked, which is the state this test needs.
  Finish(1, false, 0, 0);
  ASSERT_FALSE(w().end->showNextlevel);
  w().end->ButtonNextGame();
  EXPECT_EQ(UiWorld::Played("buttonWrong"), 1);
  EXPECT_TRUE(UiWorld::Shown(w().end));
  EXPECT_EQ(GameManager::CurrentLevel(), 1);
  EXPECT_EQ(w().gm->mGameState, E_GameState::OverGame);
}

TEST_F(EndTest, NextPlaysTheFollowingLevel) {
  // The win itself unlocks level 2, so Next can go on without any stored progress.
  Finish(1, true, 0, 2);
  w().end->ButtonNextGame();
  EXPECT_EQ(GameManager::CurrentLevel(), 2);
  EXPECT_FALSE(UiWorld::Shown(w().end));
  EXPECT_TRUE(UiWorld::Shown(w().hud));
  EXPECT_EQ(w().hud->levelNum->text, "level 2");
  EXPECT_EQ(w().level().levelId, "002");
  // The running state and the permission to shoot are checked half a second later, not at the
  // press.
  w().Frames(30);
  EXPECT_EQ(w().gm->mGameState, E_GameState::RunGame);
  EXPECT_TRUE(w().gm->mCanShootBall);
}

TEST_F(EndTest, ReplayPlaysTheSameLevelAgain) {
  Finish(3, true, 1, 2);
  w().end->ButtonRepeatGame();
  EXPECT_EQ(GameManager::CurrentLevel(), 3);
  EXPECT_EQ(w().level().levelId, "003");
  // The run ended with one ball left. A full three shows that the level was set up again and not
  // continued.
  EXPECT_EQ(w().level().GetLeftBallNum(), 3);
  EXPECT_TRUE(UiWorld::Shown(w().hud));
  w().Frames(30);
  EXPECT_EQ(w().gm->mGameState, E_GameState::RunGame);
}

// Double coins ---------------------------------------------------------------------------------------

TEST_F(EndTest, AWatchedDoubleCoinsVideoCreditsTheCoinsAgainAndGoesHomeAfterAMoment) {
  engine::PlayerPrefs::SetInt("Coin", 100);
  Finish(2, true, 0, 7);
  // The level's 7 coins are credited when it ends, before any video. The sums below build on this,
  // so the test stops here if it fails.
  ASSERT_EQ(pinflick::TarvoGameManager::Coin(), 107);
  w().end->ButtonAds();
  EXPECT_EQ(UiWorld::Events("AdsToDoubleCoin"), 1);
  EXPECT_EQ(UiWorld::LogCount("AdsToDoubleCoin"), 0) << "the facade writes no log line of its own";
  // The answer carries only a result word, so the facade has to remember what the running video is
  // for.
  EXPECT_EQ(SDKManager::Instance().playAdType, SDKManager::kAdDoubleCoins);
  EXPECT_TRUE(UiWorld::Shown(w().end)) << "nothing changes while the video runs";

  SDKManager::Instance().PlayVideoAdFinished("success");
  EXPECT_EQ(UiWorld::Events("AdsToDoubleCoinOK"), 1);
  // 107 plus the level's 7 again. The coins arrive with the answer, while the way home waits.
  EXPECT_EQ(pinflick::TarvoGameManager::Coin(), 114);
  EXPECT_EQ(UiWorld::Played("doubleCoin"), 1);
  // At 60 frames a second, 17 frames are 0.283 s and 19 are 0.317 s, one on each side of the 0.3 s
  // wait.
  w().Frames(17);
  EXPECT_TRUE(UiWorld::Shown(w().end)) << "before 0.3 s";
  w().Frames(2);
  EXPECT_FALSE(UiWorld::Shown(w().end));
  EXPECT_TRUE(UiWorld::Shown(w().menu));
  EXPECT_EQ(GameManager::CurrentLevel(), 3) << "home after a win moves on";
}

TEST_F(EndTest, AFailedDoubleCoinsVideoChangesNothing) {
  engine::PlayerPrefs::SetInt("Coin", 100);
  Finish(2, true, 0, 7);
  w().end->ButtonAds();
  SDKManager::Instance().PlayVideoAdFinished("fail");
  // Half a second, longer than the 0.3 s a successful answer takes to go home, so a late change
  // would be seen.
  w().Frames(30);
  EXPECT_EQ(pinflick::TarvoGameManager::Coin(), 107);
  EXPECT_TRUE(UiWorld::Shown(w().end));
  EXPECT_EQ(UiWorld::Played("doubleCoin"), 0);
  EXPECT_EQ(UiWorld::Events("AdsToDoubleCoinOK"), 0);
}

TEST_F(EndTest, ADoubleCoinsVideoPaysOnceWhateverItsAnswersRepeat) {
  engine::PlayerPrefs::SetInt("Coin", 100);
  Finish(2, true, 0, 7);
  w().end->ButtonAds();
  SDKManager::Instance().PlayVideoAdFinished("success");
  // The first answer used up the request, so this one finds none waiting. Paying again would give
  // 121.
  SDKManager::Instance().PlayVideoAdFinished("success");
  EXPECT_EQ(pinflick::TarvoGameManager::Coin(), 114) << "the level's coins twice in all, not three times";
  EXPECT_EQ(UiWorld::Events("AdsToDoubleCoinOK"), 1);
  // Zero means that no request is waiting.
  EXPECT_EQ(SDKManager::Instance().waitingRequest(), 0u);
}

// The revive offer -----------------------------------------------------------------------------------

class ReviveTest : public EndTest {
 protected:
  // The last ball is spent with pins still standing and the offer opens, as the after-shot check
  // opens it.
  void OpenOffer() {
    w().Start(1);
    w().StartLevel();
    // One ball is left and then spent through ReduceBallNum, so the count reaches zero by the
    // game's own path.
    w().level().mBallNums = 1;
    w().gm->ReduceBallNum();
    // No shot is simulated, so the state for the offer is set by hand before GameRevive opens it.
    w().gm->isReviveShow = true;
    w().gm->hasRevive = true;
    w().gm->GameRevive();
    ASSERT_TRUE(UiWorld::Shown(w().revive));
  }
};

TEST_F(ReviveTest, WatchingAsksForAReviveVideoAndTheOfferStaysOpen) {
  OpenOffer();
  w().revive->BtnRevive();
  EXPECT_EQ(UiWorld::Events("AdsToRevive"), 1);
  EXPECT_EQ(SDKManager::Instance().playAdType, SDKManager::kAdRevive);
  // Two seconds without an answer: the offer must not run out by itself.
  w().Frames(120);
  EXPECT_TRUE(UiWorld::Shown(w().revive)) << "no back-end answers: the offer stays, with Skip as the way on";
  EXPECT_EQ(w().gm->mGameState, E_GameState::RunGame);
}

TEST_F(ReviveTest, AWatchedVideoGivesThreeBallsAndPlayGoesOn) {
  OpenOffer();
  w().revive->BtnRevive();
  SDKManager::Instance().PlayVideoAdFinished("success");
  EXPECT_EQ(UiWorld::Events("AdsToReviveOK"), 1);
  EXPECT_FALSE(UiWorld::Shown(w().revive));
  EXPECT_FALSE(w().gm->isReviveShow);
  EXPECT_EQ(w().level().GetLeftBallNum(), 3);
  EXPECT_EQ(w().hud->leftBallNum->text, "x3");
  // Shooting may take a few frames to be allowed again, so up to 20 are given.
  EXPECT_TRUE(w().FramesUntil([&] { return w().gm->mCanShootBall; }, 20));
  EXPECT_EQ(w().gm->mGameState, E_GameState::RunGame);
  EXPECT_FALSE(UiWorld::Shown(w().end));
}

struct CancelCase {
  const char* name;
  std::optional<std::string> answer;  // none: Skip pressed
};

class ReviveCancelTest : public ReviveTest, public testing::WithParamInterface<CancelCase> {};

TEST_P(ReviveCancelTest, EndsTheLevelAsFailed) {
  OpenOffer();
  // A given answer goes through a video request, while none presses Skip and never asks for one.
  // Both ways must end in the same state.
  if (GetParam().answer) {
    w().revive->BtnRevive();
    SDKManager::Instance().PlayVideoAdFinished(*GetParam().answer);
  } else {
    w().revive->BtnSkip();
  }
  EXPECT_FALSE(UiWorld::Shown(w().revive));
  EXPECT_FALSE(w().gm->isReviveShow);
  EXPECT_EQ(w().gm->mGameState, E_GameState::OverGame);
  ASSERT_TRUE(UiWorld::Shown(w().end));
  EXPECT_EQ(w().end->panelTitle->text, "Failed!");
  EXPECT_FALSE(UiWorld::Shown(w().hud));
  EXPECT_EQ(UiWorld::Events("AdsToReviveOK"), 0);
}

// Only the exact word "success" revives. "Success" with a capital letter ends the level just as
// "fail" does.
INSTANTIATE_TEST_SUITE_P(Ways, ReviveCancelTest,
                         testing::Values(CancelCase{"Skip", std::nullopt}, CancelCase{"FailedVideo", "fail"},
                                         CancelCase{"AnswerInAnotherCase", "Success"}),
                         [](const testing::TestParamInfo<CancelCase>& p) { return std::string(p.param.name); });

// Only the first answer to a request counts; answers that come with no request waiting, or for a
// request a newer one replaced, are dropped.
struct AnswerOrder {
  const char* name;
  std::vector<std::string> answers;
  bool revived;
};

class ReviveAnswersTest : public ReviveTest, public testing::WithParamInterface<AnswerOrder> {};

TEST_P(ReviveAnswersTest, OneVideoGetsOneOutcome) {
  OpenOffer();
  w().revive->BtnRevive();
  // The answers follow each other with no frame between them, so the request must be closed at
  // once and not on a later update.
  for (const auto& answer : GetParam().answers) SDKManager::Instance().PlayVideoAdFinished(answer);
  w().Frames(30);
  EXPECT_EQ(UiWorld::Events("AdsToReviveOK"), GetParam().revived ? 1 : 0);
  EXPECT_EQ(w().gm->mGameState, GetParam().revived ? E_GameState::RunGame : E_GameState::OverGame);
  // Two successes must leave 3 balls, not 6. After a failure the count stays at the 0 it had when
  // the offer opened.
  EXPECT_EQ(w().level().GetLeftBallNum(), GetParam().revived ? 3 : 0) << "three balls, once";
}

// In the last row the late failure must not end a level that was already revived.
INSTANTIATE_TEST_SUITE_P(Orders, ReviveAnswersTest,
                         testing::Values(AnswerOrder{"SuccessTwice", {"success", "success"}, true},
                                         AnswerOrder{"FailThenSuccess", {"fail", "success"}, false},
                                         AnswerOrder{"SuccessThenFail", {"success", "fail"}, true}),
                         [](const testing::TestParamInfo<AnswerOrder>& p) { return std::string(p.param.name); });

TEST_F(ReviveTest, AnAnswerWithNoRequestWaitingIsDropped) {
  OpenOffer();
  SDKManager::Instance().PlayVideoAdFinished("fail");
  EXPECT_TRUE(UiWorld::Shown(w().revive)) << "no video was asked for: the offer stays";
  w().revive->BtnRevive();
  // Kept so that an answer can still be addressed to this request after the second press has
  // replaced it.
  const uint64_t first = SDKManager::Instance().waitingRequest();
  w().revive->BtnRevive();  // a second press asks again; the first request's answers no longer count
  SDKManager::Instance().VideoAdFinishedFor(first, "fail");
  EXPECT_TRUE(UiWorld::Shown(w().revive));
  // This call names no request and so answers the one now waiting, the second.
  SDKManager::Instance().PlayVideoAdFinished("success");
  EXPECT_EQ(UiWorld::Events("AdsToReviveOK"), 1);
}

TEST_F(ReviveTest, AnAnswerRecordsWhenTheAdvertFinished) {
  OpenOffer();
  // Moves game time away from its start, so a finish time that was never recorded would differ.
  w().Frames(10);
  w().revive->BtnRevive();
  // A failed video is used on purpose: the finish time is recorded for it as well.
  SDKManager::Instance().PlayVideoAdFinished("fail");
  EXPECT_FLOAT_EQ(pinflick::TarvoGameManager::TimeLastAdFinished(), static_cast<float>(w().GameTime()));
}

}  // namespace
