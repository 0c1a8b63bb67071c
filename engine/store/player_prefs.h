// PlayerPrefs: the game's one preferences store, reached from anywhere on the main thread.
// The app opens the store and installs it; game code reads and writes through here and saves
// explicitly after every write, inside a PrefsAction where one action makes several.
#pragma once

#include "engine/store/prefs_store.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

class PlayerPrefs {
 public:
  static void Install(PrefsStore* store) { store_ = store; }
  static bool Installed() { return store_ != nullptr; }
  static PrefsStore& Store() {
    if (!store_) throw std::logic_error("no preferences store is open");
    return *store_;
  }

  static int GetInt(std::string_view key, int defaultValue = 0) { return Store().GetInt(key, defaultValue); }
  static std::string GetString(std::string_view key, std::string_view defaultValue = "") {
    return Store().GetString(key, defaultValue);
  }
  static bool HasKey(std::string_view key) { return Store().HasKey(key); }
  static bool HoldsUnreadableInt(std::string_view key) { return Store().HoldsUnreadableInt(key); }
  static void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
  static void SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
  static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
  static bool Save() { return Store().Save(); }

 private:
  static inline PrefsStore* store_ = nullptr;
};

// One game action's writes in one commit, for as long as this lives (PrefsStore::BeginAction).
// Without an installed store it does nothing.
class PrefsAction {
 public:
  PrefsAction() : store_(PlayerPrefs::Installed() ? &PlayerPrefs::Store() : nullptr) {
    if (store_) store_->BeginAction();
  }
  ~PrefsAction() {
    if (store_) store_->EndAction();
  }
  PrefsAction(const PrefsAction&) = delete;
  PrefsAction& operator=(const PrefsAction&) = delete;

 private:
  PrefsStore* store_;
};

}  // namespace engine
