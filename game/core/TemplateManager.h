// TemplateManager: the catalogue. The ball skins (each with its ball template) and the level
// templates, with the two operations that instantiate them. Level n is entry n - 1.
#pragma once

#include "game/core/GameTypes.h"
#include "engine/core/component.h"

#include <string>
#include <vector>

namespace pinflick {

class BowlingBall;
class LevelConfig;

class TemplateManager : public engine::Component {
 public:
  static inline engine::Ref<TemplateManager> instance;

  std::vector<PlayerData> playerTemplates;
  std::vector<engine::TemplateRef> levelTemplates;

  void Awake() override;

  // A new ball of the first entry whose id is `id` (exact), or of entry 0 when none is.
  BowlingBall* GetPlayerObj(const std::string& id);
  // A new instance of level `index` (1-based), keeping the template's position and rotation.
  // A number outside the catalogue loads the nearest level there is (a stored level number from a
  // larger catalogue must not stop the game from starting).
  LevelConfig* GetLevelObj(int index);

  // The level component of a level template's prototype, for reading authored values.
  const LevelConfig* LevelPrototype(size_t entry) const;
  // The id of level entry `entry`: a level file is named after its id ("Levels/012" holds level
  // "012", which the level tool checks), so the id comes from the path without reading the file;
  // a file named otherwise is read for it. Empty when there is no such entry.
  std::string LevelId(size_t entry) const;
};

void RegisterTemplateManager();

}  // namespace pinflick
