// The support commands on the player's store: dump every value, set one value.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace pinflick {

// "key<TAB>value" lines sorted by key. Tabs, newlines and backslashes inside keys and values are
// written as \t, \n and \\ so that every entry stays on one line. A damaged store is reported and
// left untouched.
int PrefsDump(const std::filesystem::path& file, std::ostream& out, std::ostream& err);
int PrefsSet(const std::filesystem::path& file, const std::string& key, const std::string& value, bool asInt,
             std::ostream& err);

}  // namespace pinflick
