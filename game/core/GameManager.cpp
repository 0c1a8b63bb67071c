/*
 * Takes the game scene from loading a level to its end screen. Start fills currentLevelConfig,
 * StartGame opens the launch gate after a delay, CheckIfGameOver settles the result and GameReset
 * begins again. The ball and pin calls go straight through currentLevelConfig and need a level
 * there, while panels, camera and labels are optional and tested before use.
 */
#include "game/core/GameManager.h"

#include "game/core/TemplateManager.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/render/mesh.h"
#include "engine/store/player_prefs.h"
#include "engine/ui/number_roll.h"
#include "engine/ui/widget.h"
#include "game/playfield/CameraManager.h"
#include "game/playfield/FlickControl.h"
#include "game/playfield/LevelConfig.h"
#include "game/playfield/ShooterPoint.h"
#include "game/services/SDKManager.h"
#include "game/ui/Panels.h"

namespace pinflick {

using engine::PlayerPrefs;

int GameManager::CurrentLevel() {
  currentLevel = PlayerPrefs::GetInt("CurrentLevel", 1);
  return currentLevel;
}

void GameManager::SetCurrentLevel(int level) {
  currentLevel = level;
  PlayerPrefs::SetInt("CurrentLevel", level);
  PlayerPrefs::Save();
}

std::string GameManager::CurrentCharId() {
  currentCharId = PlayerPrefs::GetString("CurrentCharId", "001");
  return currentCharId;
}

// The choice is saved before the launch spot is looked up, so it also holds when no GameManager or
// level exists.
void GameManager::SetCurrentCharId(const std::string& id) {
  currentCharId = id;
  PlayerPrefs::SetString("CurrentCharId", id);
  PlayerPrefs::Save();
  // The level already built shows the chosen ball at its launch spot at once, not at its next load.
  ShooterPoint* spot = Instance ? Instance->LaunchSpot() : nullptr;
  if (spot) spot->ShowBall(id);
}

ShooterPoint* GameManager::LaunchSpot() const {
  const LevelConfig* level = currentLevelConfig.get();
  return level && level->shooterPoint ? level->shooterPoint->GetComponent<ShooterPoint>() : nullptr;
}

void GameManager::Awake() {
  Instance = this;
  engine::Engine::time().targetFrameRate = 60;
  SDKManager::Instance().InitSDK();
}

void GameManager::Start() {
  if (mIsEditor) {
    currentLevelConfig = FindPlacedLevel();
    StartGame();
  } else {
    LoadLevel();
  }
  SwitchStyle();
  if (menuPanel) menuPanel->Show(false);
}

LevelConfig* GameManager::FindPlacedLevel() const {
  for (LevelConfig* level : scene().FindObjectsOfType<LevelConfig>()) {
    // GameReset searches right after calling Destroy, when the old level can still turn up;
    // without this test it could be picked again.
    if (!level->gameObject().isDestroying()) return level;
  }
  return nullptr;
}

void GameManager::LoadLevel() {
  UpdateCoin(0);
  LevelConfig* level = TemplateManager::instance->GetLevelObj(CurrentLevel());
  currentLevelConfig = level;
  if (level && levelAnchor) level->transform().SetParent(&levelAnchor->transform(), true);
  if (level && CameraManager::instance) CameraManager::instance->FrameLevel(*level);
  mGameScore = 0;
}

void GameManager::GameReset() {
  if (currentLevelConfig) engine::Destroy(&currentLevelConfig->gameObject());
  if (FlickControl::mInstance) FlickControl::mInstance->DestoryShootObj();
  if (mIsEditor) {
    // A reset in editor mode plays the placed level again if one is still there; the removed
    // level no longer counts.
    currentLevelConfig = FindPlacedLevel();
    if (currentLevelConfig) {
      StartGame();
    } else {
      engine::log::Warn("editor mode: no placed level is left to play after the reset");
    }
  } else {
    LoadLevel();
  }
  SwitchStyle();
  // In editor mode StartGame has already run here, but its delayed call comes half a second later,
  // so the state still goes from ReadyGame to RunGame.
  mGameState = E_GameState::ReadyGame;
}

void GameManager::StartGame() {
  hasUseCamera = false;
  isReviveShow = false;
  hasRevive = false;
  mLevelStarting = true;
  // The wait counts game time, so a stopped game keeps the gate shut. The routine dies with this
  // object, so the lambda's `this` is valid whenever it runs.
  StartRoutine(DelayActoin(0.5f, [this] {
    mLevelStarting = false;
    mCanShootBall = true;
    mGameState = E_GameState::RunGame;
    if (CameraManager::instance) CameraManager::instance->SwitchToOverLook(false);
  }));
}

void GameManager::SwitchStyle() {
  gameStyle = static_cast<GameStyle>(engine::Engine::random().Range(0, kGameStyleCount));
  if (forcedStyle) gameStyle = *forcedStyle;
  const int chosen = static_cast<int>(gameStyle);
  // Every other style's objects go first, so that two lights are never on at once.
  for (auto* objects : {&styleLights, &styleDecor}) {
    // The lists may be shorter than the style count: with three lights and style 4, all three go
    // off here and none comes on below.
    for (int i = 0; i < static_cast<int>(objects->size()); ++i) {
      if ((*objects)[i] && i != chosen) (*objects)[i]->SetActive(false);
    }
  }
  for (auto* objects : {&styleLights, &styleDecor}) {
    if (chosen < static_cast<int>(objects->size()) && (*objects)[chosen]) (*objects)[chosen]->SetActive(true);
  }
  if (groundObj && chosen < static_cast<int>(styleMaterial.size())) {
    if (auto* renderer = groundObj->GetComponent<engine::MeshRenderer>()) renderer->material = styleMaterial[chosen];
  }
}

// With 120 stored, a call with 30 stores 150 and the label shows it; a call with 0 leaves the
// amount alone and refreshes the label. If the stored balance is unreadable, a win of 30 counts
// from 0 and replaces it with 30.
void GameManager::UpdateCoin(int addCoin) {
  // Showing the balance is no reason to overwrite it: a stored balance the game cannot read (it
  // warns of it, and reads 0) stays as it is until coins are really won or spent.
  if (addCoin != 0 || !PlayerPrefs::HoldsUnreadableInt("Coin")) SetCoin(CoinAfter(addCoin));
  if (!coinLabel) return;
  // A counter that rolls counts up to the new balance; a plain label shows it at once.
  if (auto* roll = coinLabel->gameObject().GetComponent<engine::NumberRoll>()) {
    roll->RollTo(Coin());
  } else {
    coinLabel->text = std::to_string(Coin());
  }
}

void GameManager::ShowLevelWorld(bool visible) {
  if (levelAnchor) levelAnchor->SetActive(visible);
}

void GameManager::ReduceBallNum() {
  currentLevelConfig->ReduceBalls();
  if (gamePanel) gamePanel->UpdateLeftBallNum(currentLevelConfig->GetLeftBallNum());
}

void GameManager::AddBallNum(int num) {
  currentLevelConfig->AddBalls(num);
  if (gamePanel) gamePanel->UpdateLeftBallNum(currentLevelConfig->GetLeftBallNum());
}

int GameManager::GetLeftBallNum() { return currentLevelConfig->GetLeftBallNum(); }

void GameManager::DestoryIsDownBowling() { currentLevelConfig->DestoryIsDownBowling(); }

void GameManager::EndLevelWon() {
  mGameState = E_GameState::OverGame;
  if (gamePanel) gamePanel->Hide(false);
  if (endPanel) endPanel->Show(true, false);
}

void GameManager::EndLevelLost() {
  mGameState = E_GameState::OverGame;
  if (gamePanel) gamePanel->Hide(false);
  if (endPanel) endPanel->Show(false, false);
}

// Returns false only when play goes on with the balls left. Pins are tested before balls, so
// clearing the last pin with the last ball is a win.
bool GameManager::CheckIfGameOver() {
  const int standing = currentLevelConfig->GetNeedHitBowlingNum();
  if (standing <= 0) {
    EndLevelWon();
    return true;
  }
  if (currentLevelConfig->GetLeftBallNum() > 0) return false;
  // A revive needs fewer than half of the starting pins standing: of 10, 4 qualify and 5 do not.
  // The float product keeps the half of odd counts, so of 9, 4 qualify (4 < 4.5).
  if (!hasRevive && static_cast<float>(currentLevelConfig->GetNeedHitBowlingNum()) <
                        static_cast<float>(currentLevelConfig->initHitBowlingNums) * 0.5f) {
    isReviveShow = true;
    // Used up by the offer itself, not by its acceptance. Only StartGame clears it, so running out
    // of balls again with pins standing loses the level.
    hasRevive = true;
    GameRevive();
    return true;
  }
  EndLevelLost();
  return true;
}

void GameManager::GameRevive() {
  // The state stays RunGame while the offer is open, which is why ReviveOK does not set it again.
  if (mGameState == E_GameState::RunGame && revivePanel) revivePanel->Show(false);
}

void GameManager::ReviveOK() {
  isReviveShow = false;
  AddBallNum(3);
  // The level is tested again inside the call because it may be gone 0.2 seconds later.
  StartRoutine(DelayActoin(0.2f, [this] {
    if (currentLevelConfig && currentLevelConfig->fakeBall) currentLevelConfig->fakeBall->SetActive(true);
    mCanShootBall = true;
  }));
}

void GameManager::ReviveCancel() {
  isReviveShow = false;
  EndLevelLost();
}

void RegisterGameManager() {
  // These strings are the field names that scene data uses, so renaming one means changing that
  // data too.
  engine::TypeRegistry::Get()
      .Register<GameManager>("GameManager")
      .Field("mIsEditor", &GameManager::mIsEditor)
      .Field("menuPanel", &GameManager::menuPanel)
      .Field("gamePanel", &GameManager::gamePanel)
      .Field("endPanel", &GameManager::endPanel)
      .Field("levelPanel", &GameManager::levelPanel)
      .Field("characterPanel", &GameManager::characterPanel)
      .Field("revivePanel", &GameManager::revivePanel)
      .Field("settingPanel", &GameManager::settingPanel)
      .Field("levelAnchor", &GameManager::levelAnchor)
      .Field("groundObj", &GameManager::groundObj)
      .Field("coinLabel", &GameManager::coinLabel)
      .Field("styleLights", &GameManager::styleLights)
      .Field("styleMaterial", &GameManager::styleMaterial)
      .Field("styleDecor", &GameManager::styleDecor);
}

}  // namespace pinflick
