/*
 * Watches a pin from its first tilt to its removal and the check for a won level. Update() latches
 * m_isDown, then compares position and lean with the last sample until both hold still, and calls
 * DestroySelf(). Collisions only make sound here; they neither score nor remove the pin.
 */
#include "game/playfield/Bowling.h"

#include "game/core/GameManager.h"
#include "engine/core/engine.h"
#include "engine/data/registry.h"
#include "engine/data/template.h"
#include "game/playfield/LevelConfig.h"
#include "game/playfield/SoundManager.h"

#include <algorithm>
#include <cmath>

namespace pinflick {

namespace {
constexpr float kSettleDistance = 0.01f;
const float kSettleLean = 2.0f * std::asin(0.06f);
}  // namespace

// Counting from the spawn keeps contacts during the first MinCollisionTime silent.
void Bowling::Awake() { lastCollisionTime = static_cast<float>(engine::Engine::time().time); }

float Bowling::Lean() const {
  const glm::vec3 up = transform().rotation() * glm::vec3(0, 1, 0);
  // Rounding can push up.y just past 1, where acos gives NaN; every comparison with the lean would
  // then be false.
  return std::acos(std::clamp(up.y, -1.0f, 1.0f));
}

void Bowling::Update() {
  const float lean = Lean();
  // Never cleared here, so a pin that rocks back upright still counts as down.
  if (lean > 2.0f * std::asin(bowlingWobbleRotZ)) m_isDown = true;
  if (!m_isDown) return;
  const engine::Time& t = engine::Engine::time();
  const float now = static_cast<float>(t.time);
  // Spaces the samples by more than three frames of the current length: over 50 ms at 60 frames a
  // second.
  if (now - timeLast <= 3.0f * t.deltaTime) return;
  const glm::vec3 pos = transform().position();
  if (glm::distance(pos, posLast) < kSettleDistance && std::abs(lean - roateZLast) < kSettleLean) {
    DestroySelf();
    if (removed_) return;
  }
  posLast = pos;
  roateZLast = lean;
  timeLast = now;
}

void Bowling::OnCollisionEnter(const engine::Collision& collision) {
  const float now = static_cast<float>(engine::Engine::time().time);
  if (now < lastCollisionTime + MinCollisionTime) return;
  // Restarted by any contact, even one that plays nothing below.
  lastCollisionTime = now;
  if (collision.gameObject && collision.gameObject->CompareTag("Bowling") && SoundManager::Instance) {
    SoundManager::Instance->PlayRandom(SoundManager::Instance->bowlingHits,
                                       glm::length(collision.relativeVelocity) / 7.0f, transform().position());
  }
}

void Bowling::DestroySelf() {
  if (removed_) return;
  removed_ = true;
  if (hideEffect) hideEffect->Instantiate(transform().position() + glm::vec3(0, 1, 0), glm::quat(1, 0, 0, 0));
  if (SoundManager::Instance)
    SoundManager::Instance->PlayRandom(SoundManager::Instance->bowingHits, 1.0f, transform().position());
  GameManager* gm = GameManager::Instance.get();
  if (gm) gm->mGameScore += 1;
  engine::Destroy(&gameObject());
  // Detached before the pins still needed are asked for below, so a count taken from the hierarchy
  // leaves this one out.
  transform().SetParent(nullptr);
  if (gm && gm->currentLevelConfig && gm->currentLevelConfig->GetNeedHitBowlingNum() <= 0 && gm->mCanShootBall) {
    // Cleared before the call, so while it stays false another pin's removal cannot end the level
    // again.
    gm->mCanShootBall = false;
    gm->EndLevelWon();
  }
}

void RegisterBowling() {
  engine::TypeRegistry::Get()
      .Register<Bowling>("Bowling")
      .Field("hideEffect", &Bowling::hideEffect)
      .Field("bowlingWobbleRotZ", &Bowling::bowlingWobbleRotZ)
      .Field("MinCollisionTime", &Bowling::MinCollisionTime);
}

}  // namespace pinflick
