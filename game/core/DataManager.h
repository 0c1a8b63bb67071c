// DataManager: the player's progress. Which balls are unlocked, how many rewarded videos were
// watched per ball, and for every level whether it is unlocked and how many stars it earned.
// Three tables seeded from the catalogue, overlaid with what the store holds, and written back in
// full as three text records after every change:
//   "Characters"    id,True|False entries       "CharacterAds"  id,count entries
//   "LevelData"     id,value entries (-999 locked, -1 unlocked, 1.. stars)
// Entries are joined by ';' with none after the last; a reader must not depend on their order.
#pragma once

#include "engine/core/component.h"

#include <map>
#include <string>
#include <vector>

namespace pinflick {

// A table of text keys to text values that keeps the order in which keys were first added.
class ProgressTable {
 public:
  void Clear() {
    entries_.clear();
    index_.clear();
  }
  void Set(const std::string& key, const std::string& value);
  // The value's text, or nullptr for a key the table does not have.
  const std::string* Find(const std::string& key) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
  size_t size() const { return entries_.size(); }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
  std::map<std::string, size_t, std::less<>> index_;
};

class DataManager : public engine::Component {
 public:
  static inline engine::Ref<DataManager> Instance;
  // The number of the last level: the size of the level catalogue, taken when the progress loads
  // (91 for the full catalogue). No level after it is unlocked or stored.
  static inline int MaxLevelIndex = 91;

  ProgressTable characterData;
  ProgressTable characterAdsData;
  ProgressTable levelData;

  void Awake() override;

  void LoadData();
  void SaveData();

  void UnLockCharacterById(const std::string& id);
  bool IsCharacterUnLockById(const std::string& id) const;
  int GetUnlockCharacterNum() const;
  void AddCharacterAdsNumById(const std::string& id);
  int GetCharacterAdsNumById(const std::string& id) const;
  void SetLevelStarById(const std::string& id, int star);
  int GetLevelStarById(const std::string& id) const;
  void UnLockLevelById(const std::string& id);
  bool IsLevelUnLockById(const std::string& id) const;

  // The record text of a table: "key,value;key,value".
  static std::string Serialize(const ProgressTable& table);
  // Overlays a stored record onto a table. Pieces without a ',', or with an empty id or value (a
  // stray ","), are skipped: they cannot have come from Serialize and hold no value to keep.
  static void Overlay(ProgressTable& table, const std::string& record);
};

void RegisterDataManager();

}  // namespace pinflick
