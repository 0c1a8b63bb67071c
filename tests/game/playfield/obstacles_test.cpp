// Obstacles on real physics: sliding walls (and MoveXY, which slides the same way), rising walls,
// turning walls and circles, speed pads and the triggers that are not speed pads.
#include "field_world.h"
#include "game/playfield/MoveXY.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

using pinflick::ObstacleItem;
using pinflick::ObstacleType;
using playfield_test::BodyOf;
using playfield_test::FieldWorld;

// A sliding wall, either an obstacle of type MoveWall or a MoveXY on a plain wall.
struct Slider {
  // Both pointers reach into components that live in the FieldWorld, so a test reads the live
  // state after each frame. They must not be used once that world is gone.
  engine::Transform* transform = nullptr;
  bool* towardsPlus = nullptr;
};

enum class SliderKind { MoveWall, MoveXY };

// Hides the difference between the two movers, so that one set of tests covers both. Speed is in
// units per second, and length is the reach to either side of the starting place, so the full
// track is twice the length.
Slider MakeSlider(FieldWorld& w, SliderKind kind, glm::vec3 at, bool alongX, float speed, float length) {
  if (kind == SliderKind::MoveWall) {
    ObstacleItem& item = w.Obstacle(ObstacleType::MoveWall, at, [&](ObstacleItem& o) {
      o.isMoveX = alongX;
      o.moveSpeed = speed;
      o.moveLengthAbs = length;
    });
    return {&item.transform(), &item.initMoveDir};
  }
  ObstacleItem& wall = w.Obstacle(ObstacleType::StaticWall, at);
  auto* mover = wall.gameObject().AddComponent<pinflick::MoveXY>();
  mover->isMoveX = alongX;
  mover->moveSpeed = speed;
  mover->moveLengthAbs = length;
  return {&wall.transform(), &mover->initMoveDir};
}

class SlidingWallTest : public testing::TestWithParam<SliderKind> {
 protected:
  FieldWorld w_;
};

// With a length of 0 both bounds lie on the starting place, so each frame ends on a bound. The
// flag is false after frame 1 and true after frame 2. The position is compared exactly, so even a
// tiny drift fails.
TEST_P(SlidingWallTest, WithNoRangeItTurnsEveryFrameAndStaysPut) {
  const glm::vec3 at(1.0f, 0.0f, 2.0f);
  Slider s = MakeSlider(w_, GetParam(), at, true, 2.0f, 0.0f);
  for (int frame = 1; frame <= 12; ++frame) {
    w_.Frame();
    ASSERT_EQ(s.transform->position(), at) << "frame " << frame;
    ASSERT_EQ(*s.towardsPlus, frame % 2 == 0) << "frame " << frame << ": the direction must flip every frame";
  }
}

TEST_P(SlidingWallTest, ALongFrameLandsExactlyOnTheBoundAndTurns) {
  // Raised so that the 2 s frames below count in full. With a lower limit on frame time the wall
  // would travel less than 4 units, and the positions below would not hold.
  engine::Engine::time().maximumDeltaTime = 5.0f;
  Slider s = MakeSlider(w_, GetParam(), {0, 0, 0}, true, 2.0f, 3.0f);
  w_.Frame();  // starts it
  const float start = s.transform->position().x;

  // The wall starts close to 0, and 2 units/s for 2 s would carry it to about 4, so it must be
  // held at 3. The comparison is exact because the bound itself is expected, not a rounded sum.
  w_.Frame(2.0);  // 4 units of travel: past the +3 bound
  EXPECT_EQ(s.transform->position().x, 3.0f) << "from " << start;
  EXPECT_FALSE(*s.towardsPlus);

  w_.Frame(2.0);  // back to -1, inside the range
  EXPECT_FLOAT_EQ(s.transform->position().x, -1.0f);
  // From -1 another 4 units would end at -5, so the wall is held at -3 and the direction becomes
  // plus again.
  w_.Frame(2.0);  // past the -3 bound
  EXPECT_EQ(s.transform->position().x, -3.0f);
  EXPECT_TRUE(*s.towardsPlus);
  w_.Frame();
  EXPECT_GT(s.transform->position().x, -3.0f) << "after the bound it heads back in";
}

TEST_P(SlidingWallTest, AlongZKeepsXAndYAndReachesBothBounds) {
  const glm::vec3 at(1.5f, 0.25f, -2.0f);
  Slider s = MakeSlider(w_, GetParam(), at, false, 3.0f, 1.0f);
  // Each starts at the opposite extreme, so the first frame replaces both.
  float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
  // Reaching both bounds from the centre takes 1 + 2 = 3 units, which is one second at speed 3, so
  // the frames together must last longer than that.
  for (int frame = 0; frame < 200; ++frame) {
    w_.Frame();
    const glm::vec3 p = s.transform->position();
    ASSERT_EQ(p.x, at.x) << "frame " << frame;
    ASSERT_EQ(p.y, at.y) << "frame " << frame;
    lo = std::min(lo, p.z);
    hi = std::max(hi, p.z);
  }
  // The range is measured from where the wall was placed: z = -2 with a length of 1 gives -3 to
  // -1.
  EXPECT_EQ(lo, -3.0f);
  EXPECT_EQ(hi, -1.0f);
}

INSTANTIATE_TEST_SUITE_P(Movers, SlidingWallTest, testing::Values(SliderKind::MoveWall, SliderKind::MoveXY),
                         [](const testing::TestParamInfo<SliderKind>& p) {
                           return p.param == SliderKind::MoveWall ? "MoveWall" : "MoveXY";
                         });

// A wall placed outside its range, with the height and direction expected after a single frame.
struct RiseCase {
  const char* name;
  float startY;
  float top;
  float firstFrameY;
  bool rising;
};

class RisingWallTest : public testing::TestWithParam<RiseCase> {};

// The range runs from 0 up to the top and does not depend on the placement: a wall put at 5.0 with
// a length of 1.6 comes down to 1.6, not to 6.6. One put at -1.0 is lifted to 0 and then rises.
TEST_P(RisingWallTest, PlacedOutsideItsRangeIsBroughtBackInItsFirstFrame) {
  const RiseCase& c = GetParam();
  FieldWorld w;
  ObstacleItem& wall = w.Obstacle(ObstacleType::MoveUpWall, {0, c.startY, 1}, [&](ObstacleItem& o) {
    o.moveUpSpeed = 1.2f;
    o.moveUpLengthAbs = c.top;
  });
  w.Frame();
  EXPECT_EQ(wall.transform().position().y, c.firstFrameY);
  EXPECT_EQ(wall.initMoveDir, c.rising);
  for (int frame = 0; frame < 300; ++frame) {
    w.Frame();
    const float y = wall.transform().position().y;
    ASSERT_GE(y, 0.0f) << "frame " << frame;
    ASSERT_LE(y, c.top) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(Placements, RisingWallTest,
                         testing::Values(RiseCase{"AboveTheTop", 5.0f, 1.6f, 1.6f, false},
                                         RiseCase{"BelowTheGround", -1.0f, 1.6f, 0.0f, true}),
                         [](const testing::TestParamInfo<RiseCase>& p) { return p.param.name; });

struct TurnCase {
  const char* name;
  ObstacleType type;
  float degreesPerFrame;
  float timeScale;
};

class TurningWallTest : public testing::TestWithParam<TurnCase> {};

TEST_P(TurningWallTest, TurnsItsAnglePerFrameAboutTheVertical) {
  const TurnCase& c = GetParam();
  FieldWorld w;
  const glm::quat placed = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
  ObstacleItem& wall = w.Obstacle(c.type, {0, 0, 1}, [&](ObstacleItem& o) { o.roateSpeed = c.degreesPerFrame; });
  wall.transform().SetLocalRotation(placed);
  // Read back rather than reusing the value passed in, so the exact comparison for speed 0 does
  // not depend on how the transform stores a rotation.
  const glm::quat stored = wall.transform().localRotation();
  engine::Engine::time().timeScale = c.timeScale;
  const double gameTime = w.now();
  constexpr int kFrames = 40;
  w.Frames(kFrames);
  // The speed is in degrees per frame, not per second: 1.5 over 40 frames adds 60 to the placed 30
  // degrees, giving 90.
  const glm::quat expected = placed * glm::angleAxis(glm::radians(c.degreesPerFrame * kFrames), glm::vec3(0, 1, 0));
  // A quaternion and its negative are the same rotation, so only the size of the dot product
  // counts. This tolerance still lets about half a degree through; the angle check at the end is
  // the tighter one.
  EXPECT_NEAR(std::abs(glm::dot(wall.transform().localRotation(), expected)), 1.0f, 1e-5f);
  if (c.degreesPerFrame == 0.0f) {
    EXPECT_EQ(wall.transform().localRotation(), stored);
  }
  if (c.timeScale == 0.0f) {
    EXPECT_EQ(w.now(), gameTime) << "game time was to stand still";
  }
  // Which way it turned, seen from above: a positive angle turns +z towards +x.
  const float turned = glm::degrees(std::atan2(wall.transform().forward().x, wall.transform().forward().z)) - 30.0f;
  // The angle from atan2 wraps at 180 degrees. The largest case ends at 30 + 80 = 110, so nothing
  // wraps; a faster case or more frames could break this check.
  EXPECT_NEAR(turned, c.degreesPerFrame * kFrames, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, TurningWallTest,
    testing::Values(TurnCase{"StandsStillAtZero", ObstacleType::RotateWall, 0.0f, 1.0f},
                    TurnCase{"Forwards", ObstacleType::RotateWall, 1.5f, 1.0f},
                    TurnCase{"NegativeTurnsTheOtherWay", ObstacleType::RotateWall, -1.5f, 1.0f},
                    TurnCase{"KeepsTurningWhileGameTimeStands", ObstacleType::RotateWall, 2.0f, 0.0f},
                    TurnCase{"CircleKeepsTurningWhileGameTimeStands", ObstacleType::RotateCircle, -1.2f, 0.0f}),
    [](const testing::TestParamInfo<TurnCase>& p) { return p.param.name; });

// The ball rolls along +z at 3 m/s over an obstacle at the origin; the largest change of its
// velocity between two frames, and its velocity around that change.
struct RollOver {
  glm::vec3 before{0.0f};
  glm::vec3 after{0.0f};
  // Stays 0, as do both velocities above, if the ball's velocity never changes.
  float largestJump = 0;
  float endZ = 0;
};

// The obstacle must already be in place, since the frames run in here. A ball starting at z = -3
// reaches the origin after about one second.
RollOver Roll(FieldWorld& w, pinflick::BowlingBall& ball) {
  BodyOf(ball).SetVelocity({0, 0, 3});
  RollOver r;
  glm::vec3 last = glm::vec3(0, 0, 3);
  for (int frame = 0; frame < 150; ++frame) {
    w.Frame();
    const glm::vec3 v = BodyOf(ball).velocity();
    // The length of the vector difference is used, so a sideways push counts as much as a change
    // of speed.
    const float jump = glm::length(v - last);
    if (jump > r.largestJump) {
      r.largestJump = jump;
      r.before = last;
      r.after = v;
    }
    last = v;
  }
  r.endZ = ball.transform().position().z;
  return r;
}

struct PadCase {
  const char* name;
  float yaw;  // of the pad
  float ballMass;
  // For example 20000 * 0.02 = 400, which gives 8 m/s for a mass of 50 and 4 m/s for a mass of
  // 100.
  glm::vec3 expectedPush;  // 20000 N over one 0.02 s step, by the ball's mass, along the pad's forward
};

class SpeedPadTest : public testing::TestWithParam<PadCase> {};

// The ball must be flicked first, because the pad acts only on the ball in play. Taking the
// velocities just before and after the largest change separates the push from the rolling; the
// tolerance of 0.25 leaves room for small contact effects.
TEST_P(SpeedPadTest, PushesTheBallInPlayAlongItsForward) {
  const PadCase& c = GetParam();
  FieldWorld w;
  pinflick::BowlingBall& ball = w.Ball({0, 0, -3});
  BodyOf(ball).mass = c.ballMass;
  w.Flick(&ball);
  w.SpeedPad({0, 0, 0}, c.yaw);
  const RollOver r = Roll(w, ball);
  const glm::vec3 push = r.after - r.before;
  EXPECT_NEAR(push.x, c.expectedPush.x, 0.25f);
  EXPECT_NEAR(push.z, c.expectedPush.z, 0.25f);
  EXPECT_NEAR(push.y, 0.0f, 0.25f);
}

INSTANTIATE_TEST_SUITE_P(Pads, SpeedPadTest,
                         testing::Values(PadCase{"Ahead", 0.0f, 50.0f, {0, 0, 8}},
                                         PadCase{"TurnedToTheSide", 90.0f, 50.0f, {8, 0, 0}},
                                         PadCase{"TurnedBack", 180.0f, 50.0f, {0, 0, -8}},
                                         PadCase{"HeavierBall", 0.0f, 100.0f, {0, 0, 4}}),
                         [](const testing::TestParamInfo<PadCase>& p) { return p.param.name; });

TEST(SpeedPad, DoesNotPushWhenTheBallInPlayIsGone) {
  FieldWorld w;
  pinflick::BowlingBall& spent = w.Ball({5, 0, -3});
  w.Flick(&spent);
  spent.DestroySelf();
  // Lets the destruction take effect before the check that no ball is in play, on which the rest
  // of the test depends.
  w.Frame();
  ASSERT_EQ(pinflick::FlickControl::mInstance->GetBowlingBall(), nullptr);

  // Another ball rolls over the pad: the pad pushes only the ball in play, and there is none.
  pinflick::BowlingBall& other = w.Ball({0, 0, -3});
  w.SpeedPad({0, 0, 0}, 0.0f);
  const RollOver r = Roll(w, other);
  // Far below the 4 m/s that even the heavier ball gets from a pad, yet above the small changes of
  // plain rolling.
  EXPECT_LT(r.largestJump, 0.2f);
  EXPECT_GT(r.endZ, 2.0f) << "the ball was to roll over the pad";
}

class OtherTriggerTest : public testing::TestWithParam<ObstacleType> {};

// Here the ball is in play, so the obstacle's type is the only thing left that can prevent a push.
// The check on the end position keeps the test from passing with a ball that never got past the
// obstacle.
TEST_P(OtherTriggerTest, BallRollingThroughIsNotPushed) {
  FieldWorld w;
  pinflick::BowlingBall& ball = w.Ball({0, 0, -3});
  w.Flick(&ball);
  w.Obstacle(GetParam(), {0, 0, 0}, {}, true);
  const RollOver r = Roll(w, ball);
  EXPECT_LT(r.largestJump, 0.2f);
  EXPECT_GT(r.endZ, 2.0f) << "the ball was to roll through the trigger";
}

INSTANTIATE_TEST_SUITE_P(Types, OtherTriggerTest,
                         testing::Values(ObstacleType::StaticWall, ObstacleType::BouncyWall,
                                         ObstacleType::TriangleWall),
                         [](const testing::TestParamInfo<ObstacleType>& p) {
                           // The enum's value is the index into its table of names, so the test's
                           // name follows the type.
                           return std::string(engine::EnumNames<ObstacleType>::names[static_cast<int>(p.param)]);
                         });

}  // namespace
