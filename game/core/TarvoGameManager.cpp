#include "game/core/TarvoGameManager.h"

#include "game/core/DelayActoin.h"
#include "engine/device/boot_clock.h"
#include "engine/device/shared_clock.h"
#include "engine/store/player_prefs.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>
#include <optional>

namespace pinflick {

using engine::PlayerPrefs;
using engine::TimeSpan;
using engine::UtcTime;

namespace {

std::string FileTimeText(UtcTime t) { return std::to_string(engine::ToFileTimeUtc(t)); }

// Beside the free spin's moment: the device's boot and its running time when that moment was
// stored, and the moment itself ("<boot> <ticks since boot> <file time>"), so that the time since
// the spin is measured on a clock the player cannot set for as long as the device has not restarted.
constexpr const char* kSpinBootKey = "LastFreeSpinBoot";

// Succeeds only when the whole text is one number in range. `out` may change even on failure
// ("12x" leaves 12), so a caller must not use it then.
template <class Int>
bool ParseDecimal(const std::string& text, Int& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end && !text.empty();
}

// How long ago the stored moment `fileTimeText` really was, when it was stored on this boot.
std::optional<TimeSpan> SinceOnThisBoot(const std::string& fileTimeText) {
  const std::optional<engine::BootTime> now = engine::BootClock::Now();
  const std::string stored = PlayerPrefs::GetString(kSpinBootKey, "");
  const size_t first = stored.find(' ');
  const size_t second = first == std::string::npos ? first : stored.find(' ', first + 1);
  int64_t ticks = 0;
  if (!now || second == std::string::npos || stored.compare(0, first, now->boot) != 0 ||
      stored.compare(second + 1, std::string::npos, fileTimeText) != 0 ||
      !ParseDecimal(stored.substr(first + 1, second - first - 1), ticks)) {
    return std::nullopt;
  }
  return TimeSpan{std::max<int64_t>(0, now->sinceBoot.ticks - ticks)};
}

}  // namespace

int TarvoGameManager::Coin() {
  coin = PlayerPrefs::GetInt("Coin", 0);
  return coin;
}

void TarvoGameManager::SetCoin(int value) {
  coin = value;
  PlayerPrefs::SetInt("Coin", value);
  PlayerPrefs::Save();
}

int TarvoGameManager::CoinAfter(int change) {
  const long long sum = static_cast<long long>(Coin()) + change;
  return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int TarvoGameManager::Gold() {
  gold = PlayerPrefs::GetInt("Gold", 0);
  return gold;
}

void TarvoGameManager::SetGold(int value) {
  gold = value;
  PlayerPrefs::SetInt("Gold", value);
  PlayerPrefs::Save();
}

bool TarvoGameManager::CheckDailyGift() {
  if (showDailyLogin) return false;
  showDailyLogin = true;

  using namespace std::chrono;
  const engine::LocalDateTime now = engine::ToLocal(engine::DeviceClock::UtcNow());
  const std::string stored = PlayerPrefs::GetString("GetDailyGiftDay", "");
  year_month_day d;
  if (stored.empty()) {
    d = year_month_day(sys_days(now.date) - days(1));
    PlayerPrefs::SetString("GetDailyGiftDay", engine::ShortDate(d));
    PlayerPrefs::Save();
  } else if (auto parsed = engine::ParseShortDate(stored)) {
    d = *parsed;
  } else {
    // A day this culture cannot read (the device's culture changed): the gift is due, and the
    // stored day is left for whatever grants the gift to rewrite.
    return true;
  }
  // Any later calendar day, a month or a year on the same day of the month included.
  return now.date > d;
}

void TarvoGameManager::SetDailyGiftDayAsToday() {
  PlayerPrefs::SetString("GetDailyGiftDay", engine::ShortDate(engine::ToLocal(engine::DeviceClock::UtcNow()).date));
  PlayerPrefs::Save();
}

TimeSpan TarvoGameManager::GetTimeToLastSpin() {
  if (lastFreeSpinDate == "NULLDATE") lastFreeSpinDate = PlayerPrefs::GetString("LastFreeSpinDate", "");
  if (lastFreeSpinDate.empty()) {
    SetLastFreeSpinDateAsNow();
    return TimeSpan::FromMinutes(0);
  }
  int64_t fileTime = 0;
  if (!ParseDecimal(lastFreeSpinDate, fileTime)) {
    SetLastFreeSpinDateAsNow();
    return TimeSpan::FromMinutes(359);
  }
  // On the boot it was stored on, the device's running time says how long ago the spin really
  // was, whatever the date and time were set to since.
  if (const std::optional<TimeSpan> real = SinceOnThisBoot(lastFreeSpinDate)) return *real;
  return ClampTimeSpan(engine::Between(engine::FromFileTimeUtc(fileTime), getNowTime()));
}

void TarvoGameManager::StoreFreeSpinMoment(UtcTime moment) {
  const std::string text = FileTimeText(moment);
  PlayerPrefs::SetString("LastFreeSpinDate", text);
  if (const std::optional<engine::BootTime> boot = engine::BootClock::Now()) {
    PlayerPrefs::SetString(kSpinBootKey, boot->boot + " " + std::to_string(boot->sinceBoot.ticks) + " " + text);
  } else {
    PlayerPrefs::DeleteKey(kSpinBootKey);
  }
  PlayerPrefs::Save();
  lastFreeSpinDate = text;
}

void TarvoGameManager::SetLastFreeSpinDateAsNow() {
  long long spins = 0;
  if (!ParseDecimal(PlayerPrefs::GetString("TotalSpinsCount", "0"), spins)) spins = 0;
  PlayerPrefs::SetString("TotalSpinsCount", std::to_string(spins + 1));
  StoreFreeSpinMoment(getNowTime());
}

UtcTime TarvoGameManager::getNowTime() {
  try {
    engine::IndependentClock* clock = engine::SharedClock::Get();
    if (!clock) throw engine::ClockUnavailable();
    clock->RequestSync();
    return clock->Now();
  } catch (const std::exception&) {
    return engine::DeviceClock::UtcNow();
  }
}

TimeSpan TarvoGameManager::ClampTimeSpan(TimeSpan t) {
  if (t.TotalSeconds() >= -1.0) return t;
  // The clock stands before the spin: either it was set back, or it stood ahead at the spin. The
  // wait starts again from now, and from now on it is measured on the boot clock, so setting the
  // clock forward again gains nothing; a clock that was ahead costs at most one wait.
  StoreFreeSpinMoment(getNowTime());
  return TimeSpan::FromMinutes(0);
}

engine::Routine TarvoGameManager::DelayActoin(float dtime, std::function<void()> callback) {
  return pinflick::DelayActoin(dtime, std::move(callback));
}

}  // namespace pinflick
