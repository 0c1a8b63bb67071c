/*
 * Sends each log line to two outputs, a ring of the last 512 lines in memory and coloured standard
 * error, through one shared logger. The logger and both sinks live in a function-local static,
 * built by the first call that needs them. The query functions read copies of the ring's formatted
 * lines, and clearing swaps in a new ring.
 */
#include "engine/core/log.h"

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>

namespace engine::log {
namespace {

struct Sinks {
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> ring = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(512);
  std::shared_ptr<spdlog::sinks::stderr_color_sink_mt> console =
      std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
  std::shared_ptr<spdlog::logger> logger;

  Sinks() {
    ring->set_pattern("%l: %v");
    console->set_pattern("[%l] %v");
    console->set_level(spdlog::level::info);
    logger = std::make_shared<spdlog::logger>("pinflick", spdlog::sinks_init_list{ring, console});
    // The logger lets debug lines through while the console starts at info, so by default a debug
    // line reaches the ring but not standard error.
    logger->set_level(spdlog::level::debug);
  }
};

Sinks& TheSinks() {
  static Sinks sinks;
  return sinks;
}

}  // namespace

spdlog::logger& Get() { return *TheSinks().logger; }

std::vector<std::string> RecentLines() {
  auto lines = TheSinks().ring->last_formatted();
  for (auto& line : lines) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();  // the formatter's line end
  }
  return lines;
}

void ClearRecent() {
  // The ring has no clear; a fresh one takes its place.
  auto& s = TheSinks();
  auto fresh = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(512);
  fresh->set_pattern("%l: %v");
  auto& sinks = s.logger->sinks();
  // The logger's sink list and s.ring must change together, or RecentLines would go on reading a
  // ring that no longer receives lines.
  std::replace(sinks.begin(), sinks.end(), std::shared_ptr<spdlog::sinks::sink>(s.ring),
               std::shared_ptr<spdlog::sinks::sink>(fresh));
  s.ring = fresh;
}

bool RecentContains(const std::string& text) {
  for (const auto& line : RecentLines()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

void SetConsoleLevel(spdlog::level::level_enum level) { TheSinks().console->set_level(level); }

}  // namespace engine::log
