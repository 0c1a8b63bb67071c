/*
 * Holds progress in three tables in memory and mirrors them to PlayerPrefs. Loading seeds each
 * table with defaults from the catalogue, then lays the stored record over them, so a new
 * catalogue entry gets its default while earlier progress survives. Each setter changes one entry
 * and rewrites all three records. The queries read only the tables, so LoadData has to run before
 * their answers mean anything.
 */
#include "game/core/DataManager.h"

#include "game/core/TarvoGameManager.h"
#include "game/core/TemplateManager.h"
#include "engine/audio/listener.h"
#include "engine/data/registry.h"
#include "engine/store/player_prefs.h"
#include "game/playfield/LevelConfig.h"

#include <charconv>

namespace pinflick {

using engine::PlayerPrefs;

namespace {

// Only this class writes the records, always as decimal integers; anything else reads as `fallback`.
int ParseInt(const std::string* text, int fallback) {
  if (!text) return fallback;
  int v = 0;
  const char* end = text->data() + text->size();
  auto [p, ec] = std::from_chars(text->data(), end, v);
  // The whole text must be consumed: "12" gives 12, while "12x" or a number too large for an int
  // gives `fallback`.
  return (ec == std::errc() && p == end && !text->empty()) ? v : fallback;
}

// Lies below -1, so the `>= -1` test for an unlocked level fails on it.
constexpr int kLocked = -999;

}  // namespace

void ProgressTable::Set(const std::string& key, const std::string& value) {
  // A known key is replaced in its slot, so its place in the saved record does not move.
  if (auto it = index_.find(key); it != index_.end()) {
    entries_[it->second].second = value;
    return;
  }
  // The size before the append is the slot the new pair will take, so this line must stay ahead of
  // the next.
  index_.emplace(key, entries_.size());
  entries_.emplace_back(key, value);
}

// The pointer leads into the entry vector; adding a new key can move the entries, so do not keep
// it across a Set or Clear.
const std::string* ProgressTable::Find(const std::string& key) const {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &entries_[it->second].second;
}

void DataManager::Awake() {
  Instance = this;
  LoadData();
}

std::string DataManager::Serialize(const ProgressTable& table) {
  std::string text;
  for (const auto& [key, value] : table.entries()) {
    text += key;
    text += ',';
    text += value;
    text += ';';
  }
  // Drop the last ';'. An empty table gives the empty text (there is nothing to drop).
  if (!text.empty()) text.pop_back();
  return text;
}

void DataManager::Overlay(ProgressTable& table, const std::string& record) {
  if (record.empty()) return;
  size_t start = 0;
  // With `<=`, a record ending in ';' yields one last empty piece, which is skipped for want of a
  // comma.
  while (start <= record.size()) {
    size_t end = record.find(';', start);
    if (end == std::string::npos) end = record.size();
    const std::string piece = record.substr(start, end - start);
    const size_t comma = piece.find(',');
    if (comma != std::string::npos) {
      const size_t next = piece.find(',', comma + 1);
      std::string key = piece.substr(0, comma);
      // The value ends at a second comma, if there is one: "001,5,9" stores "5" under "001".
      std::string value = piece.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
      if (!key.empty() && !value.empty()) table.Set(key, value);
    }
    start = end + 1;
  }
}

void DataManager::LoadData() {
  characterData.Clear();
  characterAdsData.Clear();
  levelData.Clear();

  const TemplateManager* catalogue = TemplateManager::instance.get();
  if (catalogue) {
    for (const auto& p : catalogue->playerTemplates) {
      characterData.Set(p.id, p.unlocked ? "True" : "False");
      characterAdsData.Set(p.id, "0");
    }
  }
  // Stored values win because they come after the seeds. Stored ids that the catalogue lacks are
  // kept as well.
  Overlay(characterData, PlayerPrefs::GetString("Characters", ""));
  Overlay(characterAdsData, PlayerPrefs::GetString("CharacterAds", ""));
  if (catalogue) {
    MaxLevelIndex = static_cast<int>(catalogue->levelTemplates.size());
    for (size_t i = 0; i < catalogue->levelTemplates.size(); ++i) {
      const std::string id = catalogue->LevelId(i);
      if (id.empty()) continue;
      // Level "001" starts unlocked, so a new player has one level to play.
      levelData.Set(id, id == "001" ? "-1" : std::to_string(kLocked));
    }
  }
  Overlay(levelData, PlayerPrefs::GetString("LevelData", ""));

  TarvoGameManager::SoundOff = PlayerPrefs::GetInt("SoundOff", 0) > 0;
  TarvoGameManager::BatterySave = PlayerPrefs::GetInt("BatterySave", 0) > 0;
  TarvoGameManager::Vibrate = PlayerPrefs::GetInt("Vibrate", 1) > 0;
  engine::AudioListener::volume = TarvoGameManager::SoundOff ? 0.0f : 1.0f;

  // Writes the merged tables back at once, so the records also hold the newly seeded defaults.
  SaveData();
}

void DataManager::SaveData() {
  PlayerPrefs::SetString("Characters", Serialize(characterData));
  PlayerPrefs::SetString("CharacterAds", Serialize(characterAdsData));
  PlayerPrefs::SetString("LevelData", Serialize(levelData));
  PlayerPrefs::Save();
}

void DataManager::UnLockCharacterById(const std::string& id) {
  characterData.Set(id, "True");
  SaveData();
}

bool DataManager::IsCharacterUnLockById(const std::string& id) const {
  const std::string* flag = characterData.Find(id);
  return flag && *flag == "True";
}

int DataManager::GetUnlockCharacterNum() const {
  int n = 0;
  for (const auto& [id, flag] : characterData.entries()) n += flag == "True" ? 1 : 0;
  return n;
}

void DataManager::AddCharacterAdsNumById(const std::string& id) {
  // An id with no entry counts as 0, so its first video stores "1".
  characterAdsData.Set(id, std::to_string(GetCharacterAdsNumById(id) + 1));
  SaveData();
}

int DataManager::GetCharacterAdsNumById(const std::string& id) const { return ParseInt(characterAdsData.Find(id), 0); }

void DataManager::SetLevelStarById(const std::string& id, int star) {
  levelData.Set(id, std::to_string(star));
  SaveData();
}

int DataManager::GetLevelStarById(const std::string& id) const { return ParseInt(levelData.Find(id), kLocked); }

// Writes -1 over whatever is there, including earned stars, so call it only for a level that is
// still locked.
void DataManager::UnLockLevelById(const std::string& id) {
  levelData.Set(id, "-1");
  SaveData();
}

// -1 and any star count pass; -999 does not, nor does an unknown id, which reads as locked.
bool DataManager::IsLevelUnLockById(const std::string& id) const { return GetLevelStarById(id) >= -1; }

void RegisterDataManager() { engine::TypeRegistry::Get().Register<DataManager>("DataManager"); }

}  // namespace pinflick
