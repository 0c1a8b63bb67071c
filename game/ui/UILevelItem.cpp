/*
 * Fills one button of the level map and answers its press. InitItem ties the button to a level and
 * ends in UpdateItem, which reads lock state and stars afresh from DataManager, so it has to run
 * again whenever progress changes. A press sets the chosen number in GameManager before the reset,
 * then swaps the map for the menu.
 */
#include "game/ui/UILevelItem.h"

#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "engine/data/registry.h"
#include "engine/ui/widget.h"
#include "game/playfield/LevelConfig.h"
#include "game/ui/LevelPanel.h"
#include "game/ui/MenuPanel.h"
#include "game/ui/UiSupport.h"

#include <string>

namespace pinflick {

int UILevelItem::LevelNumber() const { return thisLevel ? ui::ParseInt(thisLevel->levelId) : 0; }

void UILevelItem::InitItem(const LevelConfig* level) {
  thisLevel = level;
  const std::string number = std::to_string(LevelNumber());
  if (levelIdLabel) levelIdLabel->text = number;
  if (lockedIdLabel) lockedIdLabel->text = number;
  UpdateItem();
}

void UILevelItem::UpdateItem() {
  DataManager* data = DataManager::Instance.get();
  const std::string id = thisLevel ? thisLevel->levelId : std::string();
  // True only with a DataManager and a level, which is why the star lookup below can use data
  // without a check of its own.
  const bool unlocked = data && thisLevel && data->IsLevelUnLockById(id);
  ui::SetShown(unlockAnchor, unlocked);
  ui::SetShown(lockAnchor, !unlocked);
  const int stars = unlocked ? data->GetLevelStarById(id) : 0;
  // With 2 stars, entries 0 and 1 show and entry 2 is hidden; a locked level has 0, so none shows.
  for (size_t i = 0; i < starObj.size(); ++i) ui::SetShown(starObj[i], static_cast<int>(i) < stars);
  ui::SetShown(currentMark, thisLevel && LevelNumber() == GameManager::CurrentLevel());
}

void UILevelItem::ButtonLevel() {
  DataManager* data = DataManager::Instance.get();
  if (!thisLevel || !data) return;
  if (!data->IsLevelUnLockById(thisLevel->levelId)) {
    ui::Refuse();  // locked: it stays as it is, and says so
    return;
  }
  GameManager::SetCurrentLevel(LevelNumber());
  GameManager* gm = GameManager::Instance.get();
  if (!gm) return;
  if (gm->levelPanel) gm->levelPanel->Hide(false);
  gm->GameReset();
  if (gm->menuPanel) gm->menuPanel->Show(false);
  gm->ShowLevelWorld(true);
}

void RegisterUILevelItem() {
  engine::TypeRegistry::Get()
      .Register<UILevelItem>("UILevelItem")
      .Field("unlockAnchor", &UILevelItem::unlockAnchor)
      .Field("lockAnchor", &UILevelItem::lockAnchor)
      .Field("levelIdLabel", &UILevelItem::levelIdLabel)
      .Field("lockedIdLabel", &UILevelItem::lockedIdLabel)
      .Field("starObj", &UILevelItem::starObj)
      .Field("currentMark", &UILevelItem::currentMark)
      .Method("ButtonLevel", &UILevelItem::ButtonLevel);
}

}  // namespace pinflick
