// Which colliders make up which body: a Rigidbody with child colliders is one body that carries
// its children, a fixed collider is a body of its own object only, and bodies follow components
// and objects that come and go.
#include "physics_sim.h"

#include <algorithm>

namespace physics_test {
namespace {

using engine::GameObject;

// A cart: a Rigidbody on the root and two 0.5 m boxes as children, 1.2 m apart.
struct Cart {
  GameObject* root = nullptr;
  GameObject* front = nullptr;
  GameObject* back = nullptr;
};

Cart MakeCart(Sim& sim, const glm::vec3& at, bool bodyFirst) {
  Cart c;
  c.root = &sim.Object("Cart", at);
  if (bodyFirst) c.root->AddComponent<engine::Rigidbody>();
  c.front = &sim.Object("Front", {0.6f, 0.0f, 0.0f}, &c.root->transform());
  c.front->AddComponent<engine::BoxCollider>()->size = glm::vec3(0.5f);
  c.back = &sim.Object("Back", {-0.6f, 0.0f, 0.0f}, &c.root->transform());
  c.back->AddComponent<engine::BoxCollider>()->size = glm::vec3(0.5f);
  return c;
}

TEST(Compound, RigidbodyWithChildCollidersFallsAsOneBodyCarryingItsChildren) {
  enum class Order { BodyThenColliders, CollidersThenBody, BodyAddedAfterTheCollidersStepped };
  const std::pair<Order, const char*> orders[] = {
      {Order::BodyThenColliders, "Rigidbody first, then the child colliders"},
      {Order::CollidersThenBody, "child colliders first, then the Rigidbody, before any step"},
      {Order::BodyAddedAfterTheCollidersStepped, "Rigidbody added to colliders already in the world"},
  };
  for (const auto& [order, what] : orders) {
    SCOPED_TRACE(what);
    const float drop = 1.0f;
    Sim sim;
    auto& floor = sim.Floor();
    auto& onFloor = sim.Probe(floor);
    Cart cart = MakeCart(sim, {0.0f, 0.25f + drop, 0.0f}, order == Order::BodyThenColliders);
    if (order == Order::BodyAddedAfterTheCollidersStepped) {
      sim.Simulate(0.5);  // the boxes are fixed colliders for a while
      EXPECT_EQ(cart.root->transform().position().y, 0.25f + drop);
    }
    const double released = sim.engine.time().time;
    if (order != Order::BodyThenColliders) cart.root->AddComponent<engine::Rigidbody>();
    sim.Steps(1);
    EXPECT_EQ(sim.physics.bodyCount(), 2u) << "the floor and the cart";

    sim.Simulate(3.0);

    // Down onto the floor, the children carried along at their places.
    const glm::vec3 p = cart.root->transform().position();
    EXPECT_NEAR(p.y, 0.25f, 0.01f);
    EXPECT_NEAR(p.x, 0.0f, 0.01f);
    EXPECT_NEAR(glm::distance(cart.front->transform().position(), p + glm::vec3(0.6f, 0.0f, 0.0f)), 0.0f, 0.01f);
    EXPECT_NEAR(glm::distance(cart.back->transform().position(), p + glm::vec3(-0.6f, 0.0f, 0.0f)), 0.0f, 0.01f);
    EXPECT_EQ(cart.front->transform().localPosition(), glm::vec3(0.6f, 0.0f, 0.0f));
    ASSERT_EQ(onFloor.collisions.size(), 1u) << "one body, one contact";
    EXPECT_NEAR(onFloor.collisions[0].time - released, std::sqrt(2.0 * drop / kG), 2.0 * kStep);
    EXPECT_EQ(onFloor.collisions[0].rigidbody, cart.root->GetComponent<engine::Rigidbody>());
  }
}

TEST(Compound, PartsOfADisabledRigidbodyStayBehindAsFixedColliders) {
  Sim sim;
  sim.Floor();
  Cart cart = MakeCart(sim, {0.0f, 2.0f, 0.0f}, true);
  sim.Steps(5);
  const float heldAt = cart.root->transform().position().y;
  ASSERT_LT(heldAt, 2.0f);
  cart.root->GetComponent<engine::Rigidbody>()->SetEnabled(false);
  sim.Simulate(1.0);
  EXPECT_EQ(cart.root->transform().position().y, heldAt) << "it went on falling";
  EXPECT_EQ(sim.physics.bodyCount(), 3u) << "the floor and the two boxes";
  // Still solid: a ball dropped onto the front box stops on it.
  auto& ball = sim.Ball("Ball", {0.6f, heldAt + 1.0f, 0.0f}, 0.2f);
  sim.Simulate(2.0);
  EXPECT_NEAR(ball.transform().position().y, heldAt + 0.25f + 0.2f, 0.01f);
}

TEST(Compound, ContactWithAPartNamesThatPartsColliderAndObject) {
  Sim sim;
  sim.Floor();
  Cart cart = MakeCart(sim, {0.0f, 0.25f, 0.0f}, true);
  sim.Simulate(2.0);
  // A ball dropped onto the front box only.
  auto& ball = sim.Ball("Ball", {0.6f, 1.5f, 0.0f}, 0.2f);
  auto& onBall = sim.Probe(ball);
  sim.Simulate(1.0);
  ASSERT_FALSE(onBall.collisions.empty());
  const ContactRecord& c = onBall.collisions.front();
  EXPECT_EQ(c.collider, cart.front->GetComponent<engine::BoxCollider>());
  EXPECT_EQ(c.other, "Front");
  EXPECT_EQ(c.rigidbody, cart.root->GetComponent<engine::Rigidbody>());
}

TEST(Compound, ChildWithItsOwnRigidbodyIsABodyOfItsOwn) {
  Sim sim;
  sim.Floor();
  Cart cart = MakeCart(sim, {0.0f, 0.25f, 0.0f}, true);
  // A ball held up above the cart by nothing: its own body, it falls away from the cart.
  GameObject& loose = sim.Object("Loose", {0.0f, 2.0f, 3.0f}, &cart.root->transform());
  loose.AddComponent<engine::Rigidbody>();
  loose.AddComponent<engine::SphereCollider>()->radius = 0.25f;
  sim.Simulate(2.0);
  EXPECT_EQ(sim.physics.bodyCount(), 3u);
  EXPECT_NEAR(loose.transform().position().y, 0.25f, 0.01f);
  EXPECT_NEAR(cart.root->transform().position().y, 0.25f, 0.01f);
}

TEST(Compound, PartDestroyedImmediatelyLeavesTheBody) {
  Sim sim;
  sim.Floor();
  Cart cart = MakeCart(sim, {0.0f, 0.25f, 0.0f}, true);
  sim.Simulate(1.0);
  engine::DestroyImmediate(cart.front);
  sim.Steps(1);
  EXPECT_EQ(sim.physics.bodyCount(), 2u);
  // Nothing is left where the front box was; the back one is still there.
  EXPECT_FALSE(sim.physics.Raycast({0.6f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 4.9f, ~0u).has_value());
  const auto hit = sim.physics.Raycast({-0.6f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 4.9f, ~0u);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->gameObject, cart.back);
  // What is left of the cart goes on as a body (it tips over: its mass stays at the cart's middle).
  sim.Simulate(2.0);
  EXPECT_GT(cart.back->transform().position().y, 0.0f);
}

TEST(FixedColliders, ChildOfAFixedColliderIsABodyOfItsOwn) {
  // A lane: a floor collider on the root, a gate collider on a child that game code slides away.
  Sim sim;
  GameObject& lane = sim.Object("Lane", {0.0f, -0.5f, 0.0f});
  lane.AddComponent<engine::BoxCollider>()->size = {20.0f, 1.0f, 20.0f};
  GameObject& gate = sim.Object("Gate", {3.0f, 1.5f, 0.0f}, &lane.transform());
  gate.AddComponent<engine::BoxCollider>()->size = {0.2f, 2.0f, 4.0f};
  auto& ball = sim.Ball("Ball", {0.0f, 0.5f, 0.0f});
  auto& onBall = sim.Probe(ball);
  sim.Simulate(0.5);
  EXPECT_EQ(sim.physics.bodyCount(), 3u);

  // Rolled against the gate: one contact with it.
  ball.SetVelocity({3.0f, 0.0f, 0.0f});
  sim.Simulate(1.5);
  ASSERT_EQ(onBall.collisions.size(), 2u);
  EXPECT_EQ(onBall.collisions.back().other, "Gate");
  EXPECT_LT(ball.transform().position().x, 3.0f - 0.1f - 0.5f + 0.02f);

  // The gate slides 5 m aside: the way is free.
  gate.transform().SetLocalPosition({3.0f, 1.5f, 5.0f});
  sim.Steps(1);
  const auto hit = sim.physics.Raycast({0.0f, 1.5f, 0.0f}, {1.0f, 0.0f, 0.0f}, 10.0f, ~0u);  // over the ball
  EXPECT_FALSE(hit.has_value()) << "hit " << hit->gameObject->name() << " at " << hit->distance;
  ball.SetVelocity({3.0f, 0.0f, 0.0f});
  sim.Simulate(1.5);
  EXPECT_GT(ball.transform().position().x, 4.0f);
  EXPECT_EQ(onBall.collisions.size(), 2u);
}

TEST(Bodies, FollowTheirComponentsAndObjects) {
  struct Row {
    const char* what;
    std::function<void(Sim&, engine::Rigidbody&, GameObject& platform)> change;
  };
  // Each change takes the platform away from under a ball that has gone to sleep on it.
  const Row rows[] = {
      {"platform collider disabled",
       [](Sim&, engine::Rigidbody&, GameObject& p) { p.GetComponent<engine::BoxCollider>()->SetEnabled(false); }},
      {"platform deactivated", [](Sim&, engine::Rigidbody&, GameObject& p) { p.SetActive(false); }},
      {"platform destroyed", [](Sim&, engine::Rigidbody&, GameObject& p) { engine::Destroy(&p); }},
      {"platform made a trigger",
       [](Sim&, engine::Rigidbody&, GameObject& p) {
         auto* box = p.GetComponent<engine::BoxCollider>();
         box->SetEnabled(false);
         box->isTrigger = true;
         box->SetEnabled(true);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Sim sim;
    sim.Floor(-3.0f);
    auto& platform = sim.Box("Platform", {0.0f, -0.25f, 0.0f}, {2.0f, 0.5f, 2.0f});
    auto& ball = sim.Ball("Ball", {0.0f, 0.5f, 0.0f});
    sim.Simulate(3.0);
    ASSERT_TRUE(ball.IsSleeping());
    row.change(sim, ball, platform.gameObject());
    sim.Simulate(2.0);
    EXPECT_NEAR(ball.transform().position().y, -2.5f, 0.01f) << "the ball did not fall to the floor";
  }
  {
    SCOPED_TRACE("ball's Rigidbody disabled and enabled again");
    Sim sim;
    sim.Floor();
    auto& ball = sim.Ball("Ball", {0.0f, 5.0f, 0.0f});
    ball.SetEnabled(false);
    sim.Simulate(1.0);
    EXPECT_EQ(ball.transform().position().y, 5.0f) << "a fixed collider does not fall";
    ball.SetEnabled(true);
    sim.Simulate(2.0);
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.01f);
  }
}

TEST(Bodies, MovingBodyKeepsItsVelocityWhenItsCollidersChange) {
  struct Row {
    const char* what;
    std::function<void(Sim&, GameObject& cart)> change;
  };
  const Row rows[] = {
      {"a part destroyed",
       [](Sim&, GameObject& cart) { engine::DestroyImmediate(&cart.transform().GetChild(0).gameObject()); }},
      {"a part added",
       [](Sim& sim, GameObject& cart) {
         sim.Object("Extra", {0.0f, 0.6f, 0.0f}, &cart.transform()).AddComponent<engine::SphereCollider>()->radius =
             0.2f;
       }},
      {"a part switched off",
       [](Sim&, GameObject& cart) { cart.transform().GetChild(1).gameObject().SetActive(false); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Sim sim;
    Cart cart = MakeCart(sim, {0.0f, 0.0f, 0.0f}, true);
    auto* rb = cart.root->GetComponent<engine::Rigidbody>();
    rb->useGravity = false;
    rb->SetVelocity({0.0f, 0.0f, 3.0f});
    sim.Steps(10);
    row.change(sim, *cart.root);
    sim.Steps(10);
    EXPECT_NEAR(rb->velocity().z, 3.0f, 1e-4f);
    EXPECT_NEAR(cart.root->transform().position().z, 3.0f * 20 * kStep, 1e-3f);
  }
  {
    SCOPED_TRACE("a rolling ball given a second collider inside it");
    Sim sim;
    sim.Floor();
    auto& ball = sim.Ball("Ball", {0.0f, 0.5f, 0.0f});
    ball.SetVelocity({3.0f, 0.0f, 0.0f});
    sim.Simulate(1.0);
    const glm::vec3 spin = ball.angularVelocity();
    ASSERT_GT(glm::length(spin), 1.0f) << "it should roll by now";
    sim.Object("Core", {0.0f, 0.0f, 0.0f}, &ball.transform()).AddComponent<engine::SphereCollider>()->radius = 0.2f;
    sim.Steps(1);
    EXPECT_NEAR(glm::length(ball.angularVelocity() - spin), 0.0f, 0.1f * glm::length(spin));
    EXPECT_GT(ball.velocity().x, 1.5f);
  }
}

TEST(Bodies, NewSceneStartsWithAnEmptyWorld) {
  Sim sim;
  sim.Floor();
  auto& ball = sim.Ball("Ball", {0.0f, 0.5f, 0.0f});
  sim.Probe(ball).onCollision = [](ContactProbe&, const engine::Collision&) {};
  sim.Simulate(0.5);
  ASSERT_EQ(sim.physics.bodyCount(), 2u);

  sim.engine.SetScene(std::make_unique<engine::Scene>("next"));
  EXPECT_EQ(sim.physics.bodyCount(), 0u);
  EXPECT_FALSE(sim.physics.Raycast({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 100.0f, ~0u).has_value());
  // The new scene's own floor and ball, a metre higher than before.
  sim.Floor(1.0f);
  auto& next = sim.Ball("Next", {0.0f, 3.0f, 0.0f});
  auto& onNext = sim.Probe(next);
  sim.Simulate(2.0);
  EXPECT_EQ(sim.physics.bodyCount(), 2u);
  EXPECT_NEAR(next.transform().position().y, 1.5f, 0.01f);
  ASSERT_EQ(onNext.collisions.size(), 1u);
}

}  // namespace
}  // namespace physics_test
