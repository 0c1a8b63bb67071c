// Shared by the game core tests: scratch folders, a player's store installed as PlayerPrefs, a
// pinned device clock and time zone, content folders written on the fly, and a reader for the
// progress records that does not care about entry order.
#pragma once

#include "scratch_folder.h"

#include "engine/core/engine.h"
#include "engine/device/boot_clock.h"
#include "engine/device/date_time.h"
#include "engine/store/player_prefs.h"
#include "engine/store/prefs_store.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace game_test {

namespace fs = std::filesystem;

inline constexpr double kFrame = 1.0 / 60.0;

// A fresh folder per test under game_tests/, kept when the test fails.
class ScratchFolder : public pf_test_support::ScratchFolder {
 public:
  ScratchFolder() : pf_test_support::ScratchFolder("game_tests") {}
};

inline void WriteJson(const fs::path& file, const nlohmann::json& j) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::trunc) << j.dump(2) << "\n";
}

inline std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The player's store of one test, installed as PlayerPrefs for as long as it lives.
class InstalledStore {
 public:
  explicit InstalledStore(fs::path file) : file_(std::move(file)), store_(std::make_unique<engine::PrefsStore>(file_)) {
    engine::PlayerPrefs::Install(store_.get());
  }
  ~InstalledStore() { engine::PlayerPrefs::Install(nullptr); }
  InstalledStore(const InstalledStore&) = delete;
  InstalledStore& operator=(const InstalledStore&) = delete;

  engine::PrefsStore& store() { return *store_; }
  const fs::path& file() const { return file_; }
  // The same file on a connection of its own: what the next run of the game would find there.
  std::unique_ptr<engine::PrefsStore> Reopen() const { return std::make_unique<engine::PrefsStore>(file_); }

 private:
  fs::path file_;
  std::unique_ptr<engine::PrefsStore> store_;
};

// The device clock stands at a chosen moment until this is destroyed.
class PinnedDeviceClock {
 public:
  explicit PinnedDeviceClock(engine::UtcTime t) : now_(t) {
    engine::DeviceClock::now = [this] { return now_; };
  }
  ~PinnedDeviceClock() { engine::DeviceClock::now = nullptr; }
  PinnedDeviceClock(const PinnedDeviceClock&) = delete;
  PinnedDeviceClock& operator=(const PinnedDeviceClock&) = delete;

  void Set(engine::UtcTime t) { now_ = t; }
  engine::UtcTime now() const { return now_; }

 private:
  engine::UtcTime now_;
};

// The device's boot clock stands still until time passes or the device restarts, until this is
// destroyed. With `running` false the device has no boot clock (as in a browser).
class PinnedBootClock {
 public:
  explicit PinnedBootClock(bool running = true) {
    engine::BootClock::now = [this, running]() -> std::optional<engine::BootTime> {
      if (!running) return std::nullopt;
      return engine::BootTime{"boot-" + std::to_string(boots_), sinceBoot_};
    };
  }
  ~PinnedBootClock() { engine::BootClock::now = nullptr; }
  PinnedBootClock(const PinnedBootClock&) = delete;
  PinnedBootClock& operator=(const PinnedBootClock&) = delete;

  template <class Rep, class Period>
  void Pass(std::chrono::duration<Rep, Period> d) {
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
    sinceBoot_.ticks += std::chrono::duration_cast<Ticks>(d).count();
  }
  void Restart() {
    ++boots_;
    sinceBoot_ = {};
  }

 private:
  int boots_ = 1;
  engine::TimeSpan sinceBoot_{};
};

// The process's local time zone, for as long as this lives.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

inline engine::UtcTime Utc(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
  using namespace std::chrono;
  return sys_days(year(y) / month(m) / day(d)) + hours(hh) + minutes(mm) + seconds(ss);
}

// A stored moment as the store keeps it, worked out from the calendar: 100 ns ticks since
// 1601-01-01 00:00 UTC, in decimal.
inline std::string FileTimeText(engine::UtcTime t) {
  using namespace std::chrono;
  using Ticks = duration<long long, std::ratio<1, 10'000'000>>;
  // In days first: 1601 lies outside what a nanosecond count from 1970 can hold.
  const days since1601 = sys_days(year(1970) / January / 1) - sys_days(year(1601) / January / 1);
  return std::to_string((duration_cast<Ticks>(since1601) + duration_cast<Ticks>(t.time_since_epoch())).count());
}

// Reads a progress record ("key,value;key,value") into a map, failing the test for a piece that
// Serialize could not have written: an empty piece (so also a trailing ';'), a piece without ',',
// or a key that appears twice.
inline std::map<std::string, std::string> ParseRecord(const std::string& record) {
  std::map<std::string, std::string> out;
  if (record.empty()) return out;
  size_t start = 0;
  for (;;) {
    const size_t end = record.find(';', start);
    const std::string piece = record.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t comma = piece.find(',');
    if (piece.empty()) {
      ADD_FAILURE() << "empty entry in record \"" << record << "\"";
    } else if (comma == std::string::npos) {
      ADD_FAILURE() << "entry \"" << piece << "\" has no ',' in record \"" << record << "\"";
    } else if (!out.emplace(piece.substr(0, comma), piece.substr(comma + 1)).second) {
      ADD_FAILURE() << "key \"" << piece.substr(0, comma) << "\" twice in record \"" << record << "\"";
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

inline void RunFrames(engine::Engine& engine, int frames) {
  for (int i = 0; i < frames; ++i) engine.RunFrame(kFrame);
}

}  // namespace game_test
