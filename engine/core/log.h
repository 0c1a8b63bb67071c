// The game's log. One spdlog logger, "pinflick", writing to standard error and to a ring of recent
// lines that tests (and the crash reporter, later) can read.
#pragma once

#include <spdlog/spdlog.h>

#include <string>
#include <vector>

namespace engine::log {

// The logger; created on first use.
spdlog::logger& Get();

// The most recent lines (formatted "level: message"), oldest first.
std::vector<std::string> RecentLines();
void ClearRecent();

// True when some recent line contains `text`.
bool RecentContains(const std::string& text);

// Standard-error output: on by default; tests and the headless runner may quiet it.
void SetConsoleLevel(spdlog::level::level_enum level);

template <class... Args>
void Debug(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  Get().debug(fmt, std::forward<Args>(args)...);
}
template <class... Args>
void Info(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  Get().info(fmt, std::forward<Args>(args)...);
}
template <class... Args>
void Warn(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  Get().warn(fmt, std::forward<Args>(args)...);
}
template <class... Args>
void Error(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  Get().error(fmt, std::forward<Args>(args)...);
}

}  // namespace engine::log
