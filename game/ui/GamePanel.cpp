/*
 * Keeps the in-game display in step with the level being played. Show fills in the ball count and
 * level number and decides whether the camera hint plays; later changes come in through
 * UpdateLeftBallNum and OnEnableCameraAnim.
 */
#include "game/ui/GamePanel.h"

#include "game/core/GameManager.h"
#include "engine/data/registry.h"
#include "engine/ui/tween.h"
#include "engine/ui/widget.h"
#include "game/playfield/LevelConfig.h"

#include <string>

namespace pinflick {

void GamePanel::Show(bool direct) {
  BasePanel::Show(direct);
  LevelConfig* level = GameManager::Instance ? GameManager::Instance->currentLevelConfig.get() : nullptr;
  if (level) UpdateLeftBallNum(level->GetLeftBallNum());
  if (levelNum) levelNum->text = "level " + std::to_string(GameManager::CurrentLevel());
  // Without a current level the hint is switched off.
  OnEnableCameraAnim(level && level->mNeedSwitchCamera);
}

void GamePanel::UpdateLeftBallNum(int num) {
  if (leftBallNum) leftBallNum->text = "x" + std::to_string(num);
}

void GamePanel::OnEnableCameraAnim(bool anim) {
  if (!cameraButton) return;
  for (engine::Tween* hint : cameraButton->GetComponents<engine::Tween>()) {
    // Only a hint that is off is rewound, so a repeated call does not make a running one jump
    // back.
    if (anim && !hint->enabled()) hint->ResetToBeginning();
    hint->SetEnabled(anim);
  }
  // A tween stopped midway would leave the button at whatever scale it had reached.
  if (!anim) cameraButton->transform().SetLocalScale(glm::vec3(1.0f));
}

// Called with false on enable and true on disable, so these objects are visible exactly when the
// panel is not.
void GamePanel::ShowOthers(bool visible) {
  for (auto& o : hiddenWhileShown) {
    if (o) o->SetActive(visible);
  }
}

void RegisterGamePanel() {
  engine::TypeRegistry::Get()
      .Register<GamePanel>("GamePanel")
      .Base<BasePanel>()
      .Field("leftBallNum", &GamePanel::leftBallNum)
      .Field("levelNum", &GamePanel::levelNum)
      .Field("cameraButton", &GamePanel::cameraButton)
      .Field("hiddenWhileShown", &GamePanel::hiddenWhileShown);
}

}  // namespace pinflick
