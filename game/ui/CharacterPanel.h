// CharacterPanel: the ball shop. Every ball of the catalogue as a button on pages of 16, in
// catalogue order; a catalogue that fills its last page exactly still gets one empty page more.
// The grid is built on the first show and its buttons keep their state: only a press on one of
// them changes it.
#pragma once

#include "game/ui/PagedGridPanel.h"

#include <vector>

namespace pinflick {

class UICharacterItem;

class CharacterPanel : public PagedGridPanel {
 public:
  // True once the grid is built; built once per scene, kept and reused by later shows.
  static inline bool isInit = false;

  engine::TemplateRef charItemTemplate;                 // a UICharacterItem
  std::vector<engine::Ref<UICharacterItem>> charItems;  // catalogue order

  CharacterPanel() { itemGapPos = glm::vec2(180.0f, 240.0f); }

  void Awake() override;
  void Show(bool direct) override;
  void Hide(bool direct) override { BasePanel::Hide(direct); }
  void ButtonClose();
  // Marks every ball as not in use.
  void ResetCharacterSelect();
  // Every price in the look the coin balance gives it.
  void ShowPrices();

 protected:
  int ItemCount() const override;
  int PageCountFor(int items) const override { return items / pageItemCount + 1; }
  void ClearItems() override { charItems.clear(); }
  engine::GameObject* CreateItem(int index, engine::Transform& page) override;
};

void RegisterCharacterPanel();

}  // namespace pinflick
