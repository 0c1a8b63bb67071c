/*
 * Puts the ball shop on top of the paged grid. ItemCount and CreateItem supply the grid's size and
 * buttons; the first Show in a scene builds them, and later ones refresh only the page, the prices
 * and the panel's state. ButtonClose hides the panel and brings back the menu and the level world.
 */
#include "game/ui/CharacterPanel.h"

#include "game/core/GameManager.h"
#include "game/core/TemplateManager.h"
#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/data/template.h"
#include "game/ui/MenuPanel.h"
#include "game/ui/UICharacterItem.h"

namespace pinflick {

void CharacterPanel::Awake() {
  // A new scene builds its own grid.
  isInit = false;
}

void CharacterPanel::Show(bool) {
  BasePanel::Show(false);
  GameManager* gm = GameManager::Instance.get();
  if (gm) gm->ShowLevelWorld(false);
  if (!isInit) {
    engine::log::Debug("==============init");
    InitUI();
    isInit = true;
  }
  ShowSelectedPage();
  // Run on every show: the grid is kept, but the coin balance may have changed since the last one.
  ShowPrices();
  ChangeUIState();
  StartSwipeCycle();
}

void CharacterPanel::ButtonClose() {
  Hide(false);
  GameManager* gm = GameManager::Instance.get();
  if (!gm) return;
  if (gm->menuPanel) gm->menuPanel->Show(false);
  gm->ShowLevelWorld(true);
}

void CharacterPanel::ResetCharacterSelect() {
  for (auto& item : charItems) {
    if (item) item->IsSelected(false);
  }
}

void CharacterPanel::ShowPrices() {
  for (auto& item : charItems) {
    if (item) item->ShowPrice();
  }
}

int CharacterPanel::ItemCount() const {
  return TemplateManager::instance ? static_cast<int>(TemplateManager::instance->playerTemplates.size()) : 0;
}

// `index` must be below ItemCount(), which is 0 without a TemplateManager, because the instance is
// not checked here.
engine::GameObject* CharacterPanel::CreateItem(int index, engine::Transform& page) {
  if (!charItemTemplate) return nullptr;
  const PlayerData& player = TemplateManager::instance->playerTemplates[static_cast<size_t>(index)];
  engine::GameObject* o = charItemTemplate->Instantiate(&page);
  o->SetName(player.id);
  UICharacterItem* item = o->GetComponent<UICharacterItem>();
  if (item) item->InitItem(player);
  // Added even when the component is absent, so the loops over charItems test each entry.
  charItems.emplace_back(item);
  return o;
}

void RegisterCharacterPanel() {
  engine::TypeRegistry::Get()
      .Register<CharacterPanel>("CharacterPanel")
      .Base<PagedGridPanel>()
      .Field("charItemTemplate", &CharacterPanel::charItemTemplate)
      .Method("ButtonClose", &CharacterPanel::ButtonClose);
}

}  // namespace pinflick
