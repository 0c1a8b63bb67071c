/*
 * Converts between moments, local calendar days and month/day/year text. ToLocal splits a UTC
 * moment into a local day and its seconds, and ShortDate and ParseShortDate turn a day into text
 * and back.
 */
#include "engine/device/date_time.h"

#include <charconv>
#include <ctime>

namespace engine {

LocalDateTime ToLocal(UtcTime t) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&secs, &tm);
  LocalDateTime out;
  out.date = std::chrono::year_month_day(std::chrono::year(tm.tm_year + 1900),
                                         std::chrono::month(static_cast<unsigned>(tm.tm_mon + 1)),
                                         std::chrono::day(static_cast<unsigned>(tm.tm_mday)));
  // Whole seconds since local midnight by the clock reading: 13:05:09 gives 46800 + 300 + 9 =
  // 47109.
  out.secondsOfDay = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  return out;
}

std::string ShortDate(std::chrono::year_month_day d) {
  return std::to_string(static_cast<unsigned>(d.month())) + "/" + std::to_string(static_cast<unsigned>(d.day())) + "/" +
         std::to_string(static_cast<int>(d.year()));
}

std::optional<std::chrono::year_month_day> ParseShortDate(std::string_view text) {
  int parts[3] = {0, 0, 0};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    // from_chars skips no spaces and takes no plus sign, so " 12/3/2026" fails on the first pass;
    // a number too large for int fails through ec.
    auto [next, ec] = std::from_chars(p, end, parts[i]);
    if (ec != std::errc() || next == p) return std::nullopt;
    p = next;
    if (i < 2) {
      if (p == end || *p != '/') return std::nullopt;
      ++p;
    }
  }
  // Text left after the year, even a space, makes the whole parse fail.
  if (p != end || parts[2] < 1 || parts[2] > 9999) return std::nullopt;
  const std::chrono::year_month_day d{std::chrono::year(parts[2]), std::chrono::month(static_cast<unsigned>(parts[0])),
                                      std::chrono::day(static_cast<unsigned>(parts[1]))};
  if (parts[0] < 1 || parts[1] < 1 || !d.ok()) return std::nullopt;
  return d;
}

}  // namespace engine
