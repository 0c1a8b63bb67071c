// A small play field put together in code, on real physics: a flat ground, and builders for the
// ball, pins, bombs, walls and crates with the tuning the game's templates give them. The effects
// they spawn come from a content folder of empty templates written once per run, so that a test
// can count them by name.
#pragma once

#include "game/core/GameManager.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh.h"
#include "game_world.h"
#include "playfield_support.h"
#include "game/playfield/Bomb.h"
#include "game/playfield/Bowling.h"
#include "game/playfield/BowlingBall.h"
#include "game/playfield/Effects.h"
#include "game/playfield/FlickControl.h"
#include "game/playfield/ObstacleItem.h"
#include "game/playfield/SoundManager.h"

#include "frame_stepping.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <memory>
#include <string>

namespace playfield_test {

namespace fs = std::filesystem;

// Effects/PinPop, Effects/BallPop, Effects/BombBlast and Effects/Debris: each an object of that
// name that removes itself after a second.
inline const fs::path& EffectContent() {
  static const fs::path root = [] {
    const fs::path dir = pf_test_support::ProcessFolder("playfield_tests", "effect_content");
    for (const char* name : {"PinPop", "BallPop", "BombBlast", "Debris"}) {
      game_test::WriteJson(dir / "templates" / "Effects" / (std::string(name) + ".json"),
                           {{"name", name}, {"components", {{{"type", "AutoDestroyObject"}, {"destoryDelay", 1.0}}}}});
    }
    return dir;
  }();
  return root;
}

class FieldWorld : public pf_test_support::FrameStepping<FieldWorld> {
 public:
  FieldWorld() : world_(EffectContent()) {
    engine().AddSystem(&input_);
    engine().AddSystem(&physics_);
    engine::Collider* ground = Box(*scene().CreateObject("Ground"), {40, 0.2f, 60}, {0, 0, 0});
    ground->transform().SetPosition({0, -0.1f, 0});
    ground->friction = 0.4f;
  }
  ~FieldWorld() {
    engine().SetScene(nullptr);
    engine().RemoveSystem(&physics_);
    engine().RemoveSystem(&input_);
  }
  FieldWorld(const FieldWorld&) = delete;
  FieldWorld& operator=(const FieldWorld&) = delete;

  engine::Engine& engine() { return world_.engine(); }
  engine::Scene& scene() { return world_.scene(); }
  engine::PhysicsWorld& physics() { return physics_; }
  double now() const { return engine::Engine::time().time; }

  void Frame(double seconds = game_test::kFrame) { engine().RunFrame(seconds); }

  // A game controller with no level of its own (editor mode finds none placed), so that removed
  // pins are scored.
  pinflick::GameManager& Game() {
    auto o = std::make_unique<engine::GameObject>("GameManager");
    o->AddComponent<pinflick::GameManager>()->mIsEditor = true;
    return *scene().Adopt(std::move(o), nullptr)->GetComponent<pinflick::GameManager>();
  }

  // A sound manager whose every list holds one clip: each one-shot asked for is counted.
  pinflick::SoundManager& Sound() {
    auto o = std::make_unique<engine::GameObject>("SoundManager");
    auto* s = o->AddComponent<pinflick::SoundManager>();
    for (auto* list : {&s->bowingHits, &s->bowlingHits, &s->wallHits, &s->fireBall, &s->bowingHide}) {
      list->push_back(engine::AssetRef{"sounds/test.json"});
    }
    return *scene().Adopt(std::move(o), nullptr)->GetComponent<pinflick::SoundManager>();
  }

  // The launch control, with `ball` as the ball in play.
  pinflick::FlickControl& Flick(pinflick::BowlingBall* ball) {
    auto* f = scene().CreateObject("FlickControl")->AddComponent<pinflick::FlickControl>();
    f->shootObjInstance = ball;
    return *f;
  }

  // The launched ball: 50 kg, radius 0.35, resting on the ground at `at` (its centre's x and z).
  pinflick::BowlingBall& Ball(glm::vec3 at, const std::string& tag = "BowlingBall") {
    auto o = std::make_unique<engine::GameObject>("Ball");
    o->SetTag(tag);
    o->SetLayer(engine::LayerFromName("Ball"));
    o->transform().SetLocalPosition({at.x, 0.35f, at.z});
    auto* ball = o->AddComponent<pinflick::BowlingBall>();
    ball->hideEffect = engine::TemplateRef("Effects/BallPop");
    auto* rb = o->AddComponent<engine::Rigidbody>();
    rb->mass = 50;
    rb->drag = 0.05f;
    rb->angularDrag = 0.05f;
    rb->continuous = true;
    auto* c = o->AddComponent<engine::SphereCollider>();
    c->radius = 0.35f;
    c->friction = 0.3f;
    c->rollingFriction = 0.002f;
    return *scene().Adopt(std::move(o), nullptr)->GetComponent<pinflick::BowlingBall>();
  }

  // One pin standing on the ground at `at`: 10 kg, its mass centre 0.36 above its base, a body and
  // a neck, under `parent` when given.
  pinflick::Bowling& Pin(glm::vec3 at, engine::Transform* parent = nullptr) {
    auto o = std::make_unique<engine::GameObject>("Bowling");
    o->SetTag("Bowling");
    o->SetLayer(engine::LayerFromName("Pin"));
    o->transform().SetLocalPosition(at);
    auto* pin = o->AddComponent<pinflick::Bowling>();
    pin->hideEffect = engine::TemplateRef("Effects/PinPop");
    auto* rb = o->AddComponent<engine::Rigidbody>();
    rb->mass = 10;
    rb->drag = 0.1f;
    rb->angularDrag = 0.3f;
    rb->centerOfMass = {0, 0.36f, 0};
    for (auto [radius, height, centre] : {std::tuple{0.16f, 0.62f, 0.31f}, std::tuple{0.08f, 0.38f, 0.81f}}) {
      auto* c = o->AddComponent<engine::CylinderCollider>();
      c->radius = radius;
      c->height = height;
      c->center = {0, centre, 0};
      c->friction = 0.5f;
      c->bounciness = 0.15f;
    }
    return *scene().Adopt(std::move(o), parent)->GetComponent<pinflick::Bowling>();
  }

  // A bomb resting on the ground at `at` (x and z): 5 kg, radius 0.4, with its mesh.
  pinflick::Bomb& BombAt(glm::vec3 at) {
    auto o = std::make_unique<engine::GameObject>("Bomb");
    o->SetTag("Bomb");
    o->transform().SetLocalPosition({at.x, 0.4f, at.z});
    auto* bomb = o->AddComponent<pinflick::Bomb>();
    bomb->bombEffect = engine::TemplateRef("Effects/BombBlast");
    bomb->Radius = 4;
    auto* rb = o->AddComponent<engine::Rigidbody>();
    rb->mass = 5;
    rb->drag = 0.2f;
    rb->angularDrag = 0.5f;
    o->AddComponent<engine::SphereCollider>()->radius = 0.4f;
    o->AddComponent<engine::MeshFilter>();
    o->AddComponent<engine::MeshRenderer>();
    return *scene().Adopt(std::move(o), nullptr)->GetComponent<pinflick::Bomb>();
  }

  // An obstacle of `type` at `at`: a wall 2 wide, 1 high and 0.3 deep standing on the ground (a
  // trigger when asked), tagged and layered as a wall. `tune` sets its values before it starts.
  pinflick::ObstacleItem& Obstacle(pinflick::ObstacleType type, glm::vec3 at,
                                   const std::function<void(pinflick::ObstacleItem&)>& tune = {},
                                   bool trigger = false) {
    auto o = std::make_unique<engine::GameObject>("Obstacle");
    o->SetTag("Wall");
    o->SetLayer(engine::LayerFromName("Wall"));
    o->transform().SetLocalPosition(at);
    auto* item = o->AddComponent<pinflick::ObstacleItem>();
    item->obstacleType = type;
    if (tune) tune(*item);
    auto* c = o->AddComponent<engine::BoxCollider>();
    c->size = {2, 1, 0.3f};
    c->center = {0, 0.5f, 0};
    c->friction = 0.3f;
    c->isTrigger = trigger;
    return *scene().Adopt(std::move(o), nullptr)->GetComponent<pinflick::ObstacleItem>();
  }

  // A speed pad: a trigger 2 wide, 0.6 high and 3 long (along its forward) on the ground at `at`,
  // turned `yawDegrees` about the vertical.
  pinflick::ObstacleItem& SpeedPad(glm::vec3 at, float yawDegrees) {
    auto o = std::make_unique<engine::GameObject>("SpeedGround");
    o->transform().SetLocalPosition(at);
    o->transform().SetLocalRotation(glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0)));
    o->AddComponent<pinflick::ObstacleItem>()->obstacleType = pinflick::ObstacleType::SpeedGround;
    auto* c = o->AddComponent<engine::BoxCollider>();
    c->size = {2, 0.6f, 3};
    c->center = {0, 0.3f, 0};
    c->isTrigger = true;
    return *scene().Adopt(std::move(o), nullptr)->GetComponent<pinflick::ObstacleItem>();
  }

  // The node the breakables shake: "World", with its camera rig below it.
  pinflick::CameraShake& ShakenWorld() {
    auto o = std::make_unique<engine::GameObject>("World");
    auto rig = std::make_unique<engine::GameObject>("CameraRig");
    engine::GameObject* rigObject = rig.get();
    o->transform().AttachBuiltChild(std::move(rig));
    auto* shake = o->AddComponent<pinflick::CameraShake>();
    shake->camTransform = rigObject;
    scene().Adopt(std::move(o), nullptr);
    return *shake;
  }

  // A crate that breaks when the ball hits it at `requiredForce` or more: 1 x 1 x 1 on the ground.
  pinflick::CreateOnDestroy& Crate(glm::vec3 at, float requiredForce) {
    auto o = std::make_unique<engine::GameObject>("Crate");
    o->transform().SetLocalPosition(at);
    auto* crate = o->AddComponent<pinflick::CreateOnDestroy>();
    crate->requiredForce = requiredForce;
    crate->Hitobject = engine::TemplateRef("Effects/Debris");
    crate->crushSound = engine::AssetRef{"sounds/crush.json"};
    auto* c = o->AddComponent<engine::BoxCollider>();
    c->size = {1, 1, 1};
    c->center = {0, 0.5f, 0};
    c->friction = 0.5f;
    return *scene().Adopt(std::move(o), nullptr)->GetComponent<pinflick::CreateOnDestroy>();
  }

  template <class F>
  LateCall& InLateUpdate(F&& call) {
    auto* c = scene().CreateObject("LateCall")->AddComponent<LateCall>();
    c->call = std::forward<F>(call);
    return *c;
  }

  // Top-level objects with this name that are not being removed (effects are spawned at the top).
  int Count(const std::string& name) const {
    int n = 0;
    for (const auto& r : world_.scene().roots()) n += (r->name() == name && !r->isDestroying()) ? 1 : 0;
    return n;
  }

 private:
  static engine::BoxCollider* Box(engine::GameObject& o, glm::vec3 size, glm::vec3 center) {
    auto* c = o.AddComponent<engine::BoxCollider>();
    c->size = size;
    c->center = center;
    return c;
  }

  mutable game_test::GameWorld world_;
  engine::Input input_;
  engine::PhysicsWorld physics_;
};

}  // namespace playfield_test
