#include "game/ui/Panels.h"

#include "game/core/GameManager.h"
#include "engine/data/registry.h"
#include "engine/ui/widget.h"
#include "game/playfield/LevelConfig.h"

namespace pinflick {

void MenuPanel::ButtonStartGame() {
  Hide(false);
  GameManager* gm = GameManager::Instance.get();
  if (!gm) return;
  if (gm->gamePanel) gm->gamePanel->Show(false);
  gm->StartGame();
}

void GamePanel::Show(bool direct) {
  BasePanel::Show(direct);
  GameManager* gm = GameManager::Instance.get();
  if (levelLabel) levelLabel->text = "Level " + std::to_string(GameManager::CurrentLevel());
  if (gm && gm->currentLevelConfig) UpdateLeftBallNum(gm->currentLevelConfig->GetLeftBallNum());
}

void GamePanel::UpdateLeftBallNum(int num) {
  if (ballNumLabel) ballNumLabel->text = std::to_string(num);
}

void EndPanel::Show(bool success, bool direct) {
  BasePanel::Show(direct);
  isSuccess = success;
}

void RegisterUiTypes() {
  auto& r = engine::TypeRegistry::Get();
  RegisterBasePanel();
  r.Register<MenuPanel>("MenuPanel").Base<BasePanel>().Method("ButtonStartGame", &MenuPanel::ButtonStartGame);
  r.Register<SettingPanel>("SettingPanel").Base<BasePanel>();
  r.Register<GamePanel>("GamePanel").Base<BasePanel>().Field("ballNumLabel", &GamePanel::ballNumLabel).Field("levelLabel", &GamePanel::levelLabel);
  r.Register<EndPanel>("EndPanel").Base<BasePanel>();
  r.Register<RevivePanel>("RevivePanel").Base<BasePanel>();
  r.Register<LevelPanel>("LevelPanel").Base<BasePanel>();
  r.Register<CharacterPanel>("CharacterPanel").Base<BasePanel>();
}

}  // namespace pinflick
