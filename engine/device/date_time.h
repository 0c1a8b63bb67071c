// Dates and times as the game stores them: signed spans in 100-nanosecond ticks, moments as UTC
// system-clock time points, Windows file-time counts (100 ns ticks since 1601-01-01 00:00 UTC) for
// stored moments, and the device culture's short date for stored days.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct TimeSpan {
  int64_t ticks = 0;  // 100 ns

  static constexpr int64_t kTicksPerSecond = 10'000'000;
  static TimeSpan FromSeconds(double s) { return {static_cast<int64_t>(s * kTicksPerSecond)}; }
  static TimeSpan FromMinutes(double m) { return FromSeconds(m * 60.0); }
  double TotalSeconds() const { return static_cast<double>(ticks) / kTicksPerSecond; }
  double TotalMinutes() const { return TotalSeconds() / 60.0; }
  friend auto operator<=>(const TimeSpan&, const TimeSpan&) = default;
};

using UtcTime = std::chrono::system_clock::time_point;

// 100 ns ticks from 1601-01-01 to 1970-01-01.
inline constexpr int64_t kFileTimeUnixEpoch = 116444736000000000LL;

inline int64_t ToFileTimeUtc(UtcTime t) {
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
  return std::chrono::duration_cast<Ticks>(t.time_since_epoch()).count() + kFileTimeUnixEpoch;
}

inline UtcTime FromFileTimeUtc(int64_t fileTime) {
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
  return UtcTime(std::chrono::duration_cast<UtcTime::duration>(Ticks(fileTime - kFileTimeUnixEpoch)));
}

inline TimeSpan Between(UtcTime from, UtcTime to) {
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
  return {std::chrono::duration_cast<Ticks>(to - from).count()};
}

// The device's own clock. Replaceable so that tests can move it.
struct DeviceClock {
  static UtcTime UtcNow() { return now ? now() : std::chrono::system_clock::now(); }
  static inline std::function<UtcTime()> now;
};

// A calendar day with the time of day in seconds, in the device's local time.
struct LocalDateTime {
  std::chrono::year_month_day date;
  int secondsOfDay = 0;
};

LocalDateTime ToLocal(UtcTime t);

// The device culture's short date (month/day/year, "12/3/2026") and its parser. The parser accepts
// exactly what ShortDate writes, with or without leading zeros, and nothing else.
std::string ShortDate(std::chrono::year_month_day d);
std::optional<std::chrono::year_month_day> ParseShortDate(std::string_view text);

}  // namespace engine
