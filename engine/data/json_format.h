// How data files are written: two-space indents, an object's identifying keys first ("name",
// "type", placement) and its "components" and "children" last, lists of numbers on one line.
// Stable, so that a rebuilt level differs from the last one only where the level changed.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace engine {

// The text of `value` (an object tree as SaveObject writes it, or any JSON value). A number that
// is not finite (a float that overflowed to inf) has no form in JSON: it throws DataError naming
// the object path and the field that hold it, with no file (the caller knows it), and nothing is
// returned.
std::string FormatDataFile(const nlohmann::json& value);

}  // namespace engine
