// A world at rest and the bookkeeping of contacts around it: steps in which everything sleeps
// must tell and move exactly what full steps would; bodies removed and added again, woken by a
// hit or lying in a zone are told of each new contact once; objects made and removed without a
// step leave nothing behind in the list of bodies to build.
#include "physics_sim.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace physics_test {
namespace {

using engine::GameObject;

// Every contact and trigger entry of a scene, in the order the probes were told.
struct EventLog {
  std::vector<std::string> lines;
  void Watch(ContactProbe& probe) {
    const std::string self = probe.gameObject().name();
    probe.onCollision = [this, self](ContactProbe&, const engine::Collision& c) {
      lines.push_back(std::to_string(engine::Engine::time().fixedTime) + " " + self + " hit " + c.gameObject->name());
    };
    probe.onTrigger = [this, self](ContactProbe&, engine::Collider& c) {
      lines.push_back(std::to_string(engine::Engine::time().fixedTime) + " " + self + " entered by " +
                      c.gameObject().name());
    };
  }
};

// A dynamic box of 1 kg.
engine::Rigidbody& Crate(Sim& sim, const std::string& name, const glm::vec3& position, float side = 0.5f) {
  GameObject& o = sim.Object(name, position);
  auto* rb = o.AddComponent<engine::Rigidbody>();
  o.AddComponent<engine::BoxCollider>()->size = glm::vec3(side);
  return *rb;
}

// Three crates settle on the floor and sleep, idle a while, then a ball is sent through them.
// With `keepBusy`, a zero force given to a body every step keeps the world from ever being at
// rest, so that every step takes the full path; the two runs must agree to the bit.
struct RestScenario {
  std::vector<std::string> log;
  std::vector<glm::vec3> positions;
  std::vector<glm::quat> rotations;
  size_t awakeWhileIdle = 0;

  explicit RestScenario(bool keepBusy) {
    Sim sim;
    EventLog events;
    events.Watch(sim.Probe(sim.Floor()));
    std::vector<engine::Rigidbody*> bodies;
    for (int i = 0; i < 3; ++i)
      bodies.push_back(&Crate(sim, "Crate" + std::to_string(i), {0.6f * static_cast<float>(i), 0.3f, 0.0f}));
    auto& ball = sim.Ball("Ball", {-3.0f, 0.25f, 0.0f}, 0.25f, 2.0f);
    bodies.push_back(&ball);
    for (auto* rb : bodies) events.Watch(sim.Probe(*rb));
    if (keepBusy) ball.gameObject().AddComponent<FixedHook>([&ball] { ball.AddForce(glm::vec3(0.0f)); });

    sim.Simulate(4.0);
    awakeWhileIdle = sim.physics.awakeBodyCount();
    sim.Simulate(1.0);
    awakeWhileIdle += sim.physics.awakeBodyCount();
    ball.SetVelocity({6.0f, 0.0f, 0.0f});
    sim.Simulate(4.0);

    log = events.lines;
    for (auto* rb : bodies) {
      positions.push_back(rb->transform().position());
      rotations.push_back(rb->transform().rotation());
    }
  }
};

TEST(AtRest, StepsWhileEverythingSleepsChangeNothingThatFullStepsWouldNot) {
  const RestScenario idle(false);
  const RestScenario busy(true);
  EXPECT_EQ(idle.awakeWhileIdle, 0u) << "the scene never came to rest";
  EXPECT_EQ(busy.awakeWhileIdle, 0u);
  ASSERT_GE(idle.log.size(), 8u) << "the ball reached nothing";
  EXPECT_EQ(idle.log, busy.log);
  for (size_t i = 0; i < idle.positions.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(idle.positions[i], busy.positions[i]);
    EXPECT_EQ(idle.rotations[i], busy.rotations[i]);
  }
  // Each pair is told on both sides before the next pair: the two lines of a pair are neighbours.
  for (size_t i = 0; i + 1 < idle.log.size(); i += 2) {
    const std::string& a = idle.log[i];
    const std::string& b = idle.log[i + 1];
    const auto who = [](const std::string& line) { return line.substr(line.find(' ') + 1); };
    const std::string sa = who(a), sb = who(b);
    const std::string selfA = sa.substr(0, sa.find(' ')), otherA = sa.substr(sa.rfind(' ') + 1);
    const std::string selfB = sb.substr(0, sb.find(' ')), otherB = sb.substr(sb.rfind(' ') + 1);
    EXPECT_EQ(selfA, otherB) << a << " / " << b;
    EXPECT_EQ(otherA, selfB) << a << " / " << b;
  }
}

TEST(AtRest, BodyTakenOutAndPutBackIsToldOfItsContactAgain) {
  struct Case {
    const char* name;
    std::function<void(engine::Rigidbody&)> out, back;
    size_t contactsWithAStepBetween;  // with the one from the first landing
  };
  const std::vector<Case> cases = {
      {"collider disabled and enabled",
       [](engine::Rigidbody& rb) { rb.gameObject().GetComponent<engine::BoxCollider>()->SetEnabled(false); },
       [](engine::Rigidbody& rb) { rb.gameObject().GetComponent<engine::BoxCollider>()->SetEnabled(true); }, 2},
      // For that step the crate is a fixed collider of its own, and the floor, woken by the crate's
      // removal, meets it: a contact of its own.
      {"rigidbody disabled and enabled", [](engine::Rigidbody& rb) { rb.SetEnabled(false); },
       [](engine::Rigidbody& rb) { rb.SetEnabled(true); }, 3},
      {"object deactivated and activated", [](engine::Rigidbody& rb) { rb.gameObject().SetActive(false); },
       [](engine::Rigidbody& rb) { rb.gameObject().SetActive(true); }, 2},
  };
  // One crate, and a row of them taken out and put back together (they leave Bullet's world as a
  // batch).
  for (const Case& c : cases) {
    for (const int count : {1, 6}) {
      for (const bool stepBetween : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(count) +
                     (stepBetween ? " crates, a step between" : " crates, no step between"));
        Sim sim;
        auto& floor = sim.Floor();
        auto& onFloor = sim.Probe(floor);
        std::vector<engine::Rigidbody*> crates;
        std::vector<ContactProbe*> onCrates;
        for (int i = 0; i < count; ++i) {
          crates.push_back(&Crate(sim, "Crate" + std::to_string(i), {0.6f * static_cast<float>(i), 0.25f, 0.0f}));
          onCrates.push_back(&sim.Probe(*crates.back()));
        }
        sim.Simulate(3.0);
        for (int i = 0; i < count; ++i) {
          ASSERT_TRUE(crates[i]->IsSleeping());
          ASSERT_EQ(onCrates[i]->collisions.size(), 1u);
        }

        for (auto* crate : crates) c.out(*crate);
        if (stepBetween) sim.Steps(1);
        for (auto* crate : crates) c.back(*crate);
        sim.Simulate(3.0);

        const size_t expected = stepBetween ? c.contactsWithAStepBetween : 2u;
        EXPECT_EQ(onFloor.collisions.size(), expected * static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
          SCOPED_TRACE(i);
          EXPECT_EQ(onCrates[i]->collisions.size(), expected);
          EXPECT_EQ(onCrates[i]->collisions.back().other, "Floor");
          EXPECT_GT(onCrates[i]->collisions.back().time, 3.0);
          EXPECT_NEAR(crates[i]->transform().position().y, 0.25f, 0.01f);
          EXPECT_TRUE(crates[i]->IsSleeping());
        }
        EXPECT_EQ(sim.physics.bodyCount(), 1u + static_cast<size_t>(count));
      }
    }
  }
}

// A rack taken away at once, however it goes: a ball rolled through where it stood meets only
// the wall behind it, and a crate that lay on one of them falls to the floor.
TEST(AtRest, RackRemovedTogetherLeavesNothingInTheWay) {
  struct Case {
    const char* name;
    std::function<void(GameObject&)> remove;
  };
  const std::vector<Case> cases = {
      {"deactivated", [](GameObject& o) { o.SetActive(false); }},
      {"destroyed", [](GameObject& o) { engine::Destroy(&o); }},
      {"destroyed at once", [](GameObject& o) { engine::DestroyImmediate(&o); }},
      {"collider disabled", [](GameObject& o) { o.GetComponent<engine::BoxCollider>()->SetEnabled(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim sim;
    sim.Floor();
    sim.Box("Wall", {6.0f, 0.5f, 0.0f}, {0.5f, 1.0f, 4.0f});
    std::vector<GameObject*> rack;
    for (int i = 0; i < 6; ++i)
      rack.push_back(
          &Crate(sim, "Crate" + std::to_string(i), {0.6f * static_cast<float>(i), 0.25f, 0.0f}).gameObject());
    auto& top = Crate(sim, "Top", {1.2f, 0.75f, 0.0f});
    auto& ball = sim.Ball("Ball", {-3.0f, 0.25f, 0.0f}, 0.25f, 2.0f);
    auto& onBall = sim.Probe(ball);
    sim.Simulate(3.0);
    ASSERT_TRUE(top.IsSleeping());
    ASSERT_NEAR(top.transform().position().y, 0.75f, 0.01f);

    for (GameObject* o : rack) c.remove(*o);
    sim.Simulate(2.0);
    EXPECT_NEAR(top.transform().position().y, 0.25f, 0.02f) << "the crate on the rack did not fall";
    top.gameObject().SetActive(false);
    ball.SetVelocity({6.0f, 0.0f, 0.0f});
    sim.Simulate(3.0);
    std::set<std::string> met;
    for (const auto& hit : onBall.collisions) met.insert(hit.other);
    EXPECT_EQ(met, (std::set<std::string>{"Floor", "Wall"}));
    EXPECT_EQ(sim.physics.bodyCount(), 3u);
  }
}

TEST(AtRest, SleepingBodyHitByABallWakesAndBothSidesAreTold) {
  Sim sim;
  sim.Floor();
  auto& crate = Crate(sim, "Crate", {0.0f, 0.25f, 0.0f});
  auto& ball = sim.Ball("Ball", {-3.0f, 0.25f, 0.0f}, 0.25f, 2.0f);
  auto& onCrate = sim.Probe(crate);
  auto& onBall = sim.Probe(ball);
  sim.Simulate(3.0);
  ASSERT_TRUE(crate.IsSleeping());
  ASSERT_TRUE(ball.IsSleeping());

  ball.SetVelocity({5.0f, 0.0f, 0.0f});
  bool woke = false;
  sim.Simulate(1.0, [&] { woke = woke || !crate.IsSleeping(); });

  EXPECT_TRUE(woke);
  EXPECT_GT(crate.transform().position().x, 0.1f);
  // (Either may also land on the floor again after the knock, and the heavier ball, rolling on,
  // catch the crate up again.)
  const auto with = [](const ContactProbe& p, const std::string& name) {
    std::vector<ContactRecord> out;
    for (const auto& r : p.collisions) {
      if (r.other == name) out.push_back(r);
    }
    return out;
  };
  const auto crateHits = with(onCrate, "Ball");
  ASSERT_GE(crateHits.size(), 1u);
  EXPECT_EQ(with(onBall, "Crate").size(), crateHits.size());
  // The crate, at rest, sees the ball come at it rolling: at 5/7 of the speed it slid off with.
  EXPECT_NEAR(crateHits.front().relativeVelocity.x, -5.0f * 5.0f / 7.0f, 0.3f);
}

TEST(AtRest, ZoneWithASleeperInsideIsToldOfEachNewEntryOnly) {
  Sim sim;
  sim.Floor();
  auto& zone = sim.Box("Zone", {0.0f, 1.0f, 0.0f}, {3.0f, 2.0f, 3.0f});
  zone.isTrigger = true;
  auto& onZone = sim.Probe(zone);
  Crate(sim, "Crate", {0.0f, 0.25f, 0.0f});
  auto& ball = sim.Ball("Ball", {-4.0f, 0.25f, 0.0f}, 0.25f);
  sim.Simulate(4.0);
  ASSERT_EQ(onZone.triggers.size(), 1u);
  EXPECT_EQ(onZone.triggers.back().other, "Crate");
  EXPECT_EQ(sim.physics.awakeBodyCount(), 0u);

  sim.Simulate(2.0);  // at rest
  EXPECT_EQ(onZone.triggers.size(), 1u);

  // The zone taken out and put back meets what lies in it anew.
  zone.SetEnabled(false);
  zone.SetEnabled(true);
  sim.Simulate(0.5);
  ASSERT_EQ(onZone.triggers.size(), 2u);
  EXPECT_EQ(onZone.triggers.back().other, "Crate");

  ball.SetVelocity({5.0f, 0.0f, 0.0f});
  sim.Simulate(1.5);
  ASSERT_EQ(onZone.triggers.size(), 3u);
  EXPECT_EQ(onZone.triggers.back().other, "Ball");
}

TEST(AtRest, ObjectsMadeAndRemovedWithoutAStepLeaveNothingToBuild) {
  Sim sim;
  sim.Floor();
  sim.Steps(1);
  for (int i = 0; i < 20000; ++i) {
    GameObject* o = sim.scene().CreateObject("Pin");
    o->AddComponent<engine::Rigidbody>();
    o->AddComponent<engine::CylinderCollider>();
    engine::DestroyImmediate(o);
  }
  EXPECT_LT(sim.physics.pendingBuildCount(), 1000u);
  Crate(sim, "Crate", {0.0f, 0.25f, 0.0f});
  sim.Steps(1);
  EXPECT_EQ(sim.physics.pendingBuildCount(), 0u);
  EXPECT_EQ(sim.physics.bodyCount(), 2u);
}

}  // namespace
}  // namespace physics_test
