#include "engine/store/prefs_store.h"

#include "engine/core/log.h"
#include "engine/core/platform.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <system_error>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Marks the file as Pinflick's prefs ("PFLK"), so a foreign SQLite file is never taken for one.
constexpr int kApplicationId = 0x50464C4B;
constexpr int kSchemaVersion = 1;
// Another copy of the game may hold the write lock for a moment; wait rather than fail at once.
constexpr int kBusyTimeoutMs = 2000;

// Without a declared type the value column has no affinity, so the text "42" stays text.
std::string CreateSchemaSql() {
  return "BEGIN IMMEDIATE;"
         "CREATE TABLE IF NOT EXISTS prefs("
         "  key TEXT PRIMARY KEY NOT NULL,"
         "  value NOT NULL CHECK (typeof(value) IN ('integer', 'text'))"
         ") WITHOUT ROWID;"
         "PRAGMA application_id = " +
         std::to_string(kApplicationId) +
         ";"
         "PRAGMA user_version = " +
         std::to_string(kSchemaVersion) +
         ";"
         "COMMIT;";
}

// The journal files go before the database: a fresh store must never find the old store's WAL or
// rollback journal beside it, as it would replay it.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// Codes that condemn the file's content; a busy or unopenable file must not be set aside as
// damaged.
bool IsDamageCode(int code) { return code == SQLITE_CORRUPT || code == SQLITE_NOTADB; }

fs::path WithSuffix(const fs::path& file, const std::string& suffix) { return fs::path(file.native() + suffix); }

// Looks at the entry itself, so a dangling link counts as taken, and so does a path whose status
// cannot be read.
bool Taken(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

std::string LocalTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// The first "<file>.damaged-<time>[-N]" that neither it nor any of its journal names exists.
fs::path FreeAsideName(const fs::path& file) {
  const std::string base = file.native() + ".damaged-" + LocalTimestamp();
  for (int n = 1;; ++n) {
    const fs::path candidate = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
    bool free = !Taken(candidate);
    for (const char* suffix : kCompanionSuffixes) free = free && !Taken(WithSuffix(candidate, suffix));
    if (free) return candidate;
  }
}

void MoveOrThrow(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) {
    throw StoreError(
        "cannot set aside damaged prefs store \"" + from.string() + "\" as \"" + to.string() + "\": " + ec.message(),
        false);
  }
}

void MoveAside(const fs::path& file, const fs::path& aside) {
  for (const char* suffix : kCompanionSuffixes) {
    const fs::path companion = WithSuffix(file, suffix);
    // The suffix is kept behind the new name, so the set-aside database still has its own journals
    // beside it.
    if (Taken(companion)) MoveOrThrow(companion, WithSuffix(aside, suffix));
  }
  MoveOrThrow(file, aside);
}

// Binds one use of a cached statement and resets it afterwards, so no read stays open between
// calls (an open read would hold back WAL checkpoints). Bound data must outlive the use.
class Use {
 public:
  explicit Use(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~Use() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

  Use& Bind(int index, std::string_view text) {
    // A null pointer would bind SQL NULL; an empty view may carry one.
    sqlite3_bind_text64(stmt_, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    return *this;
  }
  Use& Bind(int index, long long value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  int Step() { return sqlite3_step(stmt_); }
  sqlite3_stmt* Get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_;
};

std::string_view ColumnText(sqlite3_stmt* stmt, int column) {
  // The text is fetched before the byte count, since the fetch may convert the value and change
  // its length. The view points into SQLite's memory and dies at the next step, reset or finalize,
  // so callers compare or copy it at once.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return {bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(stmt, column))};
}

std::variant<long long, std::string> ColumnValue(sqlite3_stmt* stmt, int column) {
  if (sqlite3_column_type(stmt, column) == SQLITE_INTEGER) return sqlite3_column_int64(stmt, column);
  return std::string(ColumnText(stmt, column));
}

// What kind of thing stands at `path` when it is not a plain file: "a folder", "a pipe" ...
std::string OddKind(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::fifo:
      return "a pipe";
    case fs::file_type::socket:
      return "a socket";
    case fs::file_type::block:
    case fs::file_type::character:
      return "a device";
    default:
      return "not a plain file";
  }
}

// The store and its journal files must be plain files (or links to them) when they exist. Asked
// without opening anything: SQLite would wait for ever on a pipe, and with a folder as its -shm
// file it would open the store and then fail every save.
void RefuseOddFiles(const fs::path& file) {
  std::vector<fs::path> paths{file};
  for (const char* suffix : kCompanionSuffixes) paths.push_back(WithSuffix(file, suffix));
  for (const fs::path& path : paths) {
    std::error_code ec;
    const fs::file_type type = fs::status(path, ec).type();
    if (type == fs::file_type::not_found || type == fs::file_type::regular || ec) continue;
    throw StoreError("cannot open prefs store \"" + file.string() + "\": \"" + path.string() + "\" is " +
                         OddKind(type) + ", not a file; move it away to play",
                     false);
  }
}

}  // namespace

// Tolerates statements not yet finalized: the real closing waits for the last of them, so the
// members' destruction order does not matter.
void PrefsStore::CloseDb::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void PrefsStore::Finalize::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

PrefsStore::PrefsStore(std::filesystem::path file, Access access) : file_(std::move(file)) {
  const bool readOnly = access == Access::kReadOnly;
  RefuseOddFiles(file_);
  sqlite3* db = nullptr;
  const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  const int rc = sqlite3_open_v2(file_.c_str(), &db, flags, nullptr);
  db_.reset(db);
  if (rc != SQLITE_OK) FailToOpen();
  // SQLite quietly opens a file it may not write for reading only; every save would then fail.
  if (!readOnly && sqlite3_db_readonly(db_.get(), "main") == 1) {
    throw StoreError("cannot open prefs store \"" + file_.string() +
                         "\" for writing: the file is read-only, so the player's progress could not be saved",
                     false);
  }
  // Until the file is known to be ours and intact, closing must not checkpoint a WAL into it:
  // a damaged file is set aside exactly as it was found.
  sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
  CheckIntact();
  const bool fresh = IsNewFile();
  if (fresh && readOnly) return;  // nothing stored: the statements stay null and every read finds nothing
  if (!fresh) CheckSchema();
  if (!readOnly) {
    // A new store takes the log before its schema is written, so that the schema is the log's
    // first commit (one sync): made in the rollback journal first, it cost the first start another
    // transaction of four syncs before the window could open.
    UseWal();
    // FULL syncs the log on every commit: a saved write survives a power cut, not just a crash.
    Exec("PRAGMA synchronous = FULL");
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  }
  if (fresh) CreateSchema();
  selectOne_ = Prepare("SELECT value FROM prefs WHERE key = ?1");
  selectAll_ = Prepare("SELECT key, value FROM prefs ORDER BY key");
  upsert_ = Prepare("INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)");
  remove_ = Prepare("DELETE FROM prefs WHERE key = ?1");
}

PrefsStore::~PrefsStore() = default;

void PrefsStore::Fail(const std::string& what) const {
  const int code = sqlite3_errcode(db_.get());
  if (code == SQLITE_CANTOPEN) FailToOpen();
  throw StoreError(what + " prefs store \"" + file_.string() + "\": " + sqlite3_errmsg(db_.get()), IsDamageCode(code));
}

// SQLite says only "unable to open database file"; the player needs to know which folder and why.
void PrefsStore::FailToOpen() const {
  const fs::path folder = file_.has_parent_path() ? file_.parent_path() : fs::path(".");
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  std::string why;
  if (status.type() == fs::file_type::not_found) {
    why = "its folder \"" + folder.string() + "\" does not exist";
  } else if (!ec && status.type() != fs::file_type::directory) {
    why = "\"" + folder.string() + "\" is not a folder";
  } else {
    const int error = sqlite3_system_errno(db_.get());
    why = "the file cannot be opened in folder \"" + folder.string() +
          "\": " + (error ? std::generic_category().message(error) : std::string(sqlite3_errmsg(db_.get())));
  }
  throw StoreError("cannot open prefs store \"" + file_.string() + "\": " + why, false);
}

void PrefsStore::Exec(const char* sql) const {
  if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail("cannot open");
}

PrefsStore::Statement PrefsStore::Prepare(const char* sql) const {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_.get(), sql, -1, &stmt, nullptr) != SQLITE_OK) {
    Fail("cannot open");
  }
  return Statement(stmt);
}

void PrefsStore::CheckIntact() const {
  // The 1 stops the check at the first problem, which is enough to reject the file. A sound file,
  // even an empty one, yields the row "ok".
  Statement check = Prepare("PRAGMA quick_check(1)");
  const int rc = sqlite3_step(check.get());
  if (rc != SQLITE_ROW) Fail("cannot check");
  std::string verdict(ColumnText(check.get(), 0));
  if (verdict != "ok") {
    std::replace(verdict.begin(), verdict.end(), '\n', ' ');
    throw StoreError("prefs store \"" + file_.string() + "\" is damaged: " + verdict, true);
  }
}

void PrefsStore::UseWal() const {
  Statement mode = Prepare("PRAGMA journal_mode = WAL");
  if (sqlite3_step(mode.get()) != SQLITE_ROW) Fail("cannot open");
  if (ColumnText(mode.get(), 0) != "wal") {
    throw StoreError(
        "cannot open prefs store \"" + file_.string() + "\": its folder does not support a write-ahead log", false);
  }
}

// New means no marks and no schema objects. A foreign database with both ids at 0 but one table
// fails the third test and goes on to CheckSchema, which turns it down.
bool PrefsStore::IsNewFile() const {
  Statement query = Prepare(
      "SELECT (SELECT application_id FROM pragma_application_id),"
      "       (SELECT user_version FROM pragma_user_version),"
      "       (SELECT count(*) FROM sqlite_schema)");
  if (sqlite3_step(query.get()) != SQLITE_ROW) Fail("cannot read");
  return sqlite3_column_int(query.get(), 0) == 0 && sqlite3_column_int(query.get(), 1) == 0 &&
         sqlite3_column_int(query.get(), 2) == 0;
}

void PrefsStore::CreateSchema() {
  if (sqlite3_exec(db_.get(), CreateSchemaSql().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    // Copied first, since the ROLLBACK replaces the connection's message.
    const std::string cause = sqlite3_errmsg(db_.get());
    sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw StoreError("cannot create prefs store \"" + file_.string() + "\": " + cause, false);
  }
}

void PrefsStore::CheckSchema() const {
  Statement marks = Prepare(
      "SELECT (SELECT application_id FROM pragma_application_id) = ?1"
      "   AND (SELECT user_version FROM pragma_user_version) = ?2"
      "   AND (SELECT group_concat(name || ':' || pk, ',')"
      "          FROM (SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid))"
      "       = 'key:1,value:0'");
  sqlite3_bind_int(marks.get(), 1, kApplicationId);
  sqlite3_bind_int(marks.get(), 2, kSchemaVersion);
  if (sqlite3_step(marks.get()) != SQLITE_ROW) Fail("cannot read");
  RefuseNewerVersion();
  if (sqlite3_column_int(marks.get(), 0) != 1) {
    throw StoreError("\"" + file_.string() + "\" is not a Pinflick prefs store of this version (wrong schema)", true);
  }
}

// A store of a later version of the game is the player's progress, not damage: setting it aside
// would start them at nothing after a downgrade. It is left exactly as it is.
void PrefsStore::RefuseNewerVersion() const {
  Statement version = Prepare(
      "SELECT (SELECT application_id FROM pragma_application_id),"
      "       (SELECT user_version FROM pragma_user_version)");
  if (sqlite3_step(version.get()) != SQLITE_ROW) Fail("cannot read");
  const int stored = sqlite3_column_int(version.get(), 1);
  if (sqlite3_column_int(version.get(), 0) != kApplicationId || stored <= kSchemaVersion) return;
  throw StoreError("prefs store \"" + file_.string() + "\" was written by a newer version of the game (store version " +
                       std::to_string(stored) + "; this one reads version " + std::to_string(kSchemaVersion) +
                       "); it is left as it is: play it with that version",
                   false);
}

std::optional<PrefsStore::Value> PrefsStore::Lookup(std::string_view key) const {
  // A held nullopt is a deletion waiting for Save: it is returned as it is, which hides the value
  // still in the file.
  if (const auto it = held_.find(key); it != held_.end()) return it->second;
  return LoadSaved(key);
}

std::optional<PrefsStore::Value> PrefsStore::LoadSaved(std::string_view key) const {
  if (!selectOne_) return std::nullopt;
  Use use(selectOne_.get());
  const int rc = use.Bind(1, key).Step();
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) {
    log::Error("prefs store {}: cannot read a key, using its default: {}", file_.string(), sqlite3_errmsg(db_.get()));
    return std::nullopt;
  }
  return ColumnValue(use.Get(), 0);
}

namespace {

bool ReadableInt(const std::variant<long long, std::string>& value) {
  // Text is refused even when it looks like a number, and so is 3000000000, which lies above
  // INT_MAX (2147483647) and would not survive the cast to int.
  const long long* number = std::get_if<long long>(&value);
  return number && *number >= INT_MIN && *number <= INT_MAX;
}

}  // namespace

int PrefsStore::GetInt(std::string_view key, int defaultValue) const {
  const auto value = Lookup(key);
  if (value && ReadableInt(*value)) return static_cast<int>(std::get<long long>(*value));
  if (value) WarnNotAnInt(key, *value);
  return defaultValue;
}

bool PrefsStore::HoldsUnreadableInt(std::string_view key) const {
  const auto value = Lookup(key);
  return value && !ReadableInt(*value);
}

void PrefsStore::WarnNotAnInt(std::string_view key, const Value& value) const {
  const long long* number = std::get_if<long long>(&value);
  const std::string stored = number ? std::to_string(*number) : "the text \"" + std::get<std::string>(value) + "\"";
  std::string mark(key);
  mark += '=';
  mark += stored;
  if (!warned_.insert(std::move(mark)).second) return;
  log::Warn(
      "prefs store {}: \"{}\" holds {}, not a whole number from {} to {}; reading the default, the stored value is "
      "kept",
      file_.string(), key, stored, INT_MIN, INT_MAX);
}

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  auto value = Lookup(key);
  // An integer is not turned into text; it gives the default, as a missing key does.
  std::string* text = value ? std::get_if<std::string>(&*value) : nullptr;
  return text ? std::move(*text) : std::string(defaultValue);
}

bool PrefsStore::HasKey(std::string_view key) const { return Lookup(key).has_value(); }

// A nullopt value means delete. With 5 saved, setting 7 holds a write and setting 5 again drops
// it.
void PrefsStore::Hold(std::string_view key, std::optional<Value> value) {
  // Writing what the file already holds needs no commit: drop any held write instead, so that a
  // save after an unchanged write costs nothing.
  if (LoadSaved(key) == value) {
    if (auto it = held_.find(key); it != held_.end()) held_.erase(it);
    return;
  }
  held_.insert_or_assign(std::string(key), std::move(value));
}

void PrefsStore::SetInt(std::string_view key, int value) { Hold(key, Value(static_cast<long long>(value))); }

void PrefsStore::SetString(std::string_view key, std::string_view value) { Hold(key, Value(std::string(value))); }

void PrefsStore::DeleteKey(std::string_view key) { Hold(key, std::nullopt); }

bool PrefsStore::Write(const std::string& key, const std::optional<Value>& value) {
  if (!value) return Use(remove_.get()).Bind(1, key).Step() == SQLITE_DONE;
  Use use(upsert_.get());
  use.Bind(1, key);
  // Picks the integer or the text Bind by the type held. Bound text is not copied: it lives in
  // held_, which stays unchanged during the step.
  std::visit([&use](const auto& v) { use.Bind(2, v); }, *value);
  return use.Step() == SQLITE_DONE;
}

bool PrefsStore::Save() {
  if (actionDepth_ > 0) {
    saveWanted_ = true;
    return true;
  }
  saveFailure_.clear();
  if (held_.empty()) return true;
  sqlite3* db = db_.get();
  bool ok = upsert_ && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  for (auto it = held_.begin(); ok && it != held_.end(); ++it) ok = Write(it->first, it->second);
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (ok) {
    held_.clear();
    platform::PersistFiles();
    return true;
  }
  const std::string cause = upsert_ ? sqlite3_errmsg(db) : "the store is open for reading only";
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  saveFailure_ = cause;
  log::Error("prefs store {}: save failed, keeping {} writes for the next save: {}", file_.string(), held_.size(),
             cause);
  return false;
}

bool PrefsStore::EndAction() {
  if (actionDepth_ == 0 || --actionDepth_ > 0 || !saveWanted_) return true;
  saveWanted_ = false;
  return Save();
}

std::vector<PrefsStore::Entry> PrefsStore::Entries() const {
  std::map<std::string, Value> merged;
  if (selectAll_) {
    Use use(selectAll_.get());
    int rc;
    while ((rc = use.Step()) == SQLITE_ROW) {
      merged.emplace(ColumnText(use.Get(), 0), ColumnValue(use.Get(), 1));
    }
    if (rc != SQLITE_DONE) {
      log::Error("prefs store {}: cannot list the saved keys: {}", file_.string(), sqlite3_errmsg(db_.get()));
    }
  }
  // Held writes go over the saved rows, as in Lookup: a value replaces the row, a deletion removes
  // it.
  for (const auto& [key, value] : held_) {
    if (value) {
      merged.insert_or_assign(key, *value);
    } else {
      merged.erase(key);
    }
  }
  std::vector<Entry> entries;
  entries.reserve(merged.size());
  for (auto& [key, value] : merged) {
    const long long* number = std::get_if<long long>(&value);
    // One of the two value fields is filled and the other stays 0 or empty; the flag tells which
    // one counts.
    entries.push_back(Entry{key, number != nullptr, number ? *number : 0,
                            number ? std::string() : std::get<std::string>(std::move(value))});
  }
  return entries;
}

std::unique_ptr<PrefsStore> PrefsStore::OpenOrRecover(const std::filesystem::path& file, std::string* warning) {
  if (warning) warning->clear();
  try {
    return std::make_unique<PrefsStore>(file);
  } catch (const StoreError& error) {
    if (!error.IsDamaged()) throw;
    const fs::path aside = FreeAsideName(file);
    MoveAside(file, aside);
    const std::string message = std::string(error.what()) + ". It has been kept as \"" + aside.string() +
                                "\"; fresh preferences start in \"" + file.string() + "\".";
    if (warning) {
      *warning = message;
    } else {
      log::Warn("{}", message);
    }
  }
  return std::make_unique<PrefsStore>(file);
}

}  // namespace engine
