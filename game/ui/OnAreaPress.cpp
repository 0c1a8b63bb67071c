/*
 * Turns press and release of one widget into camera switches, reading the game state afresh on
 * each event.
 */
#include "game/ui/OnAreaPress.h"

#include "game/core/GameManager.h"
#include "engine/data/registry.h"
#include "game/playfield/CameraManager.h"
#include "game/ui/GamePanel.h"

namespace pinflick {

void OnAreaPress::OnPress(bool isDown) {
  GameManager* gm = GameManager::Instance.get();
  CameraManager* camera = CameraManager::instance.get();
  // A release fails on isDown and falls through to the overhead view, whatever the game state has
  // become during the hold.
  if (isDown && gm && gm->mGameState == E_GameState::RunGame) {
    if (camera) camera->SwitchToFrontLook(false);
    if (gm->gamePanel) gm->gamePanel->OnEnableCameraAnim(false);
    return;
  }
  if (camera) camera->SwitchToOverLook(false);
}

void RegisterOnAreaPress() { engine::TypeRegistry::Get().Register<OnAreaPress>("OnAreaPress"); }

}  // namespace pinflick
