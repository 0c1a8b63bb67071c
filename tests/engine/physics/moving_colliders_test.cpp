// Colliders that game code moves, turns or scales through their transforms (walls that slide,
// turn and rise, a swelling bomb), and the bodies they meet.
#include "physics_sim.h"

#include <algorithm>

namespace physics_test {
namespace {

using engine::GameObject;

// How a moving collider is made: a plain collider, or one on a kinematic Rigidbody.
enum class Mover { FixedCollider, KinematicBody };
const char* Name(Mover m) { return m == Mover::FixedCollider ? "fixed collider" : "kinematic body"; }

engine::BoxCollider& MovingBox(Sim& sim, Mover how, const std::string& name, const glm::vec3& at,
                               const glm::vec3& size) {
  GameObject& o = sim.Object(name, at);
  if (how == Mover::KinematicBody) o.AddComponent<engine::Rigidbody>()->isKinematic = true;
  auto* box = o.AddComponent<engine::BoxCollider>();
  box->size = size;
  return *box;
}

TEST(MovingColliders, SlidingWallPushesARestingBallAhead) {
  // Moved in FixedUpdate it covers the same distance in every step; moved once a frame (60 a
  // second against 50 steps) it covers one or two frames' worth per step.
  for (const Mover how : {Mover::FixedCollider, Mover::KinematicBody}) {
    for (const bool inFixedUpdate : {true, false}) {
      SCOPED_TRACE(std::string(Name(how)) + (inFixedUpdate ? ", moved in FixedUpdate" : ", moved each frame"));
      const float radius = 0.5f;
      const float speed = 1.5f;
      Sim sim;
      sim.Floor();
      auto& ball = sim.Ball("Ball", {0.0f, radius, 0.0f}, radius);
      auto& wall = MovingBox(sim, how, "Wall", {-2.0f, 0.6f, 0.0f}, {0.2f, 1.2f, 4.0f});
      auto& onBall = sim.Probe(ball);
      sim.Simulate(3.0);
      ASSERT_TRUE(ball.IsSleeping());

      // The wall slides along +x at 1.5 m/s for 3 s: its face ends at x = 2.6.
      engine::Transform& t = wall.transform();
      const double start = sim.engine.time().time;
      auto slide = [&] {
        t.SetPosition({-2.0f + speed * static_cast<float>(sim.engine.time().time - start), 0.6f, 0.0f});
      };
      bool sliding = inFixedUpdate;
      wall.gameObject().AddComponent<FixedHook>([&] {
        if (sliding) slide();
      });
      float deepest = 0.0f;  // how far the ball ever got into the wall
      sim.Simulate(3.0, [&] {
        if (!inFixedUpdate) slide();
        const float face = t.position().x + 0.1f;
        deepest = std::max(deepest, face - (ball.transform().position().x - radius));
      });
      sliding = false;

      const float face = t.position().x + 0.1f;
      EXPECT_NEAR(face, -1.9f + speed * 3.0f, 1e-3f);
      EXPECT_GE(ball.transform().position().x - radius, face - 0.05f) << "the ball was left behind the wall";
      EXPECT_LT(deepest, 0.1f);
      EXPECT_NEAR(ball.transform().position().y, radius, 0.01f);
      ASSERT_EQ(onBall.collisions.size(), 2u);  // the floor, then the wall
      EXPECT_EQ(onBall.collisions.back().other, "Wall");
      // The wall came at it with its speed over the step.
      if (inFixedUpdate) {
        EXPECT_NEAR(glm::length(onBall.collisions.back().relativeVelocity), speed, 0.01f);
      }
    }
  }
}

TEST(MovingColliders, RisingPlatformLiftsTheBallLyingOnIt) {
  for (const Mover how : {Mover::FixedCollider, Mover::KinematicBody}) {
    SCOPED_TRACE(Name(how));
    const float radius = 0.25f;
    Sim sim;
    auto& platform = MovingBox(sim, how, "Platform", {0.0f, -0.1f, 0.0f}, {3.0f, 0.2f, 3.0f});
    auto& ball = sim.Ball("Ball", {0.0f, radius, 0.0f}, radius);
    sim.Simulate(3.0);
    // (A ball on a kinematic body is kept awake by it.)
    if (how == Mover::FixedCollider) {
      ASSERT_TRUE(ball.IsSleeping());
    }

    // Up by 1 m in 2 s.
    engine::Transform& t = platform.transform();
    const double start = sim.engine.time().time;
    sim.Simulate(2.0, [&] {
      t.SetPosition({0.0f, -0.1f + 0.5f * static_cast<float>(sim.engine.time().time - start), 0.0f});
    });
    EXPECT_NEAR(t.position().y, 0.9f, 1e-3f);
    EXPECT_NEAR(ball.transform().position().y, 1.0f + radius, 0.02f);
    EXPECT_NEAR(ball.transform().position().x, 0.0f, 0.01f);
  }
}

TEST(MovingColliders, TurningPaddleSweepsABallAside) {
  for (const Mover how : {Mover::FixedCollider, Mover::KinematicBody}) {
    SCOPED_TRACE(Name(how));
    const float radius = 0.25f;
    Sim sim;
    sim.Floor();
    // A 4 m paddle along x turning about the vertical through its middle; the ball lies beside
    // one of its ends, in the way of the quarter turn.
    auto& paddle = MovingBox(sim, how, "Paddle", {0.0f, 0.4f, 0.0f}, {4.0f, 0.8f, 0.2f});
    auto& ball = sim.Ball("Ball", {1.5f, radius, 0.6f}, radius);
    auto& onBall = sim.Probe(ball);
    sim.Simulate(3.0);
    ASSERT_TRUE(ball.IsSleeping());

    engine::Transform& t = paddle.transform();
    const double start = sim.engine.time().time;
    sim.Simulate(1.0, [&] {
      const float angle = std::min(90.0f, 90.0f * static_cast<float>(sim.engine.time().time - start) / 0.5f);
      t.SetLocalEulerAngles({0.0f, -angle, 0.0f});
    });
    ASSERT_EQ(onBall.collisions.size(), 2u);
    EXPECT_EQ(onBall.collisions.back().other, "Paddle");
    // Wherever it went, it is not where it lay, and not inside the paddle, which now runs along z.
    const glm::vec3 p = ball.transform().position();
    EXPECT_GT(glm::distance(glm::vec2(p.x, p.z), glm::vec2(1.5f, 0.6f)), 0.5f);
    EXPECT_FALSE(std::abs(p.x) < 0.1f + radius - 0.02f && std::abs(p.z) < 2.0f) << "inside the paddle";
  }
}

TEST(MovingColliders, SwellingSpherePushesTheBallsAroundItAway) {
  for (const bool asleep : {true, false}) {
    SCOPED_TRACE(asleep ? "balls asleep" : "balls just placed");
    const float radius = 0.25f;
    Sim sim;
    sim.Floor();
    GameObject& bomb = sim.Object("Bomb", {0.0f, 0.5f, 0.0f});
    bomb.AddComponent<engine::SphereCollider>();  // 0.5 m
    std::vector<engine::Rigidbody*> balls;
    const glm::vec2 around[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0.7071f, 0.7071f}};
    for (size_t i = 0; i < std::size(around); ++i) {
      balls.push_back(&sim.Ball("Ball" + std::to_string(i), {around[i].x, radius, around[i].y}, radius));
    }
    if (asleep) {
      sim.Simulate(3.0);
      for (auto* b : balls) ASSERT_TRUE(b->IsSleeping());
    }

    // Three times as big over a third of a second: radius 1.5 m.
    int frame = 0;
    sim.Simulate(1.0 / 3.0, [&] { bomb.transform().SetLocalScale(glm::vec3(1.0f + 2.0f * (++frame) / 20.0f)); });
    ASSERT_EQ(bomb.transform().localScale(), glm::vec3(3.0f));
    sim.Simulate(0.5);

    // Each ball ends up outside the swollen sphere, on its own side of it.
    const glm::vec3 centre = bomb.transform().position();
    for (size_t i = 0; i < balls.size(); ++i) {
      SCOPED_TRACE("ball " + std::to_string(i));
      const glm::vec3 p = balls[i]->transform().position();
      EXPECT_GE(glm::distance(p, centre), 1.5f + radius - 0.03f);
      EXPECT_GT(glm::dot(glm::normalize(glm::vec2(p.x, p.z)), around[i] / glm::length(around[i])), 0.9f);
    }
  }
}

TEST(MovingColliders, BodyScaledByGameCodeTakesItsNewSize) {
  Sim sim;
  sim.Floor();
  auto& ball = sim.Ball("Ball", {0.0f, 0.5f, 0.0f});
  sim.Simulate(3.0);
  ASSERT_TRUE(ball.IsSleeping());
  ball.transform().SetLocalScale(glm::vec3(2.0f));
  sim.Simulate(3.0);
  EXPECT_NEAR(ball.transform().position().y, 1.0f, 0.01f);
  // Its mass is what it was: lifted clear of the floor, one push still gives F x step / m.
  ball.transform().SetPosition({0.0f, 3.0f, 0.0f});
  sim.Steps(1);
  ball.AddForce({5.0f, 0.0f, 0.0f});
  sim.Steps(1);
  EXPECT_NEAR(ball.velocity().x, 5.0f * kStep, 1e-4f);
  EXPECT_NEAR(ball.velocity().y, -2.0f * kG * kStep, 1e-3f);
}

}  // namespace
}  // namespace physics_test
