// Bombs and breakables on real physics: what sets a bomb off and what it does then, how bombs
// set each other off, the explosion that clears the pins around a bomb, and crates that break
// under a hard enough hit of the ball.
#include "field_world.h"
#include "game/playfield/Effects.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using pinflick::Bomb;
using pinflick::Bowling;
using playfield_test::BodyOf;
using playfield_test::FieldWorld;

// A bomb for which no MeshRenderer is found counts as not shown, just like one whose renderer is
// switched off.
bool MeshShown(const Bomb& bomb) {
  auto* r = bomb.gameObject().GetComponentInChildren<engine::MeshRenderer>();
  return r && r->enabled();
}

TEST(Bomb, SetOffByTheBallItGoesOffOnceSwellsAndIsGoneAFewTenthsLater) {
  FieldWorld w;
  Bomb& bomb = w.BombAt({0, 0, 0});
  pinflick::BowlingBall& ball = w.Ball({0, 0, -3});
  BodyOf(ball).SetVelocity({0, 0, 6});
  // Tests false once the bomb has been removed. The loops below watch ref, because the plain
  // reference `bomb` cannot tell whether its object still exists.
  engine::Ref<Bomb> ref(&bomb);
  ASSERT_TRUE(w.FramesUntil([&] { return bomb.isBomb; }, 120)) << "the ball never set the bomb off";
  // Read only after FramesUntil has returned, so the moment is known to about a frame. The check
  // of the 0.3 s at the end allows 1.5 frames for that.
  const double wentOff = w.now();
  EXPECT_FALSE(MeshShown(bomb));
  EXPECT_EQ(w.Count("BombBlast"), 1);

  float lastScale = bomb.transform().localScale().x;
  EXPECT_GE(lastScale, 1.0f);
  // The ball keeps pushing into it: it does not go off again. It swells until it is removed.
  while (ref && w.now() < wentOff + 0.25) {
    w.Frame();
    // The loop looks at the clock before it runs a frame, so the last pass can end up to a frame
    // after 0.25 s; the gap up to 0.3 s leaves room for it. The assertion also has to come before
    // ref is used below.
    ASSERT_TRUE(ref) << "removed before 0.3 s had passed (at +" << w.now() - wentOff << " s)";
    const glm::vec3 s = ref->transform().localScale();
    EXPECT_GT(s.x, lastScale) << "at +" << w.now() - wentOff << " s";
    EXPECT_LE(s.x, 6.0f);
    EXPECT_FLOAT_EQ(s.y, s.x);
    EXPECT_FLOAT_EQ(s.z, s.x);
    lastScale = s.x;
    EXPECT_EQ(w.Count("BombBlast"), 1);
  }
  // Growing in every frame is not enough: shortly before its removal the bomb must have passed
  // half of the 6.0 that caps it.
  EXPECT_GT(lastScale, 3.0f);
  ASSERT_TRUE(w.FramesUntil([&] { return !ref; }, 60));
  EXPECT_NEAR(w.now() - wentOff, 0.3, 1.5 * game_test::kFrame);
  EXPECT_EQ(w.Count("BombBlast"), 1);
}

// A bomb's blast booms and jolts the view: the shipped effect carries both, and as it appears it
// shakes the world's camera for its time, without cutting short a longer shake already running.
TEST(Bomb, TheBlastShakesTheViewAndBooms) {
  // Parsed with exceptions off, so a file that is absent or malformed gives a value that is no
  // object and fails the assertion below instead of throwing.
  std::ifstream in(std::string(PF_TEST_CONTENT_DIR) + "/templates/Effects/BombBlast.json");
  const auto blast = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(blast.is_object());
  nlohmann::json feedback;
  // `feedback` stays null when no component has the type, which the is_object check after the loop
  // reports.
  for (const auto& c : blast["components"]) {
    if (c.value("type", "") == "BlastFeedback") feedback = c;
  }
  ASSERT_TRUE(feedback.is_object()) << "the blast has no boom and no jolt";
  EXPECT_FALSE(feedback.value("sound", "").empty());
  EXPECT_GT(feedback.value("shake", 0.0), 0.0);

  // Starting from 0 the blast must raise the shake to 0.35; starting from 2 it must leave 2 in
  // place, as max(2, 0.35) is 2. The tolerance of 0.05 covers what the shake loses in the one
  // frame that runs.
  for (const float running : {0.0f, 2.0f}) {
    SCOPED_TRACE(running);
    FieldWorld w;
    auto* shaker = w.scene().CreateObject("World")->AddComponent<pinflick::CameraShake>();
    shaker->shake = running;
    w.scene().CreateObject("Blast")->AddComponent<pinflick::BlastFeedback>()->shake = 0.35f;
    w.Frame();
    EXPECT_NEAR(shaker->shake, std::max(running, 0.35f), 0.05f);
  }
}

// The second bomb lies 1.2 from the first, the third about 1.35 from the second and 2.4 from the
// first. The far one is more than 9 from the third, its nearest, so a chain that reaches it would
// be carrying much too far.
TEST(Bomb, BombsCloseTogetherSetEachOtherOff) {
  FieldWorld w;
  Bomb& first = w.BombAt({0, 0, 0});
  Bomb& second = w.BombAt({0, 0, 1.2f});
  Bomb& third = w.BombAt({0.9f, 0, 2.2f});
  Bomb& faraway = w.BombAt({8, 0, 8});
  pinflick::BowlingBall& ball = w.Ball({0, 0, -3});
  BodyOf(ball).SetVelocity({0, 0, 6});
  // The bombs lie close together from the start, so a few frames of rest show that nearness alone
  // does not start the chain.
  w.Frames(10);
  ASSERT_FALSE(first.isBomb || second.isBomb || third.isBomb) << "bombs at rest went off before the ball came";
  ASSERT_TRUE(w.FramesUntil([&] { return first.isBomb; }, 120));
  ASSERT_TRUE(w.FramesUntil([&] { return second.isBomb && third.isBomb; }, 18)) << "the blast did not carry over";
  EXPECT_FALSE(faraway.isBomb);
  EXPECT_EQ(w.Count("BombBlast"), 3);
}

// The pins bracket the radius: one 3.5 away must go and one 4.6 away must stay. Anyone who changes
// the radius beyond these bounds has to move the pins too. The pin at x = -6.5 is 6.5 from the
// first bomb but 3.5 from the neighbour, so it goes only if the neighbour explodes in its turn.
TEST(Bomb, ExplosionRemovesThePinsWithinItsRadiusOnceAndSetsOffTheBombsWithin) {
  FieldWorld w;
  pinflick::GameManager& gm = w.Game();
  Bomb& bomb = w.BombAt({0, 0, 0});
  Bomb& neighbour = w.BombAt({-3, 0, 0});  // within the first bomb's radius
  Bomb& outside = w.BombAt({0, 0, 7.5f});  // 7.5 from the first, 8 from the neighbour
  struct Placed {
    glm::vec3 at;
    bool removed;
  };
  const std::vector<Placed> placed = {
      {{2.0f, 0, 0}, true},   // 2 from the bomb
      {{0, 0, 3.5f}, true},   // 3.5 from it, its surface a little nearer
      {{-1.5f, 0, 0}, true},  // within both bombs' radius: removed and scored once
      {{-6.5f, 0, 0}, true},  // only within the neighbour's
      {{4.6f, 0, 0}, false},  // 4.6 from the bomb, 7.6 from the neighbour
      {{0, 0, -4.6f}, false}, {{3.0f, 0, 3.6f}, false},
  };
  std::vector<engine::Ref<Bowling>> pins;
  for (const auto& p : placed) pins.emplace_back(&w.Pin(p.at));
  w.Frames(5);
  // A pin that had fallen by itself would blur what the explosion did, so they must all still
  // stand.
  for (auto& pin : pins) ASSERT_TRUE(pin && !pin->m_isDown);

  // No frame runs between this call and the checks, so the neighbour's explosion and the removal
  // of its pins must be complete when the call returns.
  bomb.Explosion();
  int expectedScore = 0;
  for (size_t i = 0; i < placed.size(); ++i) {
    EXPECT_EQ(pins[i]->removed(), placed[i].removed) << "pin at " << placed[i].at.x << ", " << placed[i].at.z;
    expectedScore += placed[i].removed ? 1 : 0;
  }
  // Four of the seven pins are marked as removed, so the score and the number of pops are both 4.
  // The pin within reach of both bombs would make it 5 if it counted twice.
  EXPECT_EQ(gm.mGameScore, expectedScore);
  EXPECT_EQ(w.Count("PinPop"), expectedScore);
  EXPECT_TRUE(bomb.isBomb);
  EXPECT_TRUE(neighbour.isBomb);
  EXPECT_FALSE(outside.isBomb);
  EXPECT_EQ(w.Count("BombBlast"), 2);
}

TEST(Bomb, ExplosionOfABombThatHasGoneOffDoesNothing) {
  FieldWorld w;
  pinflick::GameManager& gm = w.Game();
  Bomb& bomb = w.BombAt({0, 0, 0});
  pinflick::BowlingBall& ball = w.Ball({0, 0, -3});
  BodyOf(ball).SetVelocity({0, 0, 6});
  ASSERT_TRUE(w.FramesUntil([&] { return bomb.isBomb; }, 120));
  // Pins and another bomb come within its radius after it went off.
  Bowling& pin = w.Pin({2.5f, 0, 0});
  // Pin and bomb are 2.5 away, well within the 3.5 that the test above shows to be in reach. Only
  // the bomb's having gone off already can spare them.
  Bomb& other = w.BombAt({-2.5f, 0, 0});
  w.Frame();
  bomb.Explosion();
  EXPECT_FALSE(pin.removed());
  EXPECT_FALSE(other.isBomb);
  EXPECT_EQ(gm.mGameScore, 0);
  EXPECT_EQ(w.Count("BombBlast"), 1);
}

// What rolls into a resting bomb, by its tag.
struct TouchCase {
  const char* name;
  const char* tag;
  bool setsOff;
};

class BombTouchTest : public testing::TestWithParam<TouchCase> {};

// The same rolling body is used for every case and only its tag differs, so the outcome depends on
// the tag and not on shape, mass or speed.
TEST_P(BombTouchTest, OnlyTheBallAPinOrABombSetsItOff) {
  const TouchCase& c = GetParam();
  FieldWorld w;
  Bomb& bomb = w.BombAt({0, 0, 0});
  pinflick::BowlingBall& thing = w.Ball({0, 0, -3}, c.tag);
  BodyOf(thing).SetVelocity({0, 0, 5});
  bool touched = false;
  w.FramesUntil(
      [&] {
        // Kept once seen, because the bomb may slow down again before the frames run out. The body
        // rolls along +z, so a bomb moving that way has been pushed.
        touched = touched || BodyOf(bomb).velocity().z > 0.5f;
        return bomb.isBomb;
      },
      90);
  // Without this, a body that never arrived would pass the cases that expect no explosion.
  ASSERT_TRUE(touched || bomb.isBomb) << "nothing reached the bomb";
  EXPECT_EQ(bomb.isBomb, c.setsOff);
  EXPECT_EQ(w.Count("BombBlast"), c.setsOff ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Tags, BombTouchTest,
                         testing::Values(TouchCase{"Ball", "BowlingBall", true}, TouchCase{"Pin", "Bowling", true},
                                         TouchCase{"Bomb", "Bomb", true}, TouchCase{"Wall", "Wall", false},
                                         TouchCase{"Untagged", "Untagged", false}),
                         [](const testing::TestParamInfo<TouchCase>& p) { return p.param.name; });

// The wall starts to the left of the bomb at the same z and slides into it. The distance check
// proves the push took place, so the bomb's silence means something.
TEST(Bomb, ASlidingWallPushingItDoesNotSetItOff) {
  FieldWorld w;
  Bomb& bomb = w.BombAt({0, 0, 1.0f});
  w.Obstacle(pinflick::ObstacleType::MoveWall, {-2.5f, 0, 1.0f}, [](pinflick::ObstacleItem& o) {
    o.moveSpeed = 2;
    o.moveLengthAbs = 3;
  });
  glm::vec3 start = bomb.transform().position();
  w.Frames(120);
  EXPECT_GT(glm::distance(bomb.transform().position(), start), 0.3f) << "the wall never reached the bomb";
  EXPECT_FALSE(bomb.isBomb);
  EXPECT_TRUE(MeshShown(bomb));
}

// A crate that breaks at 10: hits given to it directly, with the relative speed and the tag of
// what hit it.
struct HitCase {
  const char* name;
  const char* tag;
  // Its length is what counts, not one axis or its sign: (6, 0, -8) has length 10 and so just
  // reaches the force.
  glm::vec3 relativeVelocity;
  bool breaks;
};

class CrateHitTest : public testing::TestWithParam<HitCase> {};

TEST_P(CrateHitTest, BreaksOnceUnderAHardEnoughHitOfTheBallAndShakesTheWorld) {
  const HitCase& c = GetParam();
  FieldWorld w;
  pinflick::SoundManager& sound = w.Sound();
  pinflick::CameraShake& shake = w.ShakenWorld();
  pinflick::CreateOnDestroy& crate = w.Crate({0, 0, 0}, 10.0f);
  engine::GameObject* hitter = w.scene().CreateObject("Hitter");
  hitter->SetTag(c.tag);
  engine::Ref<pinflick::CreateOnDestroy> ref(&crate);
  w.Frame();

  engine::Collision hit;
  // The collision is filled in by hand, so the speed is exact and 9.99 can be told from 10, which
  // a rolling ball could not promise.
  hit.gameObject = hitter;
  hit.relativeVelocity = c.relativeVelocity;
  crate.OnCollisionEnter(hit);
  crate.OnCollisionEnter(hit);  // a second contact in the same frame
  // Killing only marks the crate; it is removed in the frame that follows. Until then `crate` can
  // be read, and after it only ref is asked.
  EXPECT_EQ(crate.killed, c.breaks);
  EXPECT_EQ(w.Count("Debris"), c.breaks ? 1 : 0);
  EXPECT_EQ(sound.playedCount(), c.breaks ? 1 : 0);
  EXPECT_FLOAT_EQ(shake.shake, c.breaks ? 0.6f : 0.0f);
  w.Frame();
  EXPECT_EQ(!ref, c.breaks);
}

// The force itself already breaks the crate, so the limit is inclusive. The last two cases hit at
// three times the force and still fail, because the tag is not the ball's.
INSTANTIATE_TEST_SUITE_P(Hits, CrateHitTest,
                         testing::Values(HitCase{"JustBelowTheForce", "BowlingBall", {0, 0, 9.99f}, false},
                                         HitCase{"AtTheForce", "BowlingBall", {0, 0, 10.0f}, true},
                                         HitCase{"AtTheForceAslant", "BowlingBall", {6.0f, 0, -8.0f}, true},
                                         HitCase{"WellAbove", "BowlingBall", {0, 0, 30.0f}, true},
                                         HitCase{"APinHard", "Bowling", {0, 0, 30.0f}, false},
                                         HitCase{"ABombHard", "Bomb", {0, 0, 30.0f}, false}),
                         [](const testing::TestParamInfo<HitCase>& p) { return p.param.name; });

struct ThrowCase {
  const char* name;
  float speed;
  bool breaks;
};

class CrateThrowTest : public testing::TestWithParam<ThrowCase> {};

// Here the hit comes from the physics. The speeds of 8 and 14 stay clear of the limit of 10 on
// both sides, so a little speed lost on the way does not change the result.
TEST_P(CrateThrowTest, TheBallRollingIntoItBreaksItOnlyWhenFastEnough) {
  const ThrowCase& c = GetParam();
  FieldWorld w;
  pinflick::CameraShake& shake = w.ShakenWorld();
  pinflick::CreateOnDestroy& crate = w.Crate({0, 0, 0}, 10.0f);
  engine::Ref<pinflick::CreateOnDestroy> ref(&crate);
  pinflick::BowlingBall& ball = w.Ball({0, 0, -1.5f});
  BodyOf(ball).SetVelocity({0, 0, c.speed});
  bool shaken = false;
  for (int frame = 0; frame < 60; ++frame) {
    w.Frame();
    // Collected frame by frame, since the shake runs out again and may be back at 0 when the loop
    // ends.
    shaken = shaken || shake.shake > 0.0f;
  }
  EXPECT_EQ(!ref, c.breaks);
  EXPECT_EQ(shaken, c.breaks);
  EXPECT_EQ(w.Count("Debris"), c.breaks ? 1 : 0);
  if (!c.breaks) {
    EXPECT_LT(ball.transform().position().z, -0.5f) << "the ball was to stop at the crate";
  }
}

INSTANTIATE_TEST_SUITE_P(Throws, CrateThrowTest,
                         testing::Values(ThrowCase{"Slow", 8.0f, false}, ThrowCase{"Fast", 14.0f, true}),
                         [](const testing::TestParamInfo<ThrowCase>& p) { return p.param.name; });

TEST(Crate, ItsShakeJoltsTheCameraRigAndSettlesBack) {
  FieldWorld w;
  pinflick::CameraShake& shake = w.ShakenWorld();
  pinflick::CreateOnDestroy& crate = w.Crate({0, 0, 0}, 10.0f);
  w.Frame();
  engine::Transform& rig = shake.camTransform->transform();
  const glm::vec3 rest = rig.localPosition();
  // Killed directly, without a hit, so that nothing but the crate's own shake can move the rig.
  crate.Kill();
  float largest = 0;
  for (int frame = 0; frame < 30; ++frame) {
    w.Frame();
    largest = std::max(largest, glm::distance(rig.localPosition(), rest));
    EXPECT_LE(glm::distance(rig.localPosition(), rest), shake.shakeAmount + 1e-5f);
  }
  EXPECT_GT(largest, 0.0f);
  w.Frames(30);  // 0.6 s of shaking is over
  // Compared exactly: the rig must be put back to its resting position, as a remainder left by
  // each shake would add up over a game.
  EXPECT_EQ(rig.localPosition(), rest);
  EXPECT_EQ(shake.shake, 0.0f);
}

}  // namespace
