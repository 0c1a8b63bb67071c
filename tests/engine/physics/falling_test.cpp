// Bodies falling onto a floor: when they touch down, where they come to rest, that they sleep, the
// size each collider shape takes, and fast bodies that must not pass through thin walls.
#include "physics_sim.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>

namespace physics_test {
namespace {

using engine::GameObject;

TEST(Falling, BallTouchesDownAtItsFallTimeThenRestsOnTheFloorAndSleeps) {
  struct Row {
    float drop;  // gap between the ball's bottom and the floor (m)
    float radius;
    float floorTop;
  };
  const Row rows[] = {{1.0f, 0.5f, 0.0f}, {2.0f, 0.25f, 0.0f}, {4.0f, 0.1f, 1.5f}, {0.3f, 0.5f, -2.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE("drop " + std::to_string(row.drop) + " radius " + std::to_string(row.radius));
    Sim sim;
    auto& floor = sim.Floor(row.floorTop);
    auto& ball = sim.Ball("Ball", {0.0f, row.floorTop + row.radius + row.drop, 0.0f}, row.radius);
    auto& probe = sim.Probe(ball);
    sim.Probe(floor);

    sim.Simulate(6.0);

    ASSERT_FALSE(probe.collisions.empty());
    const double fallTime = std::sqrt(2.0 * row.drop / kG);
    EXPECT_NEAR(probe.collisions.front().time, fallTime, 2.0 * kStep);
    EXPECT_EQ(probe.collisions.front().other, "Floor");

    // Resting on the floor, not sunk into it nor hovering over it.
    const glm::vec3 p = ball.transform().position();
    EXPECT_NEAR(p.y, row.floorTop + row.radius, 0.005f);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.z, 0.0f, 1e-3f);
    EXPECT_LT(glm::length(ball.velocity()), 0.01f);
    EXPECT_TRUE(ball.IsSleeping());
    EXPECT_EQ(sim.physics.awakeBodyCount(), 0u);
  }
}

TEST(Falling, EachColliderShapeRestsAtItsOwnSize) {
  // Each object is dropped from 0.3 m above where it should come to rest on a floor at y = 0.
  struct Row {
    const char* what;
    std::function<void(GameObject&)> build;
    float restY;  // the object's y at rest
  };
  const glm::quat lying = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
  const Row rows[] = {
      {"box",
       [](GameObject& o) {
         o.AddComponent<engine::BoxCollider>()->size = {1.0f, 0.5f, 2.0f};
       },
       0.25f},
      {"box stretched by its scale",
       [](GameObject& o) {
         o.transform().SetLocalScale({1.0f, 3.0f, 1.0f});
         o.AddComponent<engine::BoxCollider>();
       },
       1.5f},
      {"sphere", [](GameObject& o) { o.AddComponent<engine::SphereCollider>()->radius = 0.3f; }, 0.3f},
      {"sphere grown by its scale",
       [](GameObject& o) {
         o.transform().SetLocalScale(glm::vec3(2.0f));
         o.AddComponent<engine::SphereCollider>();
       },
       1.0f},
      {"capsule lying on its side",
       [lying](GameObject& o) {
         o.transform().SetLocalRotation(lying);
         auto* c = o.AddComponent<engine::CapsuleCollider>();
         c->radius = 0.25f;
         c->height = 1.5f;
       },
       0.25f},
      {"cylinder on its base",
       [](GameObject& o) {
         auto* c = o.AddComponent<engine::CylinderCollider>();
         c->radius = 0.5f;
         c->height = 0.4f;
       },
       0.2f},
      {"cylinder scaled up",
       [](GameObject& o) {
         o.transform().SetLocalScale({1.0f, 2.0f, 1.0f});
         auto* c = o.AddComponent<engine::CylinderCollider>();
         c->height = 0.4f;
       },
       0.4f},
      {"box off its object's centre",
       [](GameObject& o) {
         auto* c = o.AddComponent<engine::BoxCollider>();
         c->center = {0.0f, 0.5f, 0.0f};
       },
       0.0f},
      {"box with its centre of mass off its middle",
       [](GameObject& o) {
         o.GetComponent<engine::Rigidbody>()->centerOfMass = {0.0f, -0.2f, 0.0f};
         o.AddComponent<engine::BoxCollider>()->size = {1.0f, 0.5f, 1.0f};
       },
       0.25f},
      {"box off the centre of a scaled object",
       [](GameObject& o) {
         o.transform().SetLocalScale(glm::vec3(2.0f));
         auto* c = o.AddComponent<engine::BoxCollider>();
         c->center = {0.0f, 0.5f, 0.0f};
       },
       0.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Sim sim;
    sim.Floor();
    GameObject& o = sim.Object("Thing", {0.0f, row.restY + 0.3f, 0.0f});
    auto* rb = o.AddComponent<engine::Rigidbody>();
    row.build(o);

    sim.Simulate(4.0);

    EXPECT_NEAR(o.transform().position().y, row.restY, 0.01f);
    EXPECT_LT(glm::length(rb->velocity()), 0.02f);
  }
}

TEST(Falling, ConvexHullRestsOnItsLowestPoints) {
  // A wedge: a triangular prism whose flat face is its base, 0.6 m high.
  Sim sim;
  sim.Floor();
  GameObject& o = sim.Object("Wedge", {0.0f, 0.3f, 0.0f});
  o.AddComponent<engine::Rigidbody>();
  auto* hull = o.AddComponent<engine::ConvexCollider>();
  hull->points = {{-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, -0.5f},  {-0.5f, 0.0f, 0.5f},
                  {0.5f, 0.0f, 0.5f},   {-0.5f, 0.6f, -0.5f}, {0.5f, 0.6f, -0.5f}};

  sim.Simulate(4.0);

  EXPECT_NEAR(o.transform().position().y, 0.0f, 0.01f);
}

TEST(Falling, FastSmallSphereWithContinuousCollisionStopsAtAThinWall) {
  // A 5 cm ball at 40 m/s covers 0.8 m per step; the wall is 0.1 m thick at x = 0. The start
  // positions put the ball at different places relative to the wall when it gets there.
  const float radius = 0.05f;
  const float speed = 40.0f;
  struct Row {
    bool continuous;
    float startX;
  };
  // Without sweeping the first shot goes through (the last row): what the others guard against.
  const Row rows[] = {{true, -2.0f}, {true, -1.93f}, {true, -1.71f}, {true, -1.25f}, {false, -2.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.continuous ? "continuous" : "discrete") + " from x " + std::to_string(row.startX));
    Sim sim;
    sim.Box("Wall", {0.0f, 0.0f, 0.0f}, {0.1f, 4.0f, 4.0f});
    auto& ball = sim.Ball("Bullet", {row.startX, 0.0f, 0.0f}, radius);
    ball.useGravity = false;
    ball.continuous = row.continuous;
    ball.SetVelocity({speed, 0.0f, 0.0f});
    auto& probe = sim.Probe(ball);

    float furthest = row.startX;
    sim.Simulate(0.5, [&] { furthest = std::max(furthest, ball.transform().position().x); });

    if (row.continuous) {
      EXPECT_LT(furthest, 0.05f) << "the ball got past the wall's far face";
      EXPECT_LT(ball.transform().position().x, 0.0f);
      EXPECT_LT(ball.velocity().x, 1.0f);
      ASSERT_EQ(probe.collisions.size(), 1u);
      EXPECT_EQ(probe.collisions.front().other, "Wall");
    } else {
      EXPECT_GT(ball.transform().position().x, 1.0f);
    }
  }
}

}  // namespace
}  // namespace physics_test
