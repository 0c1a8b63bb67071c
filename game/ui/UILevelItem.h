// UILevelItem: one level's button on the level map: the level's number and earned stars while it
// is unlocked, the number dimmed with a lock while it is not, and a mark on the level that a
// start from the menu plays.
// Pressing an unlocked level makes it the current level, loads it and returns to the menu.
#pragma once

#include "engine/core/component.h"

#include <vector>

namespace engine {
class Label;
}

namespace pinflick {

class LevelConfig;

class UILevelItem : public engine::Component {
 public:
  engine::Ref<engine::GameObject> unlockAnchor;
  engine::Ref<engine::GameObject> lockAnchor;
  engine::Ref<engine::Label> levelIdLabel;
  engine::Ref<engine::Label> lockedIdLabel;              // optional: the number on the locked look
  std::vector<engine::Ref<engine::GameObject>> starObj;  // first star first
  engine::Ref<engine::GameObject> currentMark;           // optional
  // The level this button stands for: the catalogue's never-live entry, which carries its id.
  engine::Ref<const LevelConfig> thisLevel;

  void InitItem(const LevelConfig* level);
  void UpdateItem();
  void ButtonLevel();

  // The level's number, from its three-digit id; 0 without a level.
  int LevelNumber() const;
};

void RegisterUILevelItem();

}  // namespace pinflick
