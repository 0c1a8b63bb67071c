#include "game/playfield/ShooterPoint.h"

#include "game/core/GameManager.h"
#include "game/core/TemplateManager.h"
#include "engine/data/registry.h"
#include "engine/data/template.h"
#include "engine/render/mesh.h"
#include "game/playfield/BowlingBall.h"

namespace pinflick {

namespace {

// The catalogue entry a launch of ball `id` uses: the first with that id, else the first of all.
const PlayerData* LaunchedEntry(const std::vector<PlayerData>& catalogue, const std::string& id) {
  for (const auto& p : catalogue) {
    if (p.id == id) return &p;
  }
  return catalogue.empty() ? nullptr : &catalogue.front();
}

}  // namespace

void ShooterPoint::Start() { ShowBall(GameManager::CurrentCharId()); }

void ShooterPoint::ShowBall(const std::string& id) {
  if (!objMesh || !TemplateManager::instance) return;
  const PlayerData* entry = LaunchedEntry(TemplateManager::instance->playerTemplates, id);
  if (!entry) return;
  // The launched ball's own look; the catalogue's mesh stands in for a template that has none.
  engine::AssetRef mesh = entry->playerMesh;
  engine::AssetRef material;
  if (!entry->ballTemplate.empty()) {
    const engine::GameObject& ball = entry->ballTemplate->prototype();
    if (const auto* filter = ball.GetComponent<engine::MeshFilter>(); filter && !filter->mesh.empty())
      mesh = filter->mesh;
    if (const auto* renderer = ball.GetComponent<engine::MeshRenderer>()) material = renderer->material;
  }
  if (auto* filter = objMesh->GetComponent<engine::MeshFilter>()) filter->mesh = mesh;
  if (auto* renderer = objMesh->GetComponent<engine::MeshRenderer>()) renderer->material = material;
  shownBallId_ = entry->id;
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
