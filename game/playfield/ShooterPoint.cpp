/*
 * Swaps the mesh of the object at the launch spot for that of the chosen ball on start, and tells
 * balls that enter a hit zone that they are out.
 */
#include "game/playfield/ShooterPoint.h"

#include "game/core/GameManager.h"
#include "game/core/TemplateManager.h"
#include "engine/data/registry.h"
#include "engine/render/mesh.h"
#include "game/playfield/BowlingBall.h"

namespace pinflick {

void ShooterPoint::Start() {
  if (!objMesh || !TemplateManager::instance) return;
  auto* filter = objMesh->GetComponent<engine::MeshFilter>();
  if (!filter) return;
  const std::string chosen = GameManager::CurrentCharId();
  // No match leaves the mesh as it was; among templates with the same id the last one wins, as the
  // loop runs on.
  for (const auto& p : TemplateManager::instance->playerTemplates) {
    if (p.id == chosen) filter->mesh = p.playerMesh;
  }
}

void HitZone::OnTriggerEnter(engine::Collider& other) {
  if (!other.gameObject().CompareTag("BowlingBall")) return;
  if (auto* ball = other.gameObject().GetComponent<BowlingBall>()) ball->IsOutScreen();
}

void RegisterShooterPoint() {
  auto& r = engine::TypeRegistry::Get();
  r.Register<ShooterPoint>("ShooterPoint").Field("objMesh", &ShooterPoint::objMesh);
  r.Register<HitZone>("HitZone");
}

}  // namespace pinflick
