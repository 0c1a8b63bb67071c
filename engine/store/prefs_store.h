// The player's preferences: integer and text values by key, kept in one SQLite file (prefs.db in
// the game's data folder). Writes are held in memory until Save(), which commits them all in one
// atomic transaction; a crash at any moment loses at most the writes not yet saved and never
// damages the file. A damaged file is set aside, never deleted, so support can look at it later.
//
// A store belongs to one thread. Keys and text values are arbitrary bytes (normally UTF-8).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Thrown when a store cannot be opened. The message names the file and the cause.
class StoreError : public std::runtime_error {
 public:
  StoreError(const std::string& message, bool damaged) : std::runtime_error(message), damaged_(damaged) {}

  // True when the file itself is bad (not a database, fails its check, not our schema), as opposed
  // to a file that cannot be reached right now (missing folder, no permission, locked, disk full).
  // Only a damaged file may be set aside.
  bool IsDamaged() const { return damaged_; }

 private:
  bool damaged_;
};

class PrefsStore {
 public:
  struct Entry {
    std::string key;
    bool isInt = false;
    long long intValue = 0;  // set when isInt
    std::string text;        // set when !isInt
  };

  enum class Access {
    kReadWrite,  // the game's own use: creates the file when absent, keeps it in WAL mode
    // Support tools: reads only, and the file is left exactly as found (no schema written into
    // an empty file, its journal mode kept). An empty or schema-less file reads as nothing stored;
    // a Save with held writes fails.
    kReadOnly,
  };

  // Opens the store, creating the file (not its folder) when absent; an empty file is a new store.
  // For kReadWrite, a file that cannot be written (read-only file or folder) is a StoreError: a run
  // must not go on as if its saves would last. A missing or unreachable folder is named with why.
  // The file or one of its journal files being a folder, a pipe or a device is a StoreError (not
  // damage), found without opening it; so is a store written by a newer version of the game,
  // which is left untouched.
  explicit PrefsStore(std::filesystem::path file, Access access = Access::kReadWrite);
  // Closes without saving: the game decides when held writes reach the disk.
  ~PrefsStore();
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  // Opens the store; when the file is damaged, renames it (and its -wal, -shm and -journal files)
  // to "<file>.damaged-<YYYYmmdd-HHMMSS>[-N]" in local time, starts a fresh store and describes both
  // files in *warning (left empty when nothing was set aside). The caller that takes the warning
  // shows it; with a null `warning` it goes to the log instead, so it is shown exactly once. Throws
  // StoreError when even that fails or the file is unreachable rather than damaged.
  static std::unique_ptr<PrefsStore> OpenOrRecover(const std::filesystem::path& file, std::string* warning);

  // Reads see held writes. A key of the other kind, or an integer outside 32 bits written by some
  // other tool, reads as the default, with a warning naming the key and the stored value (once per
  // key and value); the stored value stays until something writes the key.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
  bool HasKey(std::string_view key) const;
  // True when the key holds something GetInt cannot read (text, or an integer outside 32 bits).
  bool HoldsUnreadableInt(std::string_view key) const;

  // A key holds one kind at a time: setting the other kind replaces the value.
  void SetInt(std::string_view key, int value);
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);

  // Commits every held write in one transaction. On failure logs, keeps the held writes for a later
  // Save and returns false; it never throws. Nothing held: returns true without touching the file.
  // Inside an action it only notes that a save is wanted and returns true.
  bool Save();

  // One game action (a purchase, a win, the gift) is one commit: between BeginAction and its
  // EndAction every Save is held back, and the outermost EndAction saves once if any Save was
  // asked for, so that a crash finds all of the action's writes or none of them. Actions nest.
  // EndAction returns what that save returned (true when none was needed).
  void BeginAction() { ++actionDepth_; }
  bool EndAction();
  // Why the last Save failed; empty when it succeeded (or none was needed).
  const std::string& SaveFailure() const { return saveFailure_; }

  // Every key with its value, held writes included, sorted by key in byte order.
  std::vector<Entry> Entries() const;

  const std::filesystem::path& File() const { return file_; }

 private:
  using Value = std::variant<long long, std::string>;

  struct CloseDb {
    void operator()(sqlite3* db) const;
  };
  struct Finalize {
    void operator()(sqlite3_stmt* stmt) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

  [[noreturn]] void Fail(const std::string& what) const;
  [[noreturn]] void FailToOpen() const;
  void WarnNotAnInt(std::string_view key, const Value& value) const;
  void Exec(const char* sql) const;
  Statement Prepare(const char* sql) const;
  void CheckIntact() const;
  bool IsNewFile() const;
  void CreateSchema();
  void CheckSchema() const;
  void RefuseNewerVersion() const;
  void UseWal() const;
  void Hold(std::string_view key, std::optional<Value> value);
  std::optional<Value> Lookup(std::string_view key) const;
  std::optional<Value> LoadSaved(std::string_view key) const;
  bool Write(const std::string& key, const std::optional<Value>& value);

  std::filesystem::path file_;
  std::unique_ptr<sqlite3, CloseDb> db_;  // declared first so the statements are finalised before it closes
  Statement selectOne_;
  Statement selectAll_;
  Statement upsert_;
  Statement remove_;
  // Writes not yet saved; an empty optional is a deletion. Each holds the key's final state, so a
  // Save that fails halfway can simply be run again.
  std::map<std::string, std::optional<Value>, std::less<>> held_;
  std::string saveFailure_;
  int actionDepth_ = 0;
  bool saveWanted_ = false;  // a Save came during the current action
  // "key=value" of the unreadable integers already warned about.
  mutable std::set<std::string, std::less<>> warned_;
};

}  // namespace engine
