/*
 * Fills the paged grid with one button per level and swaps the map with the menu. Show hides the
 * play field, builds the grid on the scene's first show, then places the page, refreshes the
 * buttons and dots, and starts the swipe cycle. The base class calls back into ItemCount,
 * PageCountFor and CreateItem while InitUI builds.
 */
#include "game/ui/LevelPanel.h"

#include "game/core/GameManager.h"
#include "game/core/TemplateManager.h"
#include "engine/data/registry.h"
#include "engine/data/template.h"
#include "game/playfield/LevelConfig.h"
#include "game/ui/MenuPanel.h"
#include "game/ui/UILevelItem.h"

namespace pinflick {

void LevelPanel::Awake() {
  // A new scene builds its own grid.
  isInit = false;
}

void LevelPanel::Show(bool direct) {
  BasePanel::Show(direct);
  GameManager* gm = GameManager::Instance.get();
  if (gm) gm->ShowLevelWorld(false);
  if (!isInit) {
    InitUI();
    isInit = true;
  }
  // Comes after InitUI, which leaves the anchor on page 0.
  ShowSelectedPage();
  for (auto& item : levelItems) {
    if (item) item->UpdateItem();
  }
  ChangeUIState();
  StartSwipeCycle();
}

void LevelPanel::ButtonClose() {
  Hide(false);
  GameManager* gm = GameManager::Instance.get();
  if (!gm) return;
  if (gm->menuPanel) gm->menuPanel->Show(false);
  gm->ShowLevelWorld(true);
}

int LevelPanel::ItemCount() const {
  return TemplateManager::instance ? static_cast<int>(TemplateManager::instance->levelTemplates.size()) : 0;
}

// Rounds up: 17 levels at 16 a page give (17 + 15) / 16 = 2 pages, 16 give 1 and none gives 0.
int LevelPanel::PageCountFor(int items) const { return (items + pageItemCount - 1) / pageItemCount; }

engine::GameObject* LevelPanel::CreateItem(int index, engine::Transform& page) {
  // The manager is not checked here: without one ItemCount is 0 and InitUI asks for no item.
  const LevelConfig* level = TemplateManager::instance->LevelEntry(static_cast<size_t>(index));
  if (!level || !levelItemTemplate) return nullptr;
  engine::GameObject* o = levelItemTemplate->Instantiate(&page);
  o->SetName(level->levelId);
  UILevelItem* item = o->GetComponent<UILevelItem>();
  if (item) item->InitItem(level);
  levelItems.emplace_back(item);
  return o;
}

void RegisterLevelPanel() {
  engine::TypeRegistry::Get()
      .Register<LevelPanel>("LevelPanel")
      .Base<PagedGridPanel>()
      .Field("levelItemTemplate", &LevelPanel::levelItemTemplate)
      .Method("ButtonClose", &LevelPanel::ButtonClose);
}

}  // namespace pinflick
