// How data files are written: two-space indents, an object's identifying keys first ("name",
// "type", placement) and its "components" and "children" last, lists of numbers on one line.
// Stable, so that a rebuilt level differs from the last one only where the level changed.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace engine {

std::string FormatDataFile(const nlohmann::json& value);

}  // namespace engine
