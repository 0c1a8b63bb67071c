// The ray and sphere queries: layer masks, distances, triggers, what counts as inside, and the
// ray that builds nothing.
#include "physics_sim.h"

#include <algorithm>
#include <limits>
#include <set>

namespace physics_test {
namespace {

using engine::GameObject;

// Reduces a query result to object names, so that tests can compare it without depending on order.
// The set also merges repeats, so a collider returned twice has to be caught through the size of
// the vector. The pointers must not be null.
std::set<std::string> Names(const std::vector<engine::Collider*>& found) {
  std::set<std::string> out;
  for (auto* c : found) out.insert(c->gameObject().name());
  return out;
}

TEST(Raycast, LayerMaskPicksTheWallsItHitsAndTriggersAreNeverHit) {
  // Along +x from the origin: a trigger at 1 m, a Default-layer wall whose face is at 2.9 m and a
  // "Wall"-layer wall whose face is at 5.9 m. Queried before any step has run.
  const int wallLayer = engine::LayerFromName("Wall");
  // The index is used as a shift count below, where a negative value would be undefined, so the
  // test stops here if the layer is unknown.
  ASSERT_GE(wallLayer, 0);
  const uint32_t walls = engine::LayerMask({"Wall"});
  const uint32_t plain = engine::LayerMask({"Default"});
  ASSERT_EQ(walls, 1u << wallLayer);
  const float inf = std::numeric_limits<float>::infinity();

  struct Row {
    const char* what;
    glm::vec3 direction;
    float maxDistance;
    uint32_t mask;
    const char* hit;  // null: nothing
    // Not read for rows that expect no hit.
    float distance;
  };
  const Row rows[] = {
      {"walls only", {1, 0, 0}, 100.0f, walls, "WallLayer", 5.9f},
      {"walls only, unbounded", {1, 0, 0}, inf, walls, "WallLayer", 5.9f},
      {"walls only, direction not of unit length", {4, 0, 0}, 100.0f, walls, "WallLayer", 5.9f},
      {"default only", {1, 0, 0}, 100.0f, plain, "Plain", 2.9f},
      {"both, the nearer wins", {1, 0, 0}, 100.0f, walls | plain, "Plain", 2.9f},
      {"everything, the trigger is passed through", {1, 0, 0}, 100.0f, ~0u, "Plain", 2.9f},
      {"walls only, short of the wall", {1, 0, 0}, 5.8f, walls, nullptr, 0.0f},
      {"walls only, the other way", {-1, 0, 0}, 100.0f, walls, nullptr, 0.0f},
      {"a layer nothing is on", {1, 0, 0}, 100.0f, engine::LayerMask({"Water"}), nullptr, 0.0f},
  };
  Sim sim;
  auto& trigger = sim.Box("Zone", {1.0f, 0.0f, 0.0f}, {0.4f, 2.0f, 2.0f}, wallLayer);
  // The zone sits on the \"Wall\" layer and nearer than both walls, so the mask lets it through in
  // the \"walls only\" rows. What keeps the ray from stopping at 0.8 m is this flag alone.
  trigger.isTrigger = true;
  sim.Box("Plain", {3.0f, 0.0f, 0.0f}, {0.2f, 2.0f, 2.0f});
  auto& far = sim.Box("WallLayer", {6.0f, 0.0f, 0.0f}, {0.2f, 2.0f, 2.0f}, wallLayer);

  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The distance must be in metres whatever the length of the direction: {4, 0, 0} still has to
    // report 5.9, not 5.9 / 4. The limit is in metres too, so 5.8 stops just short of the wall.
    const auto hit = sim.physics.Raycast({0.0f, 0.0f, 0.0f}, row.direction, row.maxDistance, row.mask);
    if (!row.hit) {
      EXPECT_FALSE(hit.has_value());
      continue;
    }
    ASSERT_TRUE(hit.has_value());
    ASSERT_NE(hit->gameObject, nullptr);
    EXPECT_EQ(hit->gameObject->name(), row.hit);
    EXPECT_EQ(&hit->collider->gameObject(), hit->gameObject);
    EXPECT_NEAR(hit->distance, row.distance, 1e-3f);
    EXPECT_NEAR(glm::distance(hit->point, glm::vec3(row.distance, 0.0f, 0.0f)), 0.0f, 1e-3f);
    // The normal points out of the face that was hit, back towards the start of the ray.
    EXPECT_NEAR(glm::distance(hit->normal, glm::vec3(-1.0f, 0.0f, 0.0f)), 0.0f, 1e-3f);
  }
  // The rows compare names; this checks that the collider returned is the very component that Box
  // created.
  EXPECT_EQ(sim.physics.Raycast({0, 0, 0}, {1, 0, 0}, 100.0f, walls)->collider, &far);
}

TEST(Raycast, FindsBodiesWhereTheyAreNowAndTheChildColliderItHits) {
  Sim sim;
  sim.Floor();
  auto& ball = sim.Ball("Ball", {0.0f, 3.0f, 0.0f});
  // A body of two parts side by side.
  GameObject& cart = sim.Object("Cart", {5.0f, 0.25f, 0.0f});
  // The Rigidbody sits on the parent, which has no collider of its own; the shapes come from the
  // two children.
  cart.AddComponent<engine::Rigidbody>();
  GameObject& front = sim.Object("Front", {0.6f, 0.0f, 0.0f}, &cart.transform());
  front.AddComponent<engine::BoxCollider>()->size = glm::vec3(0.5f);
  GameObject& back = sim.Object("Back", {-0.6f, 0.0f, 0.0f}, &cart.transform());
  auto* backBox = back.AddComponent<engine::BoxCollider>();
  backBox->size = glm::vec3(0.5f);
  // Long enough for the ball to drop from y = 3 and settle at 0.5. A ray tested against the
  // starting pose would meet its top at 3.5 and report 6.5 instead of 9.
  sim.Simulate(3.0);

  // Straight down onto the resting ball: its top is at 1 m.
  auto hit = sim.physics.Raycast({0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 100.0f, ~0u);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->gameObject, &ball.gameObject());
  EXPECT_NEAR(hit->distance, 9.0f, 0.01f);

  // Down onto the cart's back part.
  hit = sim.physics.Raycast({4.4f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 100.0f, ~0u);
  // Back lies at x = 5 - 0.6 = 4.4. The hit must name the child that carries the collider, not the
  // cart that carries the Rigidbody.
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, backBox);
  EXPECT_EQ(hit->gameObject, &back);
  EXPECT_NEAR(hit->point.y, 0.5f, 0.01f);
}

// A query for looks alone sees the world as the last step left it, and leaves what waits for the
// next step to it: a wall made since is not hit (nor built) until a step or a plain Raycast.
TEST(Raycast, AsSteppedSeesOnlyWhatTheLastStepBuilt) {
  Sim sim;
  const uint32_t all = ~0u;
  sim.Box("Old", {3.0f, 0.0f, 0.0f}, {0.2f, 2.0f, 2.0f});
  sim.Steps(1);
  sim.Box("New", {1.0f, 0.0f, 0.0f}, {0.2f, 2.0f, 2.0f});
  for (int i = 0; i < 2; ++i) {
    const auto seen = sim.physics.RaycastAsStepped({0, 0, 0}, {1, 0, 0}, 100.0f, all);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->gameObject->name(), "Old")
        << "the new wall waits for the next step, however often it is looked for";
  }
  sim.Steps(1);
  EXPECT_EQ(sim.physics.RaycastAsStepped({0, 0, 0}, {1, 0, 0}, 100.0f, all)->gameObject->name(), "New");
}

TEST(OverlapSphere, ReturnsWhatTouchesOrLiesInsideAndNothingWhollyOutside) {
  // The sphere: centre at the origin, 2 m.
  Sim sim;
  sim.Box("Inside", {0.5f, 0.5f, 0.0f}, glm::vec3(0.5f));
  sim.Box("Touching", {2.499f, 0.0f, 0.0f}, glm::vec3(1.0f));    // near face 1 mm inside
  sim.Box("HairOutside", {2.51f, 0.0f, 0.0f}, glm::vec3(1.0f));  // near face 1 cm outside
  sim.Box("Clear", {0.0f, 0.0f, 3.0f}, glm::vec3(1.0f));         // near face at 2.5 m
  sim.Box("OffTheCorner", {1.8f, 1.8f, 0.0f}, glm::vec3(0.5f));  // nearest corner 2.19 m away
  sim.Box("AroundTheCentre", {0.0f, -1.5f, 0.0f}, {0.5f, 4.0f, 0.5f});
  auto& zone = sim.Box("Zone", {0.0f, 0.0f, -1.9f}, glm::vec3(0.5f));
  zone.isTrigger = true;
  auto& ball = sim.Ball("Ball", {-1.0f, 0.0f, 0.0f}, 0.3f);
  ball.useGravity = false;
  sim.Ball("FarBall", {-2.35f, 0.0f, 0.0f}, 0.3f).useGravity = false;  // surface 5 cm outside

  const auto found = sim.physics.OverlapSphere({0.0f, 0.0f, 0.0f}, 2.0f);
  EXPECT_EQ(Names(found), (std::set<std::string>{"Inside", "Touching", "AroundTheCentre", "Zone", "Ball"}));
  EXPECT_EQ(found.size(), 5u) << "a collider was returned twice";

  // The same after the world has stepped.
  sim.Simulate(0.1);
  EXPECT_EQ(Names(sim.physics.OverlapSphere({0.0f, 0.0f, 0.0f}, 2.0f)),
            (std::set<std::string>{"Inside", "Touching", "AroundTheCentre", "Zone", "Ball"}));
  EXPECT_TRUE(sim.physics.OverlapSphere({0.0f, 50.0f, 0.0f}, 2.0f).empty());
}

TEST(OverlapSphere, ReturnsOnlyThePartsOfABodyThatItReaches) {
  Sim sim;
  GameObject& cart = sim.Object("Cart", {0.0f, 0.0f, 0.0f});
  cart.AddComponent<engine::Rigidbody>()->useGravity = false;
  GameObject& near = sim.Object("Near", {1.0f, 0.0f, 0.0f}, &cart.transform());
  near.AddComponent<engine::SphereCollider>()->radius = 0.25f;
  GameObject& far = sim.Object("Far", {4.0f, 0.0f, 0.0f}, &cart.transform());
  far.AddComponent<engine::SphereCollider>()->radius = 0.25f;

  // No step has run yet. Near reaches to 0.75 m from the origin, inside the 1 m sphere, while Far
  // starts at 3.75 m, so sharing a body with a part that is hit must not bring it in.
  EXPECT_EQ(Names(sim.physics.OverlapSphere({0.0f, 0.0f, 0.0f}, 1.0f)), (std::set<std::string>{"Near"}));
  EXPECT_EQ(Names(sim.physics.OverlapSphere({4.0f, 0.5f, 0.0f}, 0.5f)), (std::set<std::string>{"Far"}));
}

}  // namespace
}  // namespace physics_test
