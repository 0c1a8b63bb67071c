/*
 * Takes a pin out of play once, however often it is asked: effect, sound and score come first,
 * then the check whether it was the last one needed.
 */
#include "playfield/Bowling.h"

#include "core/GameManager.h"
#include "engine/core/engine.h"
#include "engine/data/registry.h"
#include "engine/data/template.h"
#include "playfield/LevelConfig.h"
#include "playfield/SoundManager.h"

namespace pinflick {

void Bowling::Awake() { lastCollisionTime = static_cast<float>(engine::Engine::time().time); }

void Bowling::DestroySelf() {
  if (removed_) return;
  removed_ = true;
  if (hideEffect) hideEffect->Instantiate(transform().position() + glm::vec3(0, 1, 0), glm::quat(1, 0, 0, 0));
  if (SoundManager::Instance) SoundManager::Instance->PlayRandom(SoundManager::Instance->bowingHits, 1.0f);
  GameManager* gm = GameManager::Instance.get();
  if (gm) gm->mGameScore += 1;
  engine::Destroy(&gameObject());
  // Detached before the count below, so that a count over the level's children no longer meets
  // this pin while its object still exists.
  transform().SetParent(nullptr);
  if (gm && gm->currentLevelConfig && gm->currentLevelConfig->GetNeedHitBowlingNum() <= 0 && gm->mCanShootBall) {
    // Cleared before EndLevelWon so that another pin removed afterwards does not report the win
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
