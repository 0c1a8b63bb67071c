#include "game/core/TemplateManager.h"

#include "engine/core/log.h"
#include "engine/data/data_error.h"
#include "engine/data/registry.h"
#include "engine/data/resources.h"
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
  // Entry 0 is the fallback and stays chosen when no id matches; with duplicate ids the first one
  // wins.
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
  // The empty check above must come first, since std::clamp needs its low bound not above its high
  // one. With 40 levels, 57 becomes 40 (entry 39) and 0 becomes 1 (entry 0).
  const int chosen = std::clamp(index, 1, count);
  if (chosen != index)
    engine::log::Warn("level {} is not in the catalogue of {}; loading level {}", index, count, chosen);
  const std::string& path = levelTemplates[chosen - 1].path();
  engine::Resources& resources = engine::Resources::Get();
  const std::shared_ptr<const engine::Template> level = resources.LoadTemplate(path);
  // Runs after the load, so a load that throws leaves the record of the previous level as it was.
  // Replaying the same level releases nothing.
  if (loadedLevel_ != path) {
    if (!loadedLevel_.empty()) resources.Release(loadedLevel_);
    loadedLevel_ = path;
  }
  // An entry that names something other than a level (a ball, a file without its LevelConfig)
  // cannot be played: it stops the game, naming the file, instead of leaving an empty field.
  if (!level->prototype().GetComponent<LevelConfig>()) {
    throw engine::DataError(level->file(), level->prototype().name(), "",
                            "the top object has no LevelConfig: '" + level->path() + "' is not a level");
  }
  return level->InstantiateAs<LevelConfig>();
}

const LevelConfig* TemplateManager::LevelEntry(size_t entry) {
  if (entry >= levelTemplates.size()) return nullptr;
  if (entries_.size() < levelTemplates.size()) entries_.resize(levelTemplates.size());
  Entry& e = entries_[entry];
  // A changed path rebuilds the entry, which destroys the old object and invalidates pointers
  // handed out for it. An entry without an id stays cleared, so the next call tries again.
  if (!e.object || e.path != levelTemplates[entry].path()) {
    e = Entry{};
    const std::string id = LevelId(entry);
    if (id.empty()) return nullptr;
    e.path = levelTemplates[entry].path();
    e.object = std::make_unique<engine::GameObject>(id);
    e.object->AddComponent<LevelConfig>()->levelId = id;
  }
  return e.object->GetComponent<LevelConfig>();
}

std::string TemplateManager::LevelId(size_t entry) const {
  if (entry >= levelTemplates.size() || levelTemplates[entry].empty()) return {};
  const std::string& path = levelTemplates[entry].path();
  // Without a slash, find_last_of gives npos, and adding 1 wraps to 0, so the whole path is the
  // name.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  if (name.size() == 3 && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return name;
  engine::Resources& resources = engine::Resources::Get();
  const std::shared_ptr<const engine::Template> level = resources.LoadTemplate(path);
  // The level loaded last must stay cached. For others, the local shared_ptr keeps the template
  // alive for the read below.
  if (path != loadedLevel_) resources.Release(path);
  const LevelConfig* config = level->prototype().GetComponent<LevelConfig>();
  return config ? config->levelId : std::string();
}

void RegisterTemplateManager() {
  engine::TypeRegistry::Get()
      .Register<TemplateManager>("TemplateManager")
      .Field("playerTemplates", &TemplateManager::playerTemplates)
      .Field("levelTemplates", &TemplateManager::levelTemplates);
}

}  // namespace pinflick
