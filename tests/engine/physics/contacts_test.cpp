// Contacts and trigger entries: once per newly touching pair, on both sides, with the speed of the
// impact; bounciness and how two colliders combine it; and objects destroyed around a contact.
#include "physics_sim.h"

#include <algorithm>
#include <map>

namespace physics_test {
namespace {

using engine::GameObject;

TEST(Contacts, BallLandingOnTheFloorIsReportedOnceOnEachSideWithItsImpactSpeed) {
  const float drop = 1.2f;  // gap under the ball
  const float radius = 0.5f;
  Sim sim;
  auto& floor = sim.Floor();
  auto& ball = sim.Ball("Ball", {0.0f, radius + drop, 0.0f}, radius);
  auto& onBall = sim.Probe(ball);
  auto& onFloor = sim.Probe(floor);
  std::map<long, glm::vec3> poseBefore;  // step -> ball position when it began
  ball.gameObject().AddComponent<FixedHook>([&] { poseBefore[sim.stepsDone()] = ball.transform().position(); });

  sim.Simulate(3.0);  // lands after half a second, then lies there

  ASSERT_EQ(onBall.collisions.size(), 1u);
  ASSERT_EQ(onFloor.collisions.size(), 1u);
  const ContactRecord& b = onBall.collisions.front();
  const ContactRecord& f = onFloor.collisions.front();
  EXPECT_EQ(b.other, "Floor");
  EXPECT_EQ(b.collider, &floor);
  EXPECT_EQ(b.rigidbody, nullptr);
  EXPECT_EQ(f.other, "Ball");
  EXPECT_EQ(f.collider, ball.gameObject().GetComponent<engine::SphereCollider>());
  EXPECT_EQ(f.rigidbody, &ball);

  // The speed it hit with, not what was left of it after the step: sqrt(2 g h), within the speed
  // one step of gravity adds.
  const float impact = std::sqrt(2.0f * kG * drop);
  EXPECT_NEAR(glm::length(b.relativeVelocity), impact, 1.5f * kG * kStep);
  EXPECT_NEAR(b.relativeVelocity.x, 0.0f, 1e-3f);
  EXPECT_NEAR(b.relativeVelocity.z, 0.0f, 1e-3f);
  EXPECT_NEAR(glm::length(b.relativeVelocity + f.relativeVelocity), 0.0f, 1e-4f) << "the two sides disagree";
  // Where and how they touch: under the ball (found at the start of the step, so up to one
  // step's travel into the floor), along the vertical, opposite for the two sides.
  EXPECT_NEAR(b.point.x, 0.0f, 1e-3f);
  EXPECT_NEAR(b.point.y, 0.0f, impact * kStep);
  EXPECT_NEAR(std::abs(b.normal.y), 1.0f, 1e-3f);
  EXPECT_NEAR(glm::length(b.normal + f.normal), 0.0f, 1e-4f);

  // Told after the step: the ball already stands where the step left it (where the next step
  // begins) and its velocity is the one after the impact.
  const long step = std::lround(b.time / kStep);
  ASSERT_TRUE(poseBefore.count(step + 1));
  EXPECT_EQ(b.selfPosition, poseBefore[step + 1]);
  EXPECT_NE(b.selfPosition, poseBefore[step]);
  EXPECT_LT(std::abs(b.selfVelocity.y), 0.5f * impact);
  EXPECT_TRUE(b.inFixedStep);
  EXPECT_EQ(f.time, b.time);
}

TEST(Contacts, BallThatLeavesTheFloorAndLandsAgainIsReportedAgain) {
  const float radius = 0.25f;
  Sim sim;
  auto& floor = sim.Floor();
  auto& ball = sim.Ball("Ball", {0.0f, radius, 0.0f}, radius);
  auto& onBall = sim.Probe(ball);
  auto& onFloor = sim.Probe(floor);
  sim.Simulate(3.0);
  ASSERT_EQ(onBall.collisions.size(), 1u);
  ASSERT_TRUE(ball.IsSleeping());

  // Thrown straight up at 3 m/s: it lands again after 2 v / g with the same speed.
  const float up = 3.0f;
  const double thrownAt = sim.engine.time().time;
  ball.SetVelocity({0.0f, up, 0.0f});
  sim.Simulate(2.0);

  ASSERT_EQ(onBall.collisions.size(), 2u);
  ASSERT_EQ(onFloor.collisions.size(), 2u);
  const ContactRecord& again = onBall.collisions.back();
  EXPECT_NEAR(again.time - thrownAt, 2.0 * up / kG, 3.0 * kStep);
  EXPECT_NEAR(glm::length(again.relativeVelocity), up, 1.5f * kG * kStep);
  EXPECT_EQ(onFloor.collisions.back().other, "Ball");
}

TEST(Contacts, TwoBodiesMeetingHeadOnSeeTheirClosingSpeed) {
  Sim sim;
  auto& left = sim.Ball("Left", {-2.0f, 0.0f, 0.0f}, 0.5f, 1.0f);
  auto& right = sim.Ball("Right", {2.0f, 0.0f, 0.0f}, 0.5f, 3.0f);
  left.useGravity = right.useGravity = false;
  left.SetVelocity({2.0f, 0.0f, 0.0f});
  right.SetVelocity({-3.0f, 0.0f, 0.0f});
  auto& onLeft = sim.Probe(left);
  auto& onRight = sim.Probe(right);

  sim.Simulate(1.5);

  ASSERT_EQ(onLeft.collisions.size(), 1u);
  ASSERT_EQ(onRight.collisions.size(), 1u);
  EXPECT_EQ(onLeft.collisions[0].rigidbody, &right);
  EXPECT_EQ(onRight.collisions[0].rigidbody, &left);
  // Nothing pulls on them before they meet, so the closing speed is exact.
  EXPECT_NEAR(std::abs(onLeft.collisions[0].relativeVelocity.x), 5.0f, 1e-3f);
  EXPECT_NEAR(onLeft.collisions[0].relativeVelocity.x + onRight.collisions[0].relativeVelocity.x, 0.0f, 1e-4f);
  // They meet after the 3 m between their surfaces closes at 5 m/s.
  EXPECT_NEAR(onLeft.collisions[0].time, 3.0 / 5.0, 2.0 * kStep);
}

TEST(Triggers, BallPassingThroughIsReportedOnEachEntryWithoutBeingSlowed) {
  enum class Zone { Fixed, OnKinematicBody };
  for (const Zone zone : {Zone::Fixed, Zone::OnKinematicBody}) {
    SCOPED_TRACE(zone == Zone::Fixed ? "fixed trigger" : "trigger on a kinematic body");
    Sim sim;
    GameObject& z = sim.Object("Zone", {0.0f, 0.0f, 0.0f});
    if (zone == Zone::OnKinematicBody) z.AddComponent<engine::Rigidbody>()->isKinematic = true;
    auto* box = z.AddComponent<engine::BoxCollider>();
    box->size = {1.0f, 2.0f, 2.0f};
    box->isTrigger = true;
    auto& onZone = sim.Probe(z);
    auto& ball = sim.Ball("Ball", {-3.0f, 0.0f, 0.0f}, 0.25f);
    ball.useGravity = false;
    ball.SetVelocity({5.0f, 0.0f, 0.0f});
    auto& onBall = sim.Probe(ball);

    sim.Simulate(1.2);  // through the zone and 2 m beyond it

    ASSERT_EQ(onZone.triggers.size(), 1u);
    ASSERT_EQ(onBall.triggers.size(), 1u);
    EXPECT_EQ(onZone.triggers[0].other, "Ball");
    EXPECT_EQ(onZone.triggers[0].collider, ball.gameObject().GetComponent<engine::SphereCollider>());
    EXPECT_EQ(onBall.triggers[0].other, "Zone");
    EXPECT_EQ(onBall.triggers[0].collider, box);
    // Entered when the ball's front reached the zone's face: 2.25 m at 5 m/s.
    EXPECT_NEAR(onBall.triggers[0].time, 2.25 / 5.0, 2.0 * kStep);
    EXPECT_TRUE(onZone.collisions.empty());
    EXPECT_TRUE(onBall.collisions.empty());
    EXPECT_NEAR(ball.velocity().x, 5.0f, 1e-4f);
    EXPECT_NEAR(ball.transform().position().x, -3.0f + 5.0f * 60 * kStep, 1e-3f);

    // Back through it: a second entry on each side.
    ball.SetVelocity({-5.0f, 0.0f, 0.0f});
    sim.Simulate(1.2);
    EXPECT_EQ(onZone.triggers.size(), 2u);
    EXPECT_EQ(onBall.triggers.size(), 2u);
    EXPECT_TRUE(onBall.collisions.empty());
    EXPECT_NEAR(ball.velocity().x, -5.0f, 1e-4f);
  }
}

TEST(Triggers, BallLyingInsideAZoneIsReportedOnlyWhenItEntered) {
  Sim sim;
  sim.Floor();
  auto& zone = sim.Box("Zone", {0.0f, 1.0f, 0.0f}, {3.0f, 2.0f, 3.0f});
  zone.isTrigger = true;
  auto& onZone = sim.Probe(zone);
  auto& ball = sim.Ball("Ball", {0.0f, 4.0f, 0.0f}, 0.25f);
  sim.Simulate(4.0);  // falls in, lands on the floor inside the zone, goes to sleep there
  EXPECT_TRUE(ball.IsSleeping());
  EXPECT_EQ(onZone.triggers.size(), 1u);
}

TEST(Bounciness, HowTheTwoSidesCombineDecidesTheRebound) {
  // Dropped 1.5 m onto a floor; the rebound is measured from the ball's resting height.
  struct Row {
    const char* what;
    float ballBounce;
    engine::BounceCombine ballCombine;
    float floorBounce;
    engine::BounceCombine floorCombine;
    float minRebound, maxRebound;  // as a fraction of the drop
  };
  using engine::BounceCombine;
  const Row rows[] = {
      {"ball fully bouncy, maximum", 1.0f, BounceCombine::Maximum, 0.0f, BounceCombine::Average, 0.8f, 1.02f},
      {"floor fully bouncy, maximum", 0.0f, BounceCombine::Average, 1.0f, BounceCombine::Maximum, 0.8f, 1.02f},
      {"neither bouncy", 0.0f, BounceCombine::Average, 0.0f, BounceCombine::Average, 0.0f, 0.05f},
      {"ball fully bouncy, minimum", 1.0f, BounceCombine::Minimum, 0.0f, BounceCombine::Average, 0.0f, 0.05f},
      {"ball fully bouncy, multiplied by none", 1.0f, BounceCombine::Multiply, 0.0f, BounceCombine::Average, 0.0f,
       0.05f},
      // 0.5 on average: it comes back at half the speed, a quarter of the height.
      {"ball fully bouncy, averaged", 1.0f, BounceCombine::Average, 0.0f, BounceCombine::Average, 0.15f, 0.3f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const float radius = 0.25f;
    const float drop = 1.5f;
    Sim sim;
    auto& floor = sim.Floor();
    floor.bounciness = row.floorBounce;
    floor.bounceCombine = row.floorCombine;
    auto& ball = sim.Ball("Ball", {0.0f, radius + drop, 0.0f}, radius);
    auto* sphere = ball.gameObject().GetComponent<engine::SphereCollider>();
    sphere->bounciness = row.ballBounce;
    sphere->bounceCombine = row.ballCombine;
    auto& probe = sim.Probe(ball);

    float highest = -1.0f;
    sim.Simulate(2.0, [&] {
      // Only after it has touched down and while it is on its way back up and over.
      if (!probe.collisions.empty() && sim.engine.time().time < probe.collisions.front().time + 1.2)
        highest = std::max(highest, ball.transform().position().y - radius);
    });
    ASSERT_FALSE(probe.collisions.empty());
    EXPECT_GE(highest, row.minRebound * drop - 0.005f);
    EXPECT_LE(highest, row.maxRebound * drop);
  }
}

// Destroys another object (or its own) from its first contact callback.
struct Destroyer {
  enum class How { Destroy, DestroyImmediate };
  How how;
  void operator()(GameObject* victim) const {
    if (how == How::Destroy) {
      engine::Destroy(victim);
    } else {
      engine::DestroyImmediate(victim);
    }
  }
};

TEST(DestroyedInCallbacks, TheOtherSideOfAContactIsNotToldOnceEitherSideIsDestroyed) {
  using How = Destroyer::How;
  enum class Kind { Collision, Trigger };
  enum class Victim { TheOther, Itself };
  struct Row {
    How how;
    Kind kind;
    Victim victim;
  };
  std::vector<Row> rows;
  for (How how : {How::Destroy, How::DestroyImmediate})
    for (Kind kind : {Kind::Collision, Kind::Trigger})
      for (Victim victim : {Victim::TheOther, Victim::Itself}) rows.push_back({how, kind, victim});

  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.how == How::Destroy ? "Destroy" : "DestroyImmediate") +
                 (row.kind == Kind::Collision ? " collision" : " trigger") +
                 (row.victim == Victim::TheOther ? " the other" : " itself"));
    Sim sim;
    // A and B close in on each other; whichever is told first destroys one of the two.
    auto& a = sim.Ball("A", {-2.0f, 0.0f, 0.0f});
    auto& b = sim.Ball("B", {2.0f, 0.0f, 0.0f});
    a.useGravity = b.useGravity = false;
    a.SetVelocity({3.0f, 0.0f, 0.0f});
    b.SetVelocity({-3.0f, 0.0f, 0.0f});
    if (row.kind == Kind::Trigger) b.gameObject().GetComponent<engine::SphereCollider>()->isTrigger = true;
    std::map<std::string, int> told;
    std::string destroyed;
    for (engine::Rigidbody* rb : {&a, &b}) {
      auto& probe = sim.Probe(*rb);
      auto react = [&, row](ContactProbe& self, GameObject& other) {
        ++told[self.gameObject().name()];
        if (!destroyed.empty()) return;
        GameObject* victim = row.victim == Victim::TheOther ? &other : &self.gameObject();
        destroyed = victim->name();
        Destroyer{row.how}(victim);
      };
      probe.onCollision = [react](ContactProbe& self, const engine::Collision& c) { react(self, *c.gameObject); };
      probe.onTrigger = [react](ContactProbe& self, engine::Collider& c) { react(self, c.gameObject()); };
    }

    sim.Simulate(1.5);

    ASSERT_FALSE(destroyed.empty());
    EXPECT_EQ(told["A"] + told["B"], 1) << "both sides were told";
    EXPECT_EQ(sim.physics.bodyCount(), 1u);
    EXPECT_EQ(sim.scene().Find(destroyed), nullptr);
  }
}

TEST(DestroyedInCallbacks, AContactWithAnObjectDestroyedByAnEarlierCallbackOfTheSameStepIsDropped) {
  using How = Destroyer::How;
  for (How how : {How::Destroy, How::DestroyImmediate}) {
    SCOPED_TRACE(how == How::Destroy ? "Destroy" : "DestroyImmediate");
    Sim sim;
    auto& floor = sim.Floor();
    // Two balls land in the same step; the floor destroys the other one on hearing of the first.
    auto& a = sim.Ball("A", {-2.0f, 1.5f, 0.0f});
    auto& b = sim.Ball("B", {2.0f, 1.5f, 0.0f});
    std::map<std::string, int> told;
    for (engine::Rigidbody* rb : {&a, &b}) {
      sim.Probe(*rb).onCollision = [&](ContactProbe& self, const engine::Collision&) {
        ++told[self.gameObject().name()];
      };
    }
    std::string spared;
    sim.Probe(floor).onCollision = [&](ContactProbe&, const engine::Collision& c) {
      ++told["Floor"];
      if (!spared.empty()) return;
      spared = c.gameObject->name();
      Destroyer{how}(sim.scene().Find(spared == "A" ? "B" : "A"));
    };

    sim.Simulate(2.0);

    ASSERT_FALSE(spared.empty());
    EXPECT_EQ(told["Floor"], 1);
    EXPECT_EQ(told[spared], 1);
    EXPECT_EQ(told[spared == "A" ? "B" : "A"], 0);
  }
}

TEST(DestroyedImmediately, ObjectsLeaveTheWorldAtOnce) {
  {
    SCOPED_TRACE("the platform under a sleeping ball");
    Sim sim;
    auto& floor = sim.Floor(-3.0f);
    auto& platform = sim.Box("Platform", {0.0f, -0.25f, 0.0f}, {2.0f, 0.5f, 2.0f});
    auto& ball = sim.Ball("Ball", {0.0f, 0.5f, 0.0f});
    auto& onBall = sim.Probe(ball);
    auto& onFloor = sim.Probe(floor);
    sim.Simulate(3.0);
    ASSERT_TRUE(ball.IsSleeping());
    ASSERT_EQ(onBall.collisions.size(), 1u);

    engine::DestroyImmediate(&platform.gameObject());
    EXPECT_EQ(sim.physics.bodyCount(), 2u);
    sim.Simulate(2.0);
    // It falls the 3 m onto the floor below.
    EXPECT_NEAR(ball.transform().position().y, -2.5f, 0.01f);
    ASSERT_EQ(onBall.collisions.size(), 2u);
    EXPECT_EQ(onBall.collisions.back().other, "Floor");
    EXPECT_EQ(onFloor.collisions.size(), 1u);
  }
  {
    SCOPED_TRACE("a wall in a ball's way");
    Sim sim;
    auto& wall = sim.Box("Wall", {2.0f, 0.0f, 0.0f}, {0.2f, 3.0f, 3.0f});
    auto& ball = sim.Ball("Ball", {0.0f, 0.0f, 0.0f});
    ball.useGravity = false;
    auto& onBall = sim.Probe(ball);
    sim.Simulate(0.5);
    engine::DestroyImmediate(&wall.gameObject());
    ball.SetVelocity({4.0f, 0.0f, 0.0f});
    sim.Simulate(1.5);
    EXPECT_TRUE(onBall.collisions.empty());
    EXPECT_NEAR(ball.velocity().x, 4.0f, 1e-4f);
    EXPECT_GT(ball.transform().position().x, 4.0f);
  }
  {
    SCOPED_TRACE("a ball lying on the floor");
    Sim sim;
    auto& floor = sim.Floor();
    auto& ball = sim.Ball("Ball", {0.0f, 0.5f, 0.0f});
    auto& onFloor = sim.Probe(floor);
    sim.Simulate(0.5);
    ASSERT_EQ(onFloor.collisions.size(), 1u);
    engine::DestroyImmediate(&ball.gameObject());
    EXPECT_EQ(sim.physics.bodyCount(), 1u);
    sim.Simulate(1.0);
    auto& other = sim.Ball("Other", {3.0f, 0.5f, 0.0f});
    sim.Simulate(1.0);
    ASSERT_EQ(onFloor.collisions.size(), 2u);
    EXPECT_EQ(onFloor.collisions.back().rigidbody, &other);
  }
}

}  // namespace
}  // namespace physics_test
