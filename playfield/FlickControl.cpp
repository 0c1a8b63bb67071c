/*
 * Closes one turn and opens the next: pins and ball are cleared at once, and a delayed step
 * decides whether another shot is allowed.
 */
#include "playfield/FlickControl.h"

#include "core/DelayActoin.h"
#include "core/GameManager.h"
#include "engine/data/registry.h"
#include "playfield/BowlingBall.h"
#include "playfield/LevelConfig.h"

namespace pinflick {

void FlickControl::Awake() { mInstance = this; }

void FlickControl::ShowFakeBall() {
  GameManager* gm = GameManager::Instance.get();
  if (gm && gm->currentLevelConfig) gm->currentLevelConfig->DestoryIsDownBowling();
  if (shootObjInstance) shootObjInstance->DestroySelf();
  StartRoutine(DelayActoin(0.2f, [] {
    // Looked up afresh, because the manager or its level may have gone during the delay.
    GameManager* g = GameManager::Instance.get();
    if (!g || !g->currentLevelConfig) return;
    // Catches pins that fell within the 0.2 s, before the game-over check.
    g->currentLevelConfig->DestoryIsDownBowling();
    if (!g->CheckIfGameOver()) {
      if (g->currentLevelConfig->fakeBall) g->currentLevelConfig->fakeBall->SetActive(true);
      g->mCanShootBall = true;
    }
  }));
}

void FlickControl::DestoryShootObj() {
  if (shootObjInstance) shootObjInstance->DestroySelf();
}

engine::Routine FlickControl::DelayActoin(float dtime, std::function<void()> callback) {
  // The namespace is needed: the plain name would find this member and recurse.
  return pinflick::DelayActoin(dtime, std::move(callback));
}

void RegisterFlickControl() {
  engine::TypeRegistry::Get().Register<FlickControl>("FlickControl").Field("comfortZone", &FlickControl::comfortZone);
}

}  // namespace pinflick
