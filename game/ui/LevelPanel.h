// LevelPanel: the level map. Every level of the catalogue as a button on pages of 16 (4 rows of
// 4), as many pages as the levels fill. It opens over the hidden play field on the page it was
// left on, with every button's lock and stars brought up to date.
#pragma once

#include "game/ui/PagedGridPanel.h"

#include <vector>

namespace pinflick {

class UILevelItem;

class LevelPanel : public PagedGridPanel {
 public:
  // True once the grid is built; built once per scene, kept and reused by later shows.
  static inline bool isInit = false;

  engine::TemplateRef levelItemTemplate;             // a UILevelItem
  std::vector<engine::Ref<UILevelItem>> levelItems;  // catalogue order

  void Awake() override;
  void Show(bool direct) override;
  void Hide(bool direct) override { BasePanel::Hide(direct); }
  void ButtonClose();

 protected:
  int ItemCount() const override;
  int PageCountFor(int items) const override;
  void ClearItems() override { levelItems.clear(); }
  engine::GameObject* CreateItem(int index, engine::Transform& page) override;
};

void RegisterLevelPanel();

}  // namespace pinflick
