// TemplateManager: the catalogue. The ball skins (each with its ball template) and the level
// templates, with the two operations that instantiate them. Level n is entry n - 1.
//
// The catalogue knows each level by its file alone: a level's file is read and built when the level
// is played, and it stays in the content cache only until another level is played (the templates
// levels share, pins and walls, stay there). The level map asks for ids only, which come from the
// file names.
#pragma once

#include "game/core/GameTypes.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

#include <memory>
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
  // larger catalogue must not stop the game from starting). Reads the level's file unless it is the
  // level loaded last; throws engine::DataError naming the file when it is broken or not a level.
  LevelConfig* GetLevelObj(int index);

  // What the catalogue knows of level entry `entry` without building the level, for the level map:
  // a never-live LevelConfig that carries the level's id (see LevelId) and nothing else of the file.
  // Made on first ask and kept with the catalogue. Null when there is no such entry or no id.
  const LevelConfig* LevelEntry(size_t entry);
  // The id of level entry `entry`: a level file is named after its id ("Levels/012" holds level
  // "012", which the level tool checks), so the id comes from the path without reading the file;
  // a file named otherwise is read for it (and not kept). Empty when there is no such entry.
  std::string LevelId(size_t entry) const;

 private:
  struct Entry {
    std::string path;
    std::unique_ptr<engine::GameObject> object;
  };

  friend class GameStatics;
  // The resource path of the level loaded last, in this game scene or an earlier one of the run:
  // the one level template the content cache keeps.
  static inline std::string loadedLevel_;
  std::vector<Entry> entries_;  // LevelEntry's, by entry
};

void RegisterTemplateManager();

}  // namespace pinflick
