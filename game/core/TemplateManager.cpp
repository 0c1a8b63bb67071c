/*
 * Turns the catalogue's lists into live objects and answers questions about levels without
 * creating them. GetPlayerObj and GetLevelObj instantiate templates and return null when their
 * list is empty; LevelPrototype and LevelId only read. The numbering differs: GetLevelObj takes a
 * level number from 1, the two readers a list entry from 0.
 */
#include "game/core/TemplateManager.h"

#include "engine/core/log.h"
#include "engine/data/data_error.h"
#include "engine/data/registry.h"
#include "engine/data/template.h"
#include "game/playfield/BowlingBall.h"
#include "game/playfield/LevelConfig.h"

#include <algorithm>

namespace pinflick {

void TemplateManager::Awake() { instance = this; }

BowlingBall* TemplateManager::GetPlayerObj(const std::string& id) {
  if (playerTemplates.empty()) {
    engine::log::Error("the ball catalogue is empty: no ball to launch");
    return nullptr;
  }
  // Entry 0 stands in until an exact match turns up, and among duplicate ids the first wins. A
  // matched entry without a ball template yields null, not the ball of entry 0.
  const PlayerData* entry = &playerTemplates.front();
  for (const auto& p : playerTemplates) {
    if (p.id == id) {
      entry = &p;
      break;
    }
  }
  if (entry->ballTemplate.empty()) {
    engine::log::Error("ball '{}' has no ball template", entry->id);
    return nullptr;
  }
  return entry->ballTemplate->InstantiateAs<BowlingBall>();
}

LevelConfig* TemplateManager::GetLevelObj(int index) {
  if (levelTemplates.empty()) {
    engine::log::Error("the level catalogue is empty: no level to load");
    return nullptr;
  }
  const int count = static_cast<int>(levelTemplates.size());
  // The empty check has to come first, since clamp needs an upper bound of at least 1. With 12
  // levels, 15 becomes 12 and reads entry 11, and 0 becomes 1 and reads entry 0.
  const int chosen = std::clamp(index, 1, count);
  if (chosen != index) engine::log::Warn("level {} is not in the catalogue of {}; loading level {}", index, count, chosen);
  // An entry that names something other than a level (a ball, a file without its LevelConfig)
  // cannot be played: it stops the game, naming the file, instead of leaving an empty field.
  const engine::Template& level = levelTemplates[chosen - 1].get();
  if (!level.prototype().GetComponent<LevelConfig>()) {
    throw engine::DataError(level.file(), level.prototype().name(), "",
                            "the top object has no LevelConfig: '" + level.path() + "' is not a level");
  }
  return level.InstantiateAs<LevelConfig>();
}

const LevelConfig* TemplateManager::LevelPrototype(size_t entry) const {
  if (entry >= levelTemplates.size() || levelTemplates[entry].empty()) return nullptr;
  return levelTemplates[entry]->prototype().GetComponent<LevelConfig>();
}

std::string TemplateManager::LevelId(size_t entry) const {
  if (entry >= levelTemplates.size() || levelTemplates[entry].empty()) return {};
  const std::string& path = levelTemplates[entry].path();
  // Without a slash, find_last_of returns npos and npos + 1 wraps to 0, so the whole path is the
  // name.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  if (name.size() == 3 && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) return name;
  const LevelConfig* level = LevelPrototype(entry);
  return level ? level->levelId : std::string();
}

void RegisterTemplateManager() {
  engine::TypeRegistry::Get()
      .Register<TemplateManager>("TemplateManager")
      .Field("playerTemplates", &TemplateManager::playerTemplates)
      .Field("levelTemplates", &TemplateManager::levelTemplates);
}

}  // namespace pinflick
