/*
 * Reads or changes the player's store from the command line, without starting the game. Dumping
 * opens the file read-only and passes text through an escaper; setting takes the profile lock,
 * opens the store for writing, changes one value and saves. Both report exceptions on the given
 * error stream and return 1.
 */
#include "app/prefs_command.h"

#include "engine/store/prefs_store.h"
#include "engine/store/profile_lock.h"

#include <charconv>

namespace pinflick {
namespace {

// Backslashes are doubled so that the output stays unambiguous: a real tab becomes \t, while a
// stored backslash followed by t becomes \\t.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

int PrefsDump(const std::filesystem::path& file, std::ostream& out, std::ostream& err) {
  if (!std::filesystem::exists(file)) return 0;  // a fresh install has nothing stored yet
  try {
    // Read-only: looking must not change the file (no schema into an empty file, no journal mode).
    engine::PrefsStore store(file, engine::PrefsStore::Access::kReadOnly);
    for (const auto& e : store.Entries()) {
      out << Escape(e.key) << '\t' << (e.isInt ? std::to_string(e.intValue) : Escape(e.text)) << '\n';
    }
    return 0;
  } catch (const std::exception& e) {
    err << "pinflick: " << e.what() << "\n";
    return 1;
  }
}

int PrefsSet(const std::filesystem::path& file, const std::string& key, const std::string& value, bool asInt,
             std::ostream& err) {
  try {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // A running game would write its own records back over the value.
    const engine::ProfileLock lock(file.parent_path());
    engine::PrefsStore store(file);
    if (asInt) {
      int v = 0;
      auto [p, rc] = std::from_chars(value.data(), value.data() + value.size(), v);
      // The whole text must be one int: "12x" stops at the x and "3000000000" is out of range.
      // Status 2 marks a bad argument, 1 a store that failed, and nothing has been set or saved by
      // then.
      if (rc != std::errc() || p != value.data() + value.size()) {
        err << "pinflick: --int needs a whole number from -2147483648 to 2147483647, not '" << value << "'\n";
        return 2;
      }
      store.SetInt(key, v);
    } else {
      store.SetString(key, value);
    }
    if (!store.Save()) {
      err << "pinflick: could not save " << file << "\n";
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    err << "pinflick: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace pinflick
