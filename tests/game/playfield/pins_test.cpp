// Pins on real physics: when one counts as down (a lean of its up axis in any direction), that a
// pin left alone never does, that one knocked over head-on is removed, and that a pin or the ball
// asked to go more than once in a frame is scored, shown and heard once.
#include "field_world.h"
#include "game/playfield/LevelConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using pinflick::Bowling;
using playfield_test::BodyOf;
using playfield_test::FieldWorld;

// The lean past which a pin counts as down: the angle a quaternion component of 0.005 stands for.
const float kDownLean = 2.0f * std::asin(0.005f);

struct LeanCase {
  const char* name;
  glm::vec3 axis;
  float degrees;
  bool down;
};

class PinLeanTest : public testing::TestWithParam<LeanCase> {};

// The pin has no body here: only its lean decides.
TEST_P(PinLeanTest, CountsAsDownByTheLeanOfItsUpAxisInAnyDirection) {
  const LeanCase& c = GetParam();
  FieldWorld w;
  Bowling& pin = *w.scene().CreateObject("Bowling")->AddComponent<Bowling>();
  pin.transform().SetPosition({0, 0, 2});
  // Turned about the vertical first, so that the lean is taken in the world, not the pin's axes.
  pin.transform().SetRotation(glm::angleAxis(glm::radians(c.degrees), glm::normalize(c.axis)) *
                              glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 1, 0)));
  w.Frame();
  EXPECT_EQ(pin.m_isDown, c.down) << "lean " << glm::degrees(pin.Lean()) << " degrees";
  // A pin that is down and lies still is removed once it has settled; one that is not stays.
  engine::Ref<Bowling> ref(&pin);
  w.Frames(12);
  EXPECT_EQ(!ref, c.down);
}

INSTANTIATE_TEST_SUITE_P(Leans, PinLeanTest,
                         testing::Values(LeanCase{"Upright", {1, 0, 0}, 0.0f, false},
                                         LeanCase{"JustUnderTheLimit", {1, 0, 0}, 0.5f, false},
                                         LeanCase{"ForwardsAboutX", {1, 0, 0}, 0.7f, true},
                                         LeanCase{"BackwardsAboutX", {-1, 0, 0}, 0.7f, true},
                                         LeanCase{"SidewaysAboutZ", {0, 0, 1}, 0.7f, true},
                                         LeanCase{"Diagonally", {1, 0, -1}, 0.7f, true},
                                         LeanCase{"FlatOnItsFront", {1, 0, 0}, 90.0f, true},
                                         LeanCase{"UpsideDown", {0, 0, 1}, 180.0f, true}),
                         [](const testing::TestParamInfo<LeanCase>& p) { return p.param.name; });

TEST(Pin, LeftAloneItNeitherDriftsNorSinksNorCountsAsDown) {
  FieldWorld w;
  Bowling& pin = w.Pin({0.5f, 0, 2});
  w.Frame();
  const glm::vec3 start(0.5f, 0, 2);
  float worstMove = 0, worstLean = 0;
  for (int frame = 0; frame < 600; ++frame) {
    w.Frame();
    worstMove = std::max(worstMove, glm::distance(pin.transform().position(), start));
    worstLean = std::max(worstLean, pin.Lean());
    ASSERT_FALSE(pin.m_isDown) << "frame " << frame;
  }
  EXPECT_LE(worstMove, 0.001f);
  EXPECT_LT(worstLean, kDownLean);
  EXPECT_FALSE(pin.removed());
}

TEST(Pin, KnockedHeadOnItFallsForwardsAboutXAndIsRemovedForACoin) {
  FieldWorld w;
  pinflick::GameManager& gm = w.Game();
  Bowling& pin = w.Pin({0, 0, 2});
  pinflick::BowlingBall& ball = w.Ball({0, 0, -1});
  BodyOf(ball).SetVelocity({0, 0, 5});
  engine::Ref<Bowling> ref(&pin);

  // How it leaned in the frame in which it first counted as down.
  glm::vec3 upWhenDown(0.0f);
  glm::quat turnWhenDown(1, 0, 0, 0);
  const bool down = w.FramesUntil(
      [&] {
        if (!ref || !ref->m_isDown) return !ref;
        upWhenDown = ref->transform().up();
        turnWhenDown = ref->transform().rotation();
        return true;
      },
      120);
  ASSERT_TRUE(down && ref) << "the pin never counted as down";
  EXPECT_GT(std::abs(upWhenDown.z), 3.0f * std::abs(upWhenDown.x)) << "it leaned sideways, not forwards";
  // Its turn has next to no z part: a test of that part alone would not have seen it go down.
  EXPECT_LT(std::abs(turnWhenDown.z), 0.005f);

  ASSERT_TRUE(w.FramesUntil([&] { return !ref; }, 300)) << "the pin was not removed within 5 s";
  EXPECT_EQ(gm.mGameScore, 1);
  EXPECT_EQ(w.Count("PinPop"), 1);
}

// A pin asked to go twice in one frame, in each of the ways the game can ask.
struct TwiceCase {
  const char* name;
  // Whether `ask` runs in the frame in which the pin's own settle check removes it (from a
  // LateUpdate of that frame), rather than between two frames. The pin lies on its front already.
  bool inItsOwnCheckFrame;
  std::function<void(Bowling&, pinflick::Bomb&, pinflick::LevelConfig&)> ask;
};

class PinRemovedTwiceTest : public testing::TestWithParam<TwiceCase> {};

TEST_P(PinRemovedTwiceTest, ScoresOnceAndShowsOneEffect) {
  const TwiceCase& c = GetParam();
  FieldWorld w;
  pinflick::GameManager& gm = w.Game();
  pinflick::SoundManager& sound = w.Sound();
  engine::GameObject* levelObject = w.scene().CreateObject("Level");
  engine::GameObject* anchor = w.scene().CreateObject("BowlingAnchor", &levelObject->transform());
  auto* level = levelObject->AddComponent<pinflick::LevelConfig>();
  level->bowlingAnchor = anchor;
  // Two pins, so that removing one does not end the level; the one asked about lies on its front.
  Bowling& pin = w.Pin({0, 0.16f, 2}, &anchor->transform());
  pin.transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
  w.Pin({-8, 0, 2}, &anchor->transform());
  pinflick::Bomb& bomb = w.BombAt({1.5f, 0, 2});
  w.Frame();
  ASSERT_TRUE(pin.m_isDown);
  engine::Ref<Bowling> ref(&pin);

  if (c.inItsOwnCheckFrame) {
    bool asked = false;
    w.InLateUpdate([&, ref] {
      if (!asked && ref && ref->removed()) {
        asked = true;
        c.ask(*ref, bomb, *level);
      }
    });
    ASSERT_TRUE(w.FramesUntil([&] { return asked; }, 120)) << "the pin never settled";
  } else {
    c.ask(pin, bomb, *level);
    w.Frame();
  }
  EXPECT_FALSE(ref) << "the pin is still there";
  EXPECT_EQ(gm.mGameScore, 1);
  EXPECT_EQ(w.Count("PinPop"), 1);
  EXPECT_EQ(sound.playedCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PinRemovedTwiceTest,
    testing::Values(
        TwiceCase{"DestroySelfTwice", false,
                  [](Bowling& pin, pinflick::Bomb&, pinflick::LevelConfig&) {
                    pin.DestroySelf();
                    pin.DestroySelf();
                  }},
        TwiceCase{"RemovedThenCaughtInAnExplosion", false,
                  [](Bowling& pin, pinflick::Bomb& bomb, pinflick::LevelConfig&) {
                    pin.DestroySelf();
                    bomb.Explosion();
                  }},
        TwiceCase{"ExplosionThenTheSweepOfFallenPins", false,
                  [](Bowling&, pinflick::Bomb& bomb, pinflick::LevelConfig& level) {
                    bomb.Explosion();
                    level.DestoryIsDownBowling();
                  }},
        TwiceCase{"SweepOfFallenPinsThenItsOwnCheck", false,
                  [](Bowling&, pinflick::Bomb&, pinflick::LevelConfig& level) { level.DestoryIsDownBowling(); }},
        TwiceCase{"ExplosionInTheFrameOfItsOwnCheck", true,
                  [](Bowling&, pinflick::Bomb& bomb, pinflick::LevelConfig&) { bomb.Explosion(); }},
        TwiceCase{"SweepInTheFrameOfItsOwnCheck", true,
                  [](Bowling&, pinflick::Bomb&, pinflick::LevelConfig& level) { level.DestoryIsDownBowling(); }}),
    [](const testing::TestParamInfo<TwiceCase>& p) { return p.param.name; });

TEST(Ball, RemovedTwiceShowsOneEffectAndPlaysOneSound) {
  FieldWorld w;
  pinflick::SoundManager& sound = w.Sound();
  pinflick::BowlingBall& ball = w.Ball({0, 0, 0});
  engine::Ref<pinflick::BowlingBall> ref(&ball);
  w.Frame();
  ball.DestroySelf();
  ball.DestroySelf();
  w.Frame();
  EXPECT_FALSE(ref);
  EXPECT_EQ(w.Count("BallPop"), 1);
  EXPECT_EQ(sound.playedCount(), 1);
}

}  // namespace
