// Forces, drag and the clock: what one AddForce gives, how drag takes velocity away, a stopped
// clock, and the pose drawn between two steps.
#include "physics_sim.h"

#include <algorithm>
#include <map>

namespace physics_test {
namespace {

// The rows share one sequence: settle, push once, run one step, compare. In the first row 5 N for
// 0.02 s on 1 kg must give 0.1 m/s, and three further steps must leave that unchanged. The setups
// differ in when the force arrives and in the state of the body it meets.
TEST(Forces, AddForceOnceGivesForceTimesStepOverMassInTheNextStepOnly) {
  enum class Setup { Floating, FloatingBeforeItsFirstStep, FloatingOffCentreMass, RestingAsleep, FromFixedUpdate };
  struct Row {
    const char* what;
    Setup setup;
    float mass;
    glm::vec3 force;
  };
  const Row rows[] = {
      {"floating", Setup::Floating, 1.0f, {5.0f, 0.0f, 0.0f}},
      {"floating, heavier", Setup::Floating, 2.5f, {0.0f, 10.0f, -4.0f}},
      {"floating, pushed before the body is built", Setup::FloatingBeforeItsFirstStep, 0.5f, {1.0f, 2.0f, 3.0f}},
      {"floating, centre of mass off the origin", Setup::FloatingOffCentreMass, 2.0f, {6.0f, 0.0f, 0.0f}},
      {"resting asleep on a floor without friction", Setup::RestingAsleep, 2.0f, {8.0f, 0.0f, 0.0f}},
      {"pushed from FixedUpdate", Setup::FromFixedUpdate, 4.0f, {0.0f, 0.0f, 20.0f}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Sim sim;
    const bool resting = row.setup == Setup::RestingAsleep;
    if (resting) sim.Floor().friction = 0.0f;
    auto& ball = sim.Ball("Ball", {0.0f, resting ? 0.5f : 3.0f, 0.0f}, 0.5f, row.mass);
    // A floating ball has gravity off so that the push is its sole source of velocity; the resting
    // one needs gravity to settle on the floor.
    ball.useGravity = resting;
    // Friction is zeroed on both the floor and the ball, because the expected 8 x 0.02 / 2 = 0.08
    // m/s leaves nothing for the contact to take away.
    if (resting) ball.gameObject().GetComponent<engine::SphereCollider>()->friction = 0.0f;
    // With the centre of mass 1 m above the origin, a force acting at the origin would have a
    // lever arm and turn the ball; the rotation check below expects no turn.
    if (row.setup == Setup::FloatingOffCentreMass) ball.centerOfMass = {0.0f, 1.0f, 0.0f};
    bool push = false;
    if (row.setup == Setup::FromFixedUpdate) {
      // The hook is already running while the ball settles, so the flag holds the push back until
      // the test asks for it. Clearing it in the same call keeps later steps from pushing again.
      ball.gameObject().AddComponent<FixedHook>([&] {
        if (push) ball.AddForce(row.force);
        push = false;
      });
    }

    // No frame has run yet in this setup, so the force has to be kept until the step that follows.
    if (row.setup == Setup::FloatingBeforeItsFirstStep) {
      ball.AddForce(row.force);
    } else {
      sim.Simulate(resting ? 4.0 : 0.5);
      if (resting) {
        // Without this the row would not show that AddForce also moves a body that has gone to
        // sleep.
        ASSERT_TRUE(ball.IsSleeping());
      }
      if (row.setup == Setup::FromFixedUpdate) {
        push = true;
      } else {
        ball.AddForce(row.force);
      }
    }
    const glm::vec3 before = ball.transform().position();
    const glm::quat turnBefore = ball.transform().rotation();

    const long steps = sim.stepsDone();
    sim.Steps(1);
    // Steps(1) adds one step's worth of time to whatever remainder Simulate left. The checks below
    // hold for exactly one step: with two, the displacement would double.
    ASSERT_EQ(sim.stepsDone(), steps + 1);
    const glm::vec3 expected = row.force * kStep / row.mass;
    const glm::vec3 v1 = ball.velocity();
    EXPECT_NEAR(v1.x, expected.x, 1e-4f);
    EXPECT_NEAR(v1.y, expected.y, 1e-4f);
    EXPECT_NEAR(v1.z, expected.z, 1e-4f);
    // The object moves with that velocity over the step, without turning.
    const glm::vec3 moved = ball.transform().position() - before;
    // The step must move the body with its new velocity: 0.1 m/s x 0.02 s = 0.002 m in the first
    // row. Moving it before applying the force would leave it in place, 20 times the tolerance
    // off.
    EXPECT_NEAR(glm::length(moved - expected * kStep), 0.0f, 1e-4f);
    // The absolute value is taken because q and -q describe the same rotation.
    EXPECT_NEAR(std::abs(glm::dot(ball.transform().rotation(), turnBefore)), 1.0f, 1e-5f);

    sim.Steps(3);
    const glm::vec3 v2 = ball.velocity();
    // A force that stayed on would take the first row from 0.1 to 0.4 m/s over these three steps.
    EXPECT_NEAR(glm::length(v2 - v1), 0.0f, 1e-4f) << "the force was applied more than once";
  }
}

TEST(Forces, ForcesAddedInOneStepAddUp) {
  Sim sim;
  auto& ball = sim.Ball("Ball", {0.0f, 3.0f, 0.0f}, 0.5f, 2.0f);
  ball.useGravity = false;
  sim.Steps(2);
  ball.AddForce({4.0f, 0.0f, 0.0f});
  ball.AddForce({6.0f, -3.0f, 0.0f});
  // Two steps instead of one also catch a force applied twice: the sum (10, -3, 0) on 2 kg must
  // give 0.1 and -0.03 m/s, not double that.
  sim.Steps(2);
  const glm::vec3 v = ball.velocity();
  EXPECT_NEAR(v.x, 10.0f * kStep / 2.0f, 1e-4f);
  EXPECT_NEAR(v.y, -3.0f * kStep / 2.0f, 1e-4f);
}

TEST(Forces, DragTakesItsFractionOfTheVelocityPerSecond) {
  // A drag of D takes D x step of the velocity away in each step: after n steps v0 (1 - D dt)^n.
  for (const float drag : {0.0f, 0.5f, 3.0f}) {
    SCOPED_TRACE("drag " + std::to_string(drag));
    Sim sim;
    auto& ball = sim.Ball("Ball", {0.0f, 0.0f, 0.0f});
    ball.useGravity = false;
    ball.drag = drag;
    ball.SetVelocity({10.0f, 0.0f, 0.0f});
    sim.Steps(50);
    // With drag 3 each step keeps 0.94 of the velocity, so 50 steps leave about 0.453 m/s.
    // Continuous decay, 10 x exp(-3), would leave about 0.498, which the tolerance below tells
    // apart.
    const float expected = 10.0f * std::pow(1.0f - drag * kStep, 50.0f);
    EXPECT_NEAR(ball.velocity().x, expected, expected * 1e-3f + 1e-4f);
  }
}

TEST(Forces, GravityOfTheWorldPullsTheBodiesThatUseIt) {
  // Velocity after one second of free fall: the gravity the body feels, times one second.
  enum class When { Never, BeforeTheBodyIsBuilt, AfterItFellAWhile };
  struct Row {
    const char* what;
    When setGravity;
    bool useGravity;
    glm::vec3 expected;
  };
  const glm::vec3 moon{0.0f, -1.6f, 0.5f};
  const Row rows[] = {
      {"default gravity", When::Never, true, {0.0f, -kG, 0.0f}},
      {"gravity set first", When::BeforeTheBodyIsBuilt, true, moon},
      {"no gravity for it", When::BeforeTheBodyIsBuilt, false, {0.0f, 0.0f, 0.0f}},
      {"no gravity for it, changed later", When::AfterItFellAWhile, false, {0.0f, 0.0f, 0.0f}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Sim sim;
    if (row.setGravity == When::BeforeTheBodyIsBuilt) sim.physics.SetGravity(moon);
    auto& ball = sim.Ball("Ball", {0.0f, 100.0f, 0.0f});
    ball.useGravity = row.useGravity;
    sim.Steps(10);
    // The 10 steps before and the 40 after make up the one second that the expected velocities
    // assume. A body with useGravity off must ignore the new gravity as well.
    if (row.setGravity == When::AfterItFellAWhile) sim.physics.SetGravity(moon);
    sim.Steps(40);
    EXPECT_NEAR(glm::length(ball.velocity() - row.expected), 0.0f, 1e-3f);
  }
  {
    SCOPED_TRACE("gravity changed while it lies asleep on a floor");
    Sim sim;
    sim.Floor();
    auto& ball = sim.Ball("Ball", {0.0f, 0.5f, 0.0f});
    sim.Simulate(3.0);
    ASSERT_TRUE(ball.IsSleeping());
    sim.physics.SetGravity(moon);
    // The ball must wake and then fall under the new gravity for the full 50 steps. Staying asleep
    // would leave its velocity at zero, and a remembered old gravity would give -9.81 in y.
    ball.transform().SetPosition({0.0f, 100.0f, 0.0f});  // picked up and let go
    sim.Steps(50);
    EXPECT_NEAR(glm::length(ball.velocity() - moon), 0.0f, 1e-3f);
  }
  {
    SCOPED_TRACE("gravity changed while it falls");
    Sim sim;
    auto& ball = sim.Ball("Ball", {0.0f, 100.0f, 0.0f});
    sim.Steps(25);
    sim.physics.SetGravity(moon);
    sim.Steps(25);
    // Each gravity acts for 25 steps, or 0.5 s, so the velocity is half the sum of both: y =
    // -5.705 and z = 0.25.
    EXPECT_NEAR(glm::length(ball.velocity() - (glm::vec3(0.0f, -kG, 0.0f) + moon) * 0.5f), 0.0f, 1e-3f);
  }
}

TEST(Clock, TimeScaleZeroRunsNoStepAndNothingMoves) {
  Sim sim;
  sim.Floor();
  auto& falling = sim.Ball("Falling", {0.0f, 5.0f, 0.0f});
  auto& floating = sim.Ball("Floating", {3.0f, 2.0f, 0.0f}, 0.5f, 2.0f);
  floating.useGravity = false;
  auto& probe = sim.Probe(falling);
  // In 0.3 s the ball falls less than half a metre from y = 5, so it is still in the air and
  // moving when the clock stops.
  sim.Simulate(0.3);

  const glm::vec3 fallingAt = falling.transform().position();
  const glm::vec3 fallingVelocity = falling.velocity();
  const glm::vec3 drawnAt = falling.renderPosition();
  const glm::vec3 floatingAt = floating.transform().position();
  const long steps = sim.stepsDone();
  sim.engine.time().timeScale = 0.0f;
  floating.AddForce({0.0f, 0.0f, 10.0f});
  // These are 120 frames that must add no game time. The comparisons below are exact, since a pose
  // or velocity that no step touches has no rounding to allow for.
  sim.Simulate(2.0);

  EXPECT_EQ(sim.stepsDone(), steps);
  EXPECT_EQ(falling.transform().position(), fallingAt);
  EXPECT_EQ(falling.velocity(), fallingVelocity);
  EXPECT_EQ(falling.renderPosition(), drawnAt);
  EXPECT_EQ(floating.transform().position(), floatingAt);
  EXPECT_EQ(floating.velocity(), glm::vec3(0.0f));
  // Two seconds of running time would have brought the falling ball down onto the floor, so a
  // contact here would mean that the clock had not stopped.
  EXPECT_TRUE(probe.collisions.empty());

  // The clock runs again: the force kept waiting for the next step is applied there, once.
  sim.engine.time().timeScale = 1.0f;
  sim.Steps(1);
  // One push of 10 N on 2 kg gives 0.1 m/s, however many frames passed while the force was
  // waiting.
  EXPECT_NEAR(floating.velocity().z, 10.0f * kStep / 2.0f, 1e-4f);
  EXPECT_LT(falling.transform().position().y, fallingAt.y);
}

TEST(Clock, DrawnPoseLiesBetweenTheLastTwoSteppedPosesByHowFarTimeIsIntoTheNextStep) {
  // The frame lengths cover less than one step per frame (1/144 s) and more than one (1/30 s),
  // against a step of 0.02 s.
  for (const double frame : {1.0 / 60, 1.0 / 144, 1.0 / 30}) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    Sim sim;
    auto& ball = sim.Ball("Ball", {0.0f, 50.0f, 0.0f});
    ball.SetVelocity({3.0f, 0.0f, -1.0f});
    // Before each step, FixedUpdate sees the pose the step before it left.
    std::map<long, glm::vec3> poseAfter;  // step -> position after it
    // Inside the hook stepsDone() already counts the step about to run, so the pose seen there
    // belongs to the step before, hence the - 1.
    ball.gameObject().AddComponent<FixedHook>([&] { poseAfter[sim.stepsDone() - 1] = ball.transform().position(); });

    int checked = 0;
    for (int i = 0; i < static_cast<int>(2.0 / frame); ++i) {
      sim.engine.RunFrame(frame);
      const long last = sim.stepsDone();
      // Until two steps have run there is no pair of stepped poses to blend, so those frames are
      // skipped.
      if (!poseAfter.count(last - 1) || last < 2) continue;
      const glm::vec3 previous = poseAfter[last - 1];
      const glm::vec3 current = ball.transform().position();
      const engine::Time& t = sim.engine.time();
      // After three frames of 1/60 s, time is 0.05 and fixedTime 0.04, so half of the next step
      // has passed and the drawn pose lies midway between the two.
      const float into = static_cast<float>((t.time - t.fixedTime) / t.fixedDeltaTime);
      ASSERT_GE(into, 0.0f);
      ASSERT_LT(into, 1.0f);
      const glm::vec3 drawn = ball.renderPosition();
      EXPECT_NEAR(glm::length(drawn - glm::mix(previous, current, into)), 0.0f, 1e-4f) << "frame " << i;
      EXPECT_GE(drawn.y, std::min(previous.y, current.y) - 1e-5f);
      EXPECT_LE(drawn.y, std::max(previous.y, current.y) + 1e-5f);
      ++checked;
    }
    // Even the longest frame gives about 60 iterations, so this fails if the skip above swallows
    // them and nothing is compared.
    EXPECT_GT(checked, 50);
  }
}

}  // namespace
}  // namespace physics_test
