// The rewards of the game scene, played as a player would: the coins credited at the end of a
// level fly to the coin pill, which counts up as they land and ends on the stored balance; three
// stars throw confetti once; a refused tap shakes the widget tapped; a ball that has stopped shows
// a ring closing round it until it is spent.
#include "reward_scene.h"

#include "engine/ui/number_roll.h"
#include "engine/ui/shake.h"
#include "engine/ui/widget.h"
#include "game/core/TarvoGameManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using game_test::ScratchFolder;
using playfield_test::RewardScene;

// The sums below start from here: a win with 6 pins ends on 46, and on 52 once doubled.
constexpr int kStartBalance = 40;

// std::stoi throws on text with no leading number, so a blank label ends the test with an
// exception instead of reading as 0.
int Shown(const engine::Label& label) { return std::stoi(label.text); }

// Open() must come first in a test: g(), end() and pill() reach through s_, which is empty until
// then. s_ is declared after scratch_, so the scene is destroyed before the folder its data lives
// in.
class RewardTest : public testing::Test {
 protected:
  // The game scene at the menu over level 1, the player holding kStartBalance coins.
  RewardScene& Open() {
    s_.emplace(scratch_.Path());
    pinflick::TarvoGameManager::SetCoin(kStartBalance);
    // A change of zero coins, made so that the pill takes up the balance just stored behind its
    // back. WatchFlight compares the pill with that number before anything flies.
    g().gm().UpdateCoin(0);
    g().Frames(30);
    return *s_;
  }
  playfield_test::GameScene& g() { return s_->g(); }
  pinflick::EndPanel& end() { return *g().gm().endPanel; }
  engine::Label& pill() { return *g().gm().coinLabel; }

  // Level 1 ended with `score` pins removed and `ballsLeft` balls unthrown.
  void Finish(bool success, int score, int ballsLeft = 0) {
    g().Start();
    // Score and balls are written straight into the game instead of being played for, so that the
    // outcome is known exactly. They go in before the end call because the credit is checked as
    // soon as that call returns.
    g().gm().mGameScore = score;
    g().level().mBallNums = ballsLeft;
    if (success) {
      g().gm().EndLevelWon();
    } else {
      g().gm().EndLevelLost();
    }
  }

  ScratchFolder scratch_;
  std::optional<RewardScene> s_;
};

// Coins ------------------------------------------------------------------------------------------------

// Frames until the flight is over, checking as it goes that the pill counts up only as coins land:
// it never goes back, never passes the stored balance, and shows it only once every coin is in.
// Returns how many different numbers it showed on the way.
int WatchFlight(playfield_test::GameScene& g, const pinflick::CoinFlight& flight, engine::Label& pill, int from) {
  // Each change of the number counts as one step: 40, 42, 45, 46 gives 3, while a jump from 40 to
  // 46 gives 1. The callers therefore ask for more than 1.
  int last = Shown(pill), steps = 0;
  EXPECT_EQ(last, from) << "the pill jumped before any coin flew";
  // Running out of the 300 frames is not a failure here; the callers catch an unfinished count by
  // comparing the pill with the balance afterwards.
  for (int frame = 0; frame < 300; ++frame) {
    g.Frame();
    const int now = Shown(pill);
    EXPECT_GE(now, last) << "frame " << frame << ": the pill counted down";
    EXPECT_LE(now, pinflick::TarvoGameManager::Coin()) << "frame " << frame;
    // The strict comparison holds just while coins are in the air. Once the last has landed the
    // pill may equal the balance, even if the flight has not yet ended.
    if (flight.flying() && flight.coinsInFlight() > 0) {
      EXPECT_LT(now, pinflick::TarvoGameManager::Coin())
          << "frame " << frame << ": all counted with coins still in the air";
    }
    steps += now != last ? 1 : 0;
    last = now;
    // Both conditions are needed: the flight can be over while the label is still rolling to its
    // last number. The pill's object must carry a NumberRoll, as it is used without a null check.
    if (!flight.flying() && !pill.gameObject().GetComponent<engine::NumberRoll>()->rolling()) break;
  }
  return steps;
}

struct CreditCase {
  const char* name;
  bool success;
  int score;
  bool doubled;  // the double-coins video is watched after the first flight
};

class CreditTest : public RewardTest, public testing::WithParamInterface<CreditCase> {};

TEST_P(CreditTest, TheCoinsFlyToThePillWhichCountsUpAsTheyLandAndEndsOnTheStoredBalance) {
  const CreditCase& c = GetParam();
  Open();
  pinflick::CoinFlight& flight = *end().coinFlight;
  Finish(c.success, c.score);
  // The store is ahead of the pill from here on: for the "Won" case it holds 46 while the pill
  // still reads 40.
  EXPECT_EQ(pinflick::TarvoGameManager::Coin(), kStartBalance + c.score) << "credited at once";
  ASSERT_TRUE(flight.flying());
  int seenInFlight = 0;
  // The assignment inside the condition keeps the peak, and the wait ends once two coins are in
  // the air together. No coin may have changed the pill by then, since WatchFlight first expects
  // the starting balance.
  ASSERT_TRUE(g().FramesUntil([&] { return (seenInFlight = std::max(seenInFlight, flight.coinsInFlight())) > 1; }, 120))
      << "no coins took off";
  EXPECT_GT(WatchFlight(g(), flight, pill(), kStartBalance), 1) << "the pill jumped to the balance";
  EXPECT_EQ(Shown(pill()), kStartBalance + c.score);

  if (c.doubled) {
    // Called directly, in place of watching a video. It credits the score a second time, so this
    // flight counts from 46 to 52 in the "DoubleCoins" case.
    end().PlayAdsSuccess();
    ASSERT_TRUE(flight.flying());
    EXPECT_GT(WatchFlight(g(), flight, pill(), kStartBalance + c.score), 1);
    EXPECT_TRUE(g().gm().menuPanel->gameObject().activeSelf()) << "home after the doubled coins";
  }
  EXPECT_EQ(Shown(pill()), pinflick::TarvoGameManager::Coin()) << "the pill ends on the stored balance";
  EXPECT_EQ(pinflick::TarvoGameManager::Coin(), kStartBalance + c.score * (c.doubled ? 2 : 1));
  EXPECT_EQ(flight.coinsInFlight(), 0);
  EXPECT_FALSE(flight.enabled()) << "a flight that is over costs nothing";
}

INSTANTIATE_TEST_SUITE_P(Credits, CreditTest,
                         testing::Values(CreditCase{"Won", true, 6, false}, CreditCase{"Lost", false, 3, false},
                                         CreditCase{"WonManyCoins", true, 23, false},
                                         CreditCase{"DoubleCoins", true, 6, true}),
                         [](const testing::TestParamInfo<CreditCase>& p) { return std::string(p.param.name); });

TEST_F(RewardTest, NoCoinsNoFlightAndReplayingAtOnceShowsTheBalanceWhenThePillComesBack) {
  Open();
  pinflick::CoinFlight& flight = *end().coinFlight;
  Finish(false, 0);
  EXPECT_FALSE(flight.flying()) << "nothing to fly";

  // Leaves the lost level's end panel, so that the next Finish starts and ends a fresh level on
  // the same scene.
  end().ButtonRepeatGame();
  Finish(true, 6);
  ASSERT_TRUE(flight.flying());
  g().Frames(2);
  end().ButtonRepeatGame();  // before the coins took off: the pill goes with the HUD
  g().Frames(5);
  EXPECT_FALSE(flight.flying());
  EXPECT_EQ(flight.coinsInFlight(), 0);
  // An interrupted flight must not lose coins from view: the pill reads 46 although none of the 6
  // landed.
  EXPECT_EQ(Shown(pill()), pinflick::TarvoGameManager::Coin());
}

// Confetti ---------------------------------------------------------------------------------------------

class ConfettiTest : public RewardTest, public testing::WithParamInterface<int> {};

TEST_P(ConfettiTest, OnlyThreeStarsThrowConfettiAndOnlyOnce) {
  const int stars = GetParam();
  Open();
  pinflick::Confetti& confetti = *end().confetti;
  // Stars follow from the balls left: 0, 1 or 2 unthrown give one, two or three stars.
  Finish(true, 6, stars - 1);
  int most = 0;
  // The peak is kept because the pieces are gone again by the end of these four seconds; a count
  // taken afterwards could not tell a finished burst from none.
  for (int frame = 0; frame < 240; ++frame) {
    g().Frame();
    most = std::max(most, confetti.piecesShown());
  }
  EXPECT_EQ(most > 0, stars == 3) << stars << " stars";
  EXPECT_EQ(confetti.piecesShown(), 0) << "still falling after four seconds";
  EXPECT_FALSE(confetti.enabled());
  g().Frames(60);
  EXPECT_EQ(confetti.piecesShown(), 0) << "a second burst";
}

INSTANTIATE_TEST_SUITE_P(Stars, ConfettiTest, testing::Values(1, 2, 3));

// Refused taps -----------------------------------------------------------------------------------------

struct RefusalCase {
  const char* name;
  std::function<void(playfield_test::GameScene&)> open;  // puts the refusing widget on screen
  const char* handler;
  // Zero-based among the shown widgets with this handler, so 3 is the fourth level tile.
  int index;
};

class RefusalTest : public RewardTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, TheTappedWidgetShakesItsHeadAndNothingElseChanges) {
  const RefusalCase& c = GetParam();
  Open();
  c.open(g());
  g().Frames(40);
  // Widget() passes over disabled buttons, so a refusing button has to stay enabled: the refusal
  // comes from its handler, not from a dead button.
  engine::GameObject* widget = s_->Widget(c.handler, c.index);
  ASSERT_NE(widget, nullptr);
  // Read after the 40 frames above, so that movement while the panel opens is not mistaken for the
  // shake's.
  const glm::vec3 rest = widget->transform().localPosition();
  const int level = pinflick::GameManager::CurrentLevel();
  const std::string ball = pinflick::GameManager::CurrentCharId();

  s_->Tap(c.handler, c.index);
  auto* shake = widget->GetComponent<engine::Shake>();
  ASSERT_NE(shake, nullptr) << "no shake";
  auto* w = widget->GetComponent<engine::Widget>();
  float widest = 0.0f;
  bool tinted = false;
  // Sampled before each frame runs, so the state left by the tap's own two frames counts too. The
  // 30 frames must also outlast the shake, as exact zeros are expected after them.
  for (int frame = 0; frame < 30; ++frame) {
    widest = std::max(widest, std::abs(w->nudge.x));
    tinted = tinted || w->flash.a > 0.0f;
    g().Frame();
  }
  EXPECT_GT(widest, 4.0f) << "it hardly moved";
  EXPECT_TRUE(tinted);
  EXPECT_EQ(w->nudge, glm::vec2(0.0f)) << "not back at rest";
  EXPECT_EQ(w->flash.a, 0.0f);
  EXPECT_FALSE(shake->enabled()) << "a shake that is over costs nothing";
  // The shake works through the widget's nudge, an offset apart from the transform, so the
  // position must match exactly.
  EXPECT_EQ(widget->transform().localPosition(), rest) << "the shake is only drawn";
  EXPECT_EQ(pinflick::GameManager::CurrentLevel(), level);
  EXPECT_EQ(pinflick::GameManager::CurrentCharId(), ball);
  EXPECT_EQ(pinflick::TarvoGameManager::Coin(), kStartBalance);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    testing::Values(
        RefusalCase{"LockedLevel", [](auto& g) { g.gm().menuPanel->ButtonLevelMap(); }, "ButtonLevel", 3},
        RefusalCase{"BallTooDear", [](auto& g) { g.gm().menuPanel->ButtonBallMap(); }, "ButtonSelect", 8},
        RefusalCase{"LanguageLeft", [](auto& g) { g.gm().menuPanel->ButtonSetting(); }, "ButtonLanguageLeft", 0},
        RefusalCase{"LanguageRight", [](auto& g) { g.gm().menuPanel->ButtonSetting(); }, "ButtonLanguageRight", 0},
        RefusalCase{"NextLevelLocked",
                    [](auto& g) {
                      // The level is lost with no pin felled, so nothing is credited and the
                      // balance check at the end of the test still finds 40.
                      g.Start();
                      g.gm().EndLevelLost();
                    },
                    "ButtonNextGame", 0}),
    [](const testing::TestParamInfo<RefusalCase>& p) { return std::string(p.param.name); });

// The ball at rest -------------------------------------------------------------------------------------

TEST_F(RewardTest, AStoppedBallShowsARingClosingRoundItUntilItIsSpent) {
  Open();
  g().Start();
  // A null from Find stands for "no ring shown", which is why the lookup is repeated every frame
  // instead of keeping a pointer.
  engine::GameObject* ring = g().scene().Find("Canvas/GamePanel/RestRing/Ring");
  ASSERT_EQ(ring, nullptr) << "a ring before any ball";
  g().Drag(g().At(0.5f, 0.6f), g().At(0.5f, 0.48f), 6);  // a soft roll that stops on the lane
  ASSERT_NE(g().ball(), nullptr);
  int framesShown = 0;
  float firstSize = 0.0f, lastSize = 0.0f;
  bool shownWhileRolling = false;
  while (g().ball()) {
    g().Frame();
    engine::GameObject* shown = g().scene().Find("Canvas/GamePanel/RestRing/Ring");
    // Fetched again after the frame, which may have removed the ball; the loop's own check was
    // made before it.
    const pinflick::BowlingBall* ball = g().ball();
    if (ball && !ball->isOutScreen && !ball->IsStill()) shownWhileRolling = shownWhileRolling || shown;
    if (!shown) continue;
    lastSize = shown->GetComponent<engine::Widget>()->size.x;
    // The first size is taken once and the last is overwritten on every frame with a ring. A ring
    // first seen at 100 must thus end below 60.
    if (framesShown++ == 0) firstSize = lastSize;
    ASSERT_LT(framesShown, 600) << "the ball was never spent";
  }
  EXPECT_GT(framesShown, 30) << "the wait before the ball was spent showed no ring";
  EXPECT_LT(lastSize, firstSize * 0.6f) << "the ring does not close in";
  EXPECT_FALSE(shownWhileRolling);
  // The ring gets one more frame after the ball has gone before it must have disappeared.
  g().Frame();
  EXPECT_EQ(g().scene().Find("Canvas/GamePanel/RestRing/Ring"), nullptr) << "the ring outlived the ball";
}

}  // namespace
