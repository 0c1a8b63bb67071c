// How many of the log's recent lines contain a text: what tests read of the game's one-line reports.
#pragma once

#include "engine/core/log.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace pf_test_support {

inline int LogLinesWith(std::string_view text) {
  const auto lines = engine::log::RecentLines();
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

}  // namespace pf_test_support
