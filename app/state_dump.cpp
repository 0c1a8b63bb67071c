#include "app/state_dump.h"

#include "game/core/GameManager.h"
#include "game/playfield/LevelConfig.h"
#include "game/ui/BasePanel.h"

namespace pinflick {

nlohmann::json DumpState(engine::Engine& engine) {
  nlohmann::json j = nlohmann::json::object();
  GameManager* gm = GameManager::Instance.get();
  j["scene"] = engine.scene() ? engine.scene()->name() : "";
  j["state"] = gm ? std::string(GameStateName(gm->mGameState)) : "";
  j["currentLevel"] = GameManager::CurrentLevel();
  j["coins"] = TarvoGameManager::Coin();
  j["score"] = gm ? gm->mGameScore : 0;
  LevelConfig* level = gm ? gm->currentLevelConfig.get() : nullptr;
  j["ballsLeft"] = level ? level->GetLeftBallNum() : 0;
  j["pinsStanding"] = level ? static_cast<int>(level->Pins().size()) : 0;
  j["initPins"] = level ? level->initHitBowlingNums : 0;
  j["canShoot"] = gm ? gm->mCanShootBall : false;
  j["charId"] = GameManager::CurrentCharId();
  j["style"] = gm ? std::string(engine::EnumNames<GameStyle>::names[static_cast<size_t>(gm->gameStyle)]) : "";
  nlohmann::json panels = nlohmann::json::array();
  if (engine.scene()) {
    for (BasePanel* p : engine.scene()->FindObjectsOfType<BasePanel>(false)) panels.push_back(p->typeName());
  }
  j["activePanels"] = panels;
  return j;
}

}  // namespace pinflick
