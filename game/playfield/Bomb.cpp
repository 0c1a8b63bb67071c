/*
 * Carries a bomb from its trigger to its removal. A qualifying contact and a call to Explosion()
 * both lead to GoOff(), which sets isBomb and schedules the destroy. That flag ties the parts
 * together: it starts the growth in Update() and turns away later triggers.
 */
#include "game/playfield/Bomb.h"

#include "game/core/DelayActoin.h"
#include "engine/core/engine.h"
#include "engine/data/registry.h"
#include "engine/data/template.h"
#include "engine/render/mesh.h"
#include "game/playfield/Bowling.h"

namespace pinflick {

namespace {
constexpr float kSwellScale = 6.0f;
constexpr float kSwellRate = 20.0f;  // scale units per second, along the straight line to (6, 6, 6)
constexpr float kCleanUpDelay = 0.3f;
}  // namespace

void Bomb::Update() {
  if (!isBomb) return;
  engine::Transform& t = transform();
  const glm::vec3 target(kSwellScale);
  const glm::vec3 d = target - t.localScale();
  const float step = kSwellRate * engine::Engine::time().deltaTime;
  const float len = glm::length(d);
  // The last step lands on the target instead of overshooting it. From scale 1 the way is 5 *
  // sqrt(3) = 8.66 units, and 0.3 s covers 6 of them, to about 4.5 per axis.
  t.SetLocalScale(len <= step || len == 0.0f ? target : t.localScale() + d / len * step);
}

void Bomb::OnCollisionEnter(const engine::Collision& collision) {
  const engine::GameObject* other = collision.gameObject;
  if (!other || !(other->CompareTag("BowlingBall") || other->CompareTag("Bowling") || other->CompareTag("Bomb")))
    return;
  if (isBomb) return;
  GoOff();
}

void Bomb::GoOff() {
  isBomb = true;
  if (auto* renderer = gameObject().GetComponentInChildren<engine::MeshRenderer>()) renderer->SetEnabled(false);
  if (bombEffect) bombEffect->Instantiate(transform().position(), glm::quat(1, 0, 0, 0));
  engine::GameObject* self = &gameObject();
  StartRoutine(DelayActoin(kCleanUpDelay, [self] { engine::Destroy(self); }));
}

void Bomb::Explosion() {
  if (isBomb) return;
  // Comes before the search so that isBomb is already set: two bombs within reach of each other
  // would otherwise call Explosion() back and forth without end.
  GoOff();
  if (!engine::PhysicsWorld::Exists()) return;
  // Held as Refs because handling one hit can remove objects that stand later in the list.
  std::vector<engine::Ref<engine::Collider>> hits;
  for (engine::Collider* c : engine::PhysicsWorld::Get().OverlapSphere(transform().position(), Radius))
    hits.emplace_back(c);
  for (auto& c : hits) {
    if (!c) continue;
    engine::GameObject& o = c->gameObject();
    if (o.CompareTag("Bowling")) {
      if (auto* pin = o.GetComponent<Bowling>()) {
        pin->DestroySelf();
        continue;
      }
    }
    if (o.CompareTag("Bomb")) {
      if (auto* bomb = o.GetComponent<Bomb>()) bomb->Explosion();
    }
  }
}

engine::Routine Bomb::DelayActoin(float dtime, std::function<void()> callback) {
  // The namespace is spelled out because the bare name would find this member and recurse.
  return pinflick::DelayActoin(dtime, std::move(callback));
}

void RegisterBomb() {
  engine::TypeRegistry::Get()
      .Register<Bomb>("Bomb")
      .Field("bombEffect", &Bomb::bombEffect)
      .Field("Radius", &Bomb::Radius);
}

}  // namespace pinflick
