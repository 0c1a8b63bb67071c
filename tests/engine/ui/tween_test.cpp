// Tweens: delay, the three styles, the two time sources, restarting, and finishing exactly once
// per play with every handler, the bound one last.
#include "ui_world.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ui_test {
namespace {

using engine::TweenStyle;
using testing::ElementsAre;

constexpr double kStep = 0.05;  // frames of 50 ms keep the sums round

// gtest builds a new fixture for each test, so each starts with an empty journal, and the UiWorld
// member must be alive for Note to record anything.
class TweenTest : public testing::Test {
 protected:
  // Host sits on the same object so that a bound "Finished" has a component to land on. The curve
  // is linear, so x reads as the percentage of the duration played. The lambda copies the name
  // because it runs long after this call has returned.
  engine::TweenPosition& Slide(const std::string& name, float duration = 1.0f, float delay = 0.0f) {
    engine::GameObject* o = world.scene().CreateObject(name, &world.canvasObject->transform());
    o->AddComponent<Host>();
    auto* t = o->AddComponent<engine::TweenPosition>();
    t->from = {0, 0, 0};
    t->to = {100, 0, 0};
    t->duration = duration;
    t->delay = delay;
    t->curve = engine::TweenCurve::Linear;
    t->AddOnFinished([name] { Note(name + " handler"); });
    return *t;
  }
  static float X(const engine::Tween& t) { return t.transform().localPosition().x; }
  // Adding 0.5 rounds to the nearest frame count; plain truncation could lose a frame when a
  // quotient such as 0.45 / 0.05 falls just under 9.
  void Run(double seconds) { world.Run(static_cast<int>(seconds / kStep + 0.5), kStep); }

  UiWorld world;
};

TEST_F(TweenTest, TheDelayHoldsTheStartThenTheValueMovesAlongTheCurve) {
  auto& t = Slide("Slide", 1.0f, 0.5f);
  // A start unlike `from` tells an untouched transform apart from one already set to the tween's
  // first value.
  t.transform().SetLocalPosition({-7, 0, 0});
  Run(0.45);
  EXPECT_FLOAT_EQ(X(t), -7.0f) << "untouched while the delay runs";
  EXPECT_FLOAT_EQ(t.elapsed(), 0.0f);
  // One second has now run: 0.5 s of delay, then half of the 1 s duration, hence 50.
  Run(0.55);
  EXPECT_NEAR(X(t), 50.0f, 1e-3f);
  t.curve = engine::TweenCurve::EaseIn;
  // The position follows from the elapsed time, not from the last position, so a curve swapped
  // midway applies in full on the next frame, at 0.55.
  Run(0.05);
  EXPECT_NEAR(X(t), 100.0f * engine::Ease(engine::TweenCurve::EaseIn, 0.55f), 1e-3f);
}

TEST_F(TweenTest, AOnceTweenShowsItsEndDisablesItselfAndFinishesOnce) {
  auto& t = Slide("Slide", 0.3f);
  Run(0.25);
  EXPECT_TRUE(world.journal.empty());
  // This ends at 0.35 s, past the 0.3 s duration, so the value must stop at 100 rather than
  // overshoot.
  Run(0.1);
  EXPECT_FLOAT_EQ(X(t), 100.0f);
  EXPECT_FALSE(t.enabled());
  EXPECT_TRUE(t.isFinished());
  Run(1.0);
  EXPECT_THAT(world.journal, ElementsAre("Slide handler"));

  // Played again from the start, it finishes once more.
  t.ResetToBeginning();
  t.PlayForward();
  Run(1.0);
  EXPECT_THAT(world.journal, ElementsAre("Slide handler", "Slide handler"));
}

struct Repeat {
  const char* name;
  TweenStyle style;
  double at;  // seconds into a tween of 1 s
  float x;    // from 0 to 100
  float rest = 0.0f;
};

// gtest finds this by argument type, so it must stay in the namespace of Repeat; failures then
// show the case's name.
void PrintTo(const Repeat& r, std::ostream* os) { *os << r.name; }

class RepeatTest : public TweenTest, public testing::WithParamInterface<Repeat> {};

TEST_P(RepeatTest, LoopAndPingPongKeepGoingAndNeverFinish) {
  const Repeat& r = GetParam();
  auto& t = Slide("Slide");
  t.style = r.style;
  t.rest = r.rest;
  t.onFinished = "Finished";
  Run(r.at);
  EXPECT_NEAR(X(t), r.x, 1e-3f);
  // The longest round in the table takes 3 s, so ten more seconds pass several round ends, where a
  // wrong finish would reach the journal.
  Run(10.0);
  EXPECT_TRUE(t.enabled());
  EXPECT_FALSE(t.isFinished());
  EXPECT_TRUE(world.journal.empty()) << testing::PrintToString(world.journal);
}

// Without a rest, ping-pong at 1.25 s is a quarter of the way back, at 75. With a rest, a round is
// the movement plus the rest: the loop's lasts 1 + 2 s, so 3.25 s is 0.25 s into the next;
// ping-pong's lasts 1 + 1 + 1 s, so 2.5 s falls in the rest and 3.5 s is halfway forward again.
INSTANTIATE_TEST_SUITE_P(Styles, RepeatTest,
                         testing::Values(Repeat{"LoopStartsOver", TweenStyle::Loop, 1.25, 25.0f},
                                         Repeat{"PingPongTurnsBack", TweenStyle::PingPong, 1.25, 75.0f},
                                         Repeat{"PingPongComesForwardAgain", TweenStyle::PingPong, 2.25, 25.0f},
                                         // A rest holds the start between rounds, then the next round plays.
                                         Repeat{"LoopRestsAtItsStart", TweenStyle::Loop, 1.5, 0.0f, 2.0f},
                                         Repeat{"LoopPlaysAgainAfterItsRest", TweenStyle::Loop, 3.25, 25.0f, 2.0f},
                                         Repeat{"PingPongRestsAfterComingBack", TweenStyle::PingPong, 2.5, 0.0f, 1.0f},
                                         Repeat{"PingPongPlaysAgainAfterItsRest", TweenStyle::PingPong, 3.5, 50.0f,
                                                1.0f}),
                         [](const testing::TestParamInfo<Repeat>& i) { return std::string(i.param.name); });

// A looping tween with idle rounds: rounds of 2 s (1 s moving, 1 s resting) from 0 to 100.
class IdleRoundsTest : public TweenTest {
 protected:
  engine::TweenPosition& Loop(int rounds) {
    auto& t = Slide("Loop");
    t.style = TweenStyle::Loop;
    t.rest = 1.0f;
    t.idleRounds = rounds;
    return t;
  }
  // The frame between press and release counts as playing time, so tests add 0.05 s for each
  // touch. The release waits for the next Run.
  void Touch() {
    world.Press({0, 0});
    Run(kStep);
    world.Release({0, 0});
  }
};

TEST_F(IdleRoundsTest, TheLoopRestsAtItsStartAfterItsRoundsUntilAPressPlaysItOn) {
  auto& t = Loop(2);
  Run(2.5);
  EXPECT_NEAR(X(t), 50.0f, 1e-3f) << "the second round plays";
  // The total is 4.1 s, just past two rounds of 2 s.
  Run(1.6);
  EXPECT_TRUE(t.isResting());
  EXPECT_FLOAT_EQ(X(t), 0.0f);
  Run(20.0);
  EXPECT_TRUE(t.isResting()) << "nothing but a press wakes it";
  EXPECT_FLOAT_EQ(X(t), 0.0f);

  Touch();
  EXPECT_FALSE(t.isResting());
  // With the touch's own frame this makes 0.5 s since the press, half of the movement.
  Run(0.45);
  EXPECT_NEAR(X(t), 50.0f, 1e-3f) << "it plays on at once, from its start";
  Run(3.6);
  EXPECT_TRUE(t.isResting()) << "two rounds after the press";
  EXPECT_FALSE(t.isFinished());
  EXPECT_TRUE(t.enabled());
}

TEST_F(IdleRoundsTest, APressWhileItPlaysCountsTheRoundsAgainFromTheOneUnderWay) {
  auto& t = Loop(2);
  Run(3.0);
  Touch();  // in the second round: it and one more
  // Now at 5.95 s, the third round is in its own one-second rest, yet isResting is false: it
  // reports only the wait for a press. Untouched, the loop would have stopped at 4 s; now it stops
  // at 6 s.
  Run(2.9);
  EXPECT_FALSE(t.isResting()) << "rested as if untouched";
  Run(0.2);
  EXPECT_TRUE(t.isResting());

  // Reset, it plays its rounds again without a press.
  t.ResetToBeginning();
  EXPECT_FALSE(t.isResting());
  Run(2.5);
  EXPECT_NEAR(X(t), 50.0f, 1e-3f);
}

TEST(TweenCurveTest, AWobbleSwingsBothWaysAndEndsWhereItStarted) {
  float lo = 0.0f, hi = 0.0f;
  for (int i = 0; i <= 100; ++i) {
    const float v = engine::Ease(engine::TweenCurve::Wobble, static_cast<float>(i) / 100.0f);
    // Both extremes start at 0, so the checks below pass only if the curve really goes to each
    // side.
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, -0.5f);
  EXPECT_GT(hi, 0.5f);
  EXPECT_LE(hi, 1.0f);
  EXPECT_FLOAT_EQ(engine::Ease(engine::TweenCurve::Wobble, 0.0f), 0.0f);
  EXPECT_NEAR(engine::Ease(engine::TweenCurve::Wobble, 1.0f), 0.0f, 1e-6f);
}

TEST_F(TweenTest, IgnoringTheTimeScaleRunsOnRealTime) {
  auto& game = Slide("Game");
  auto& real = Slide("Real");
  real.ignoreTimeScale = true;
  engine::Engine::time().timeScale = 0;
  Run(0.5);
  EXPECT_FLOAT_EQ(X(game), 0.0f) << "paused";
  EXPECT_NEAR(X(real), 50.0f, 1e-3f);
  engine::Engine::time().timeScale = 0.5f;
  // At half speed 0.4 s adds 0.2 s to the game tween, giving 20, while the real one goes from 50
  // to 90.
  Run(0.4);
  EXPECT_NEAR(X(game), 20.0f, 1e-3f);
  EXPECT_NEAR(X(real), 90.0f, 1e-3f);
}

TEST_F(TweenTest, ResetToBeginningShowsTheStartAtOnceAndTheDelayCountsAgain) {
  auto& t = Slide("Slide", 1.0f, 0.2f);
  Run(0.7);
  ASSERT_NEAR(X(t), 50.0f, 1e-3f);
  t.ResetToBeginning();
  // No frame has run since the reset, so the reset itself must write the start value.
  EXPECT_FLOAT_EQ(X(t), 0.0f);
  EXPECT_FLOAT_EQ(t.elapsed(), 0.0f);
  Run(0.15);
  EXPECT_FLOAT_EQ(X(t), 0.0f) << "the delay again";
  // This frame uses up the 0.2 s delay; the next 0.1 s moves the value to 10.
  Run(0.05);
  Run(0.1);
  EXPECT_NEAR(X(t), 10.0f, 1e-3f);
}

TEST_F(TweenTest, TheBoundFinishHandlerRunsOnceAfterTheOthers) {
  auto& t = Slide("Slide", 0.1f);
  t.onFinished = "Finished";
  engine::GameObject* other = world.scene().CreateObject("Other");
  other->AddComponent<Host>();
  auto& aimed = Slide("Aimed", 0.1f);
  aimed.onFinished = "Finished";
  // The target redirects only the bound handler, so "Finished" lands on Other's Host while the
  // added handler still notes "Aimed".
  aimed.finishTarget = other;
  Run(1.0);
  EXPECT_THAT(world.journal, ElementsAre("Slide handler", "Slide finished", "Aimed handler", "Other finished"));

  world.journal.clear();
  // This replaces the handler added in Slide. Aimed is not played again, so it adds nothing to the
  // cleared journal.
  t.SetOnFinished([] { Note("only this"); });
  t.ResetToBeginning();
  t.PlayForward();
  Run(1.0);
  EXPECT_THAT(world.journal, ElementsAre("only this", "Slide finished")) << "SetOnFinished leaves the bound one";
}

TEST_F(TweenTest, AlphaAndScaleTweensWriteTheirValues) {
  engine::Widget& w = world.Add("Fade");
  auto* alpha = w.gameObject().AddComponent<engine::TweenAlpha>();
  alpha->from = 1;
  alpha->to = 0;
  alpha->duration = 1;
  alpha->curve = engine::TweenCurve::Linear;
  auto* scale = w.gameObject().AddComponent<engine::TweenScale>();
  scale->from = glm::vec3(0);
  scale->to = glm::vec3(2);
  scale->duration = 1;
  scale->curve = engine::TweenCurve::Linear;
  // Both tweens share one object and run at once, each writing its own property: a quarter of the
  // way, alpha is 1 - 0.25 and scale is 2 * 0.25.
  Run(0.25);
  EXPECT_NEAR(w.alpha, 0.75f, 1e-4f);
  EXPECT_NEAR(w.transform().localScale().x, 0.5f, 1e-4f);
}

}  // namespace
}  // namespace ui_test
