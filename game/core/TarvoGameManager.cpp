#include "game/core/TarvoGameManager.h"

#include "game/core/DelayActoin.h"
#include "engine/device/shared_clock.h"
#include "engine/store/player_prefs.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>

namespace pinflick {

using engine::PlayerPrefs;
using engine::TimeSpan;
using engine::UtcTime;

namespace {

std::string FileTimeText(UtcTime t) { return std::to_string(engine::ToFileTimeUtc(t)); }

template <class Int>
bool ParseDecimal(const std::string& text, Int& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end && !text.empty();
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
  const bool nowIsLater = now.date > d || (now.date == d && now.secondsOfDay > 0);
  if (!nowIsLater) return false;
  return now.date.day() != d.day();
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
  return ClampTimeSpan(engine::Between(engine::FromFileTimeUtc(fileTime), getNowTime()));
}

void TarvoGameManager::SetLastFreeSpinDateAsNow() {
  long long spins = 0;
  if (!ParseDecimal(PlayerPrefs::GetString("TotalSpinsCount", "0"), spins)) spins = 0;
  PlayerPrefs::SetString("TotalSpinsCount", std::to_string(spins + 1));
  const std::string now = FileTimeText(getNowTime());
  PlayerPrefs::SetString("LastFreeSpinDate", now);
  PlayerPrefs::Save();
  lastFreeSpinDate = now;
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
  const std::string now = FileTimeText(getNowTime());
  PlayerPrefs::SetString("LastFreeSpinDate", now);
  PlayerPrefs::Save();
  lastFreeSpinDate = now;
  return TimeSpan::FromMinutes(0);
}

engine::Routine TarvoGameManager::DelayActoin(float dtime, std::function<void()> callback) {
  return pinflick::DelayActoin(dtime, std::move(callback));
}

}  // namespace pinflick
