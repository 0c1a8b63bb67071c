// Fuzz target: the progress records of the store ("Characters", "CharacterAds", "LevelData")
// through DataManager::Overlay, as the game reads them at start-up over the catalogue's defaults.
// A store may hold anything (an older build, a damaged file, a hand edit); what the parse
// promises is checked too: no entry with an empty id or value is kept, and what is written back
// reads back as the same table, so a save never changes the progress it saves.
#include "game/core/DataManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using pinflick::DataManager;
using pinflick::ProgressTable;

// The defaults a small catalogue seeds before the stored record is laid over them.
ProgressTable Defaults() {
  ProgressTable table;
  table.Set("001", "-1");
  table.Set("002", "-999");
  table.Set("ball_001", "True");
  table.Set("ball_002", "0");
  return table;
}

void CheckEntries(const ProgressTable& table) {
  for (const auto& [key, value] : table.entries()) {
    if (key.empty() || value.empty()) std::abort();
    if (key.find_first_of(",;") != std::string::npos || value.find_first_of(",;") != std::string::npos) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string record(reinterpret_cast<const char*>(data), size);
  ProgressTable table = Defaults();
  DataManager::Overlay(table, record);
  CheckEntries(table);

  const std::string saved = DataManager::Serialize(table);
  ProgressTable reread;
  DataManager::Overlay(reread, saved);
  if (reread.entries() != table.entries()) std::abort();
  if (DataManager::Serialize(reread) != saved) std::abort();
  return 0;
}
