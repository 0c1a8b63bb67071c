// The turn loop of the game scene on real physics: a launch, the pins that go down and are scored,
// the ball spent in the hit zone or at rest, the turn handed back, and the end of the level as a
// win, a loss or a revive. Played the same way twice, it ends the same way.
#include "game_scene.h"
#include "game/playfield/Effects.h"
#include "game/ui/Panels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using game_test::ScratchFolder;
using pinflick::E_GameState;
using playfield_test::GameScene;
using playfield_test::kStraight;
using playfield_test::kWide;

bool Shown(const engine::Ref<pinflick::EndPanel>& p) { return p && p->gameObject().activeSelf(); }
bool Shown(const engine::Ref<pinflick::RevivePanel>& p) { return p && p->gameObject().activeSelf(); }
bool Shown(const engine::Ref<pinflick::GamePanel>& p) { return p && p->gameObject().activeSelf(); }

class TurnTest : public testing::Test {
 protected:
  ScratchFolder scratch_;
};

TEST_F(TurnTest, LaunchHidesThePlaceholderSpendsOneBallClosesTheGateAndSendsTheBallForwards) {
  GameScene g(scratch_.Path(), 1);
  g.Start();
  ASSERT_TRUE(g.gm().mCanShootBall);
  ASSERT_TRUE(g.fakeBallShown());
  ASSERT_EQ(g.ball(), nullptr);
  const int balls = g.level().GetLeftBallNum();
  const glm::vec3 spot = g.level().fakeBall->transform().position();

  g.Drag(g.At(0.5f, 0.6f), g.At(kStraight, 0.3f));
  ASSERT_NE(g.ball(), nullptr) << "the release launched nothing";
  EXPECT_FALSE(g.fakeBallShown());
  EXPECT_EQ(g.level().GetLeftBallNum(), balls - 1);
  EXPECT_FALSE(g.gm().mCanShootBall);
  EXPECT_EQ(g.scene().FindObjectsOfType<pinflick::BowlingBall>().size(), 1u);
  EXPECT_EQ(g.ball()->transform().position(), spot) << "the ball starts where the placeholder stood";

  g.Frames(6);
  ASSERT_NE(g.ball(), nullptr);
  const glm::vec3 v = playfield_test::BodyOf(*g.ball()).velocity();
  EXPECT_GT(v.z, 10.0f);
  EXPECT_GT(g.ball()->transform().position().z, spot.z + 1.0f);
  EXPECT_FALSE(g.gm().mCanShootBall) << "the gate opened while the ball rolls";
  EXPECT_EQ(g.level().GetLeftBallNum(), balls - 1);
}

TEST_F(TurnTest, EveryPinRemovedWasDownAndEarnedOneCoinAndTheLastOneWinsTheLevel) {
  GameScene g(scratch_.Path(), 1);
  g.Start();
  const int pins = g.level().initHitBowlingNums;
  ASSERT_EQ(g.standing(), pins);

  // Each frame, before the frame's removals: every pin removed in it was down.
  std::vector<engine::Ref<pinflick::Bowling>> watched;
  for (auto* p : g.level().Pins()) watched.emplace_back(p);
  int removedUp = 0;
  std::map<const pinflick::Bowling*, bool> seen;
  g.InLateUpdate([&] {
    for (auto& pin : watched) {
      if (pin && pin->removed() && !seen[pin.get()]) {
        seen[pin.get()] = true;
        removedUp += pin->m_isDown ? 0 : 1;
      }
    }
  });

  g.Play("drag 0.5 0.6 0.5 0.3 0.3\n");
  for (int frame = 0; frame < 600 && g.gm().mGameState == E_GameState::RunGame; ++frame) {
    g.Frame();
    ASSERT_EQ(g.score(), pins - g.standing()) << "frame " << frame << ": a coin for each pin removed";
  }
  EXPECT_EQ(removedUp, 0) << "pins that still stood were removed";
  EXPECT_EQ(g.standing(), 0);
  EXPECT_EQ(g.score(), pins);
  EXPECT_EQ(g.gm().mGameState, E_GameState::OverGame);
  ASSERT_TRUE(Shown(g.gm().endPanel));
  EXPECT_TRUE(g.gm().endPanel->levelSuccess);
  EXPECT_FALSE(Shown(g.gm().revivePanel));
  EXPECT_FALSE(Shown(g.gm().gamePanel));
  EXPECT_FALSE(g.gm().mCanShootBall);
  g.Frames(30);
  EXPECT_FALSE(g.fakeBallShown()) << "no next turn after the win";
  EXPECT_FALSE(g.gm().mCanShootBall);
}

// A shot that fells the whole rack is a strike: the view jolts, a burst goes up and "Strike!"
// shows over the field; a lesser hit or a miss is no occasion.
TEST_F(TurnTest, AStrikeShakesTheViewSetsOffABurstAndShowsItsBannerAndALesserHitOrAMissDoesNot) {
  struct Shot {
    const char* name;
    float aim;
    bool strike;
    int pinsAtLeast, pinsAtMost;  // what the shot fells, so that each case is what it says
  };
  constexpr float kGlancing = 0.533f;  // the ball catches the rack's left side
  for (const Shot& shot : {Shot{"strike", kStraight, true, 5, 6}, Shot{"lesser hit", kGlancing, false, 1, 4},
                           Shot{"miss", kWide, false, 0, 0}}) {
    SCOPED_TRACE(shot.name);
    GameScene g(scratch_.Path() / shot.name, 1);
    g.Start();
    engine::GameObject* world = g.scene().Find("World");
    ASSERT_NE(world, nullptr);
    auto* shaker = world->GetComponent<pinflick::CameraShake>();
    ASSERT_NE(shaker, nullptr);
    g.Drag(g.At(0.5f, 0.6f), g.At(shot.aim, 0.3f));
    bool shook = false, burst = false, banner = false;
    for (int frame = 0; frame < 600 && !(shot.strike && shook && burst && banner); ++frame) {
      g.Frame();
      shook = shook || shaker->shake > 0;
      burst = burst || g.scene().Find("StrikeBurst") != nullptr;
      banner = banner || g.scene().Find("Canvas/StrikeBanner") != nullptr;
      if (!shot.strike && g.gm().mCanShootBall) break;  // the turn is over
    }
    EXPECT_EQ(shook, shot.strike);
    EXPECT_EQ(burst, shot.strike);
    EXPECT_EQ(banner, shot.strike);
    if (!shot.strike) {
      EXPECT_GE(g.score(), shot.pinsAtLeast);
      EXPECT_LE(g.score(), shot.pinsAtMost);
    }
  }
}

// The banner pops, holds and fades away by itself; when the strike ends the level it makes way
// for the end panel as soon as it has popped.
TEST_F(TurnTest, TheStrikeBannerGoesAwayByItselfAndSoonerWhenThePanelComes) {
  GameScene g(scratch_.Path(), 1);
  g.Start();
  g.Drag(g.At(0.5f, 0.6f), g.At(kStraight, 0.3f));
  ASSERT_TRUE(g.FramesUntil([&] { return g.scene().Find("Canvas/StrikeBanner") != nullptr; }, 300));
  const double shown = g.now();
  ASSERT_TRUE(g.FramesUntil([&] { return g.gm().mGameState == E_GameState::OverGame; }, 120));
  ASSERT_TRUE(g.FramesUntil([&] { return g.scene().Find("Canvas/StrikeBanner") == nullptr; }, 120));
  EXPECT_LT(g.now() - shown, 0.8) << "the banner lingered over the end panel";
}

TEST_F(TurnTest, BallOffTheEndIsSpentInTheHitZoneAndTheTurnComesBackAFifthOfASecondLater) {
  GameScene g(scratch_.Path(), 1);
  g.Start();
  g.Drag(g.At(0.5f, 0.6f), g.At(kWide, 0.3f));
  glm::vec3 last(0.0f);
  ASSERT_TRUE(g.SpendBall(1200, &last));
  // The hit zone lies just under the lane and across its far end: a ball is spent as soon as it
  // drops off a side or reaches the end, rather than teetering on the edge.
  const bool offASide = last.y < 0.3f && std::abs(last.x) > 6.0f;
  const bool atTheEnd = last.z > 10.3f;
  EXPECT_TRUE(offASide || atTheEnd) << "spent on the lane at " << last.x << ", " << last.y << ", " << last.z;
  const double spent = g.now();
  EXPECT_FALSE(g.gm().mCanShootBall);
  EXPECT_FALSE(g.fakeBallShown());

  ASSERT_TRUE(g.FramesUntil([&] { return g.gm().mCanShootBall; }, 60));
  EXPECT_GE(g.now() - spent, 0.2 - 1e-6);
  EXPECT_LT(g.now() - spent, 0.2 + 2 * game_test::kFrame);
  EXPECT_TRUE(g.fakeBallShown());
  EXPECT_EQ(g.gm().mGameState, E_GameState::RunGame);
  EXPECT_EQ(g.level().GetLeftBallNum(), g.gm().currentLevelConfig->GetLeftBallNum());
  EXPECT_EQ(g.level().GetLeftBallNum(), 2);
  EXPECT_EQ(g.standing(), g.level().initHitBowlingNums);
  EXPECT_EQ(g.score(), 0);
  EXPECT_FALSE(Shown(g.gm().endPanel));
}

TEST_F(TurnTest, BallThatStopsOnTheLaneIsSpentWithinAboutThreeSecondsOfStopping) {
  // Level 11: rolled softly straight ahead, the ball runs into the short wall before the rack and
  // stops there.
  GameScene g(scratch_.Path(), 11);
  g.Start();
  g.Drag(g.At(0.5f, 0.6f), g.At(kStraight, 0.496f));
  double stopped = -1;
  glm::vec3 last(0.0f);
  for (int frame = 0; frame < 900 && g.ball(); ++frame) {
    last = g.ball()->transform().position();
    const float speed = glm::length(playfield_test::BodyOf(*g.ball()).velocity());
    if (speed < 0.1f && stopped < 0) stopped = g.now();
    if (speed >= 0.1f) stopped = -1;
    g.Frame();
  }
  ASSERT_EQ(g.ball(), nullptr) << "the ball was never spent";
  ASSERT_GE(stopped, 0) << "the ball never came to rest";
  EXPECT_GT(last.y, 0.3f) << "it was to stop on the lane";
  EXPECT_LE(g.now() - stopped, 3.0 + game_test::kFrame);
  ASSERT_TRUE(g.NextTurn());
  EXPECT_TRUE(g.gm().mCanShootBall);
  EXPECT_TRUE(g.fakeBallShown());
  EXPECT_EQ(g.level().GetLeftBallNum(), 2);
}

TEST_F(TurnTest, TheLastPinFallingBetweenShotsWinsTheLevel) {
  GameScene g(scratch_.Path(), 1);
  g.Start();
  g.RemovePins(g.standing() - 1);
  ASSERT_EQ(g.standing(), 1);
  ASSERT_EQ(g.gm().mGameState, E_GameState::RunGame) << "the level ended with a pin standing";
  pinflick::Bowling& last = *g.level().Pins().front();
  last.transform().SetRotation(glm::angleAxis(glm::radians(25.0f), glm::vec3(1, 0, 0)));
  ASSERT_TRUE(g.FramesUntil([&] { return g.gm().mGameState != E_GameState::RunGame; }, 300));
  EXPECT_EQ(g.standing(), 0);
  EXPECT_EQ(g.score(), g.level().initHitBowlingNums);
  EXPECT_EQ(g.gm().mGameState, E_GameState::OverGame);
  ASSERT_TRUE(Shown(g.gm().endPanel));
  EXPECT_TRUE(g.gm().endPanel->levelSuccess);
  EXPECT_FALSE(g.gm().mCanShootBall);
  EXPECT_EQ(g.level().GetLeftBallNum(), 3) << "no ball was spent";
}

TEST_F(TurnTest, BallsRunningOutWithMostPinsStandingLoseTheLevel) {
  GameScene g(scratch_.Path(), 1);
  g.Start();
  const int balls = g.level().GetLeftBallNum();
  for (int shot = 1; shot <= balls; ++shot) {
    SCOPED_TRACE("shot " + std::to_string(shot));
    g.Shoot(shot % 2 ? kWide : 1.0f - kWide);
    if (shot < balls) {
      EXPECT_TRUE(g.gm().mCanShootBall);
      EXPECT_FALSE(Shown(g.gm().endPanel));
    }
  }
  EXPECT_EQ(g.level().GetLeftBallNum(), 0);
  EXPECT_EQ(g.standing(), g.level().initHitBowlingNums);
  EXPECT_EQ(g.gm().mGameState, E_GameState::OverGame);
  ASSERT_TRUE(Shown(g.gm().endPanel));
  EXPECT_FALSE(g.gm().endPanel->levelSuccess);
  EXPECT_FALSE(Shown(g.gm().revivePanel));
  EXPECT_FALSE(g.gm().mCanShootBall);
  g.Frames(30);
  EXPECT_FALSE(g.fakeBallShown());
}

enum class Outcome { Won, Revive, Lost };

const char* Name(Outcome o) { return o == Outcome::Won ? "won" : o == Outcome::Revive ? "revive offered" : "lost"; }

Outcome OutcomeOf(GameScene& g) {
  if (Shown(g.gm().revivePanel)) return Outcome::Revive;
  if (Shown(g.gm().endPanel) && g.gm().endPanel->levelSuccess) return Outcome::Won;
  return Outcome::Lost;
}

struct LastBallCase {
  const char* name;
  int level;
  int removedBefore;  // pins removed by hand before the shot
  float endX;         // the drag goes from (0.5, 0.6) to (endX, 0.3)
  Outcome expected;
};

class LastBallTest : public testing::TestWithParam<LastBallCase> {
 protected:
  ScratchFolder scratch_;
};

// With one ball left, the level ends after the shot: won with no pin standing, a revive offered
// while fewer than half the pins stand (once per level), lost otherwise.
TEST_P(LastBallTest, EndsTheLevelWonLostOrWithARevive) {
  const LastBallCase& c = GetParam();
  GameScene g(scratch_.Path(), c.level);
  g.Start();
  g.level().mBallNums = 1;
  g.RemovePins(c.removedBefore);
  g.Shoot(c.endX);
  g.Frames(20);
  const std::string standing =
      std::to_string(g.standing()) + " of " + std::to_string(g.level().initHitBowlingNums) + " standing";
  const Outcome got = OutcomeOf(g);
  EXPECT_EQ(got, c.expected) << Name(got) << " with " << standing;
  EXPECT_FALSE(g.gm().mCanShootBall);
  EXPECT_EQ(g.level().GetLeftBallNum(), 0);
  switch (c.expected) {
    case Outcome::Revive:
      EXPECT_TRUE(g.gm().isReviveShow);
      EXPECT_FALSE(Shown(g.gm().endPanel));
      EXPECT_EQ(g.gm().mGameState, E_GameState::RunGame);
      break;
    case Outcome::Won:
    case Outcome::Lost:
      EXPECT_FALSE(Shown(g.gm().revivePanel));
      EXPECT_EQ(g.gm().mGameState, E_GameState::OverGame) << standing;
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shots, LastBallTest,
    testing::Values(LastBallCase{"StrikeWins", 1, 0, kStraight, Outcome::Won},
                    LastBallCase{"OnePinLeftOffersARevive", 1, 0, 0.474f, Outcome::Revive},
                    LastBallCase{"HalfLeftStandingLoses", 1, 0, 0.535f, Outcome::Lost},
                    LastBallCase{"MissWithAllStandingLoses", 1, 0, kWide, Outcome::Lost},
                    LastBallCase{"MissWithHalfStandingLoses", 1, 3, kWide, Outcome::Lost},
                    LastBallCase{"MissWithUnderHalfStandingOffersARevive", 1, 4, kWide, Outcome::Revive},
                    LastBallCase{"NineOfTenLeftLose", 2, 0, 0.534f, Outcome::Lost},
                    LastBallCase{"MissWithFiveOfTenStandingLoses", 2, 5, kWide, Outcome::Lost},
                    LastBallCase{"MissWithFourOfTenStandingOffersARevive", 2, 6, kWide, Outcome::Revive}),
    [](const testing::TestParamInfo<LastBallCase>& p) { return p.param.name; });

TEST_F(TurnTest, ARevivedLevelGetsThreeBallsAndNoSecondRevive) {
  GameScene g(scratch_.Path(), 1);
  g.Start();
  g.level().mBallNums = 1;
  g.RemovePins(4);
  g.Shoot(kWide);
  ASSERT_EQ(OutcomeOf(g), Outcome::Revive);

  g.gm().revivePanel->Hide(false);
  g.gm().ReviveOK();
  EXPECT_EQ(g.level().GetLeftBallNum(), 3);
  ASSERT_TRUE(g.NextTurn());
  EXPECT_TRUE(g.gm().mCanShootBall);
  EXPECT_TRUE(g.fakeBallShown());

  g.level().mBallNums = 1;
  g.Shoot(kWide);
  g.Frames(20);
  EXPECT_EQ(OutcomeOf(g), Outcome::Lost) << g.standing() << " standing";
  EXPECT_EQ(g.gm().mGameState, E_GameState::OverGame);
}

TEST_F(TurnTest, ABallSpentTwiceInOneFrameHandsTheTurnBackOnce) {
  // The hit zone and the rest check may both report the ball in one frame. Handing the turn back
  // twice would check the end of the level twice: the revive just offered would be taken back.
  GameScene g(scratch_.Path(), 1);
  g.Start();
  g.level().mBallNums = 1;
  g.RemovePins(4);
  g.Drag(g.At(0.5f, 0.6f), g.At(kWide, 0.3f));
  g.Frames(10);
  ASSERT_NE(g.ball(), nullptr);
  g.ball()->IsOutScreen();
  g.ball()->IsOutScreen();
  g.Frames(60);
  EXPECT_EQ(OutcomeOf(g), Outcome::Revive);
  EXPECT_FALSE(Shown(g.gm().endPanel));
  EXPECT_EQ(g.gm().mGameState, E_GameState::RunGame);
}

// What a run shows, frame by frame: the score, the pins standing and where the ball and every pin
// are.
std::vector<std::vector<float>> Trace(const game_test::fs::path& dataDir) {
  GameScene g(dataDir, 2);
  g.Start();
  g.Drag(g.At(0.5f, 0.6f), g.At(0.51f, 0.3f));
  std::vector<std::vector<float>> trace;
  for (int frame = 0; frame < 900; ++frame) {
    g.Frame();
    std::vector<float> row = {static_cast<float>(g.score()), static_cast<float>(g.standing()),
                              static_cast<float>(g.level().GetLeftBallNum()), g.gm().mCanShootBall ? 1.0f : 0.0f};
    if (g.ball()) {
      const glm::vec3 p = g.ball()->transform().position();
      row.insert(row.end(), {p.x, p.y, p.z});
    }
    for (auto* pin : g.level().Pins()) {
      const glm::vec3 p = pin->transform().position();
      const glm::quat q = pin->transform().rotation();
      row.insert(row.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
    trace.push_back(std::move(row));
  }
  return trace;
}

TEST_F(TurnTest, TheSameShotPlayedTwiceEndsExactlyTheSameWay) {
  const auto first = Trace(scratch_.Path() / "first");
  const auto second = Trace(scratch_.Path() / "second");
  ASSERT_EQ(first.size(), second.size());
  for (size_t frame = 0; frame < first.size(); ++frame) {
    ASSERT_EQ(first[frame], second[frame]) << "the runs part at frame " << frame;
  }
  // The shot was one that leaves something to compare: some pins down, some standing.
  EXPECT_GT(first.back()[0], 0.0f);
  EXPECT_GT(first.back()[1], 0.0f);
}

}  // namespace
