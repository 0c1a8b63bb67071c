// The game's tamper-resistant clock: UTC time that the player cannot shift by changing the
// device's date and time settings.
//
// After one successful SNTP query the clock reads (server time at receipt) + (steady time elapsed
// since receipt). The steady clock is monotonic and unaffected by wall-clock changes, so moving the
// device clock afterwards changes nothing. Until a query has succeeded, Now() throws
// ClockUnavailable and the caller falls back to the device's own UTC time.
//
// Threading: all member functions may be called from any thread and never wait on the network;
// they take an internal mutex only for a few instructions. The query runs on a detached
// background thread that shares the clock's state through a shared_ptr, so destroying the clock
// returns at once even while that thread is stuck resolving a host name; the thread then finishes
// on its own and touches nothing but the shared state and the logger it captured.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "engine/device/sntp_client.h"

namespace engine {

namespace detail {
struct IndependentClockState;
}

// Thrown by IndependentClock::Now() before the first successful sync.
class ClockUnavailable : public std::runtime_error {
 public:
  ClockUnavailable() : std::runtime_error("independent clock is not synced") {}
};

class IndependentClock {
 public:
  // Reads the steady clock. Must return std::chrono::steady_clock's epoch and rate (tests shift or
  // freeze it), because sync times come from the real steady clock. Called only on the threads
  // that call the member functions below, never on the query thread.
  using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::chrono::milliseconds kDefaultTimeout{1500};
  // Minimum wait, on the steady clock, between a failed query and the next one.
  static constexpr std::chrono::seconds kRetryBackoff{30};

  // `server` nullopt: the clock never queries and stays unsynced. `timeout` bounds each query's
  // wait for the answer (see Query()).
  explicit IndependentClock(std::optional<SntpServer> server, std::chrono::milliseconds timeout = kDefaultTimeout,
                            SteadyNow steadyNow = std::chrono::steady_clock::now);
  ~IndependentClock();  // never waits for the query thread
  IndependentClock(const IndependentClock&) = delete;
  IndependentClock& operator=(const IndependentClock&) = delete;

  // Starts one background query unless the clock has no server, is synced, a query is already
  // running, or the last query failed less than kRetryBackoff ago. Cheap enough to call every
  // frame; logs a line when the first query starts and one per query outcome. The game calls it
  // once at start-up, so that the first sync runs while the game loads.
  void RequestSync();

  bool IsSynced() const;
  // True from RequestSync() starting a query until that query's outcome is recorded.
  bool IsSyncing() const;

  // Current UTC time from the server-anchored steady clock. Throws ClockUnavailable unless synced.
  std::chrono::system_clock::time_point Now() const;

 private:
  std::optional<SntpServer> server_;
  std::chrono::milliseconds timeout_;
  SteadyNow steadyNow_;
  std::shared_ptr<detail::IndependentClockState> shared_;
};

}  // namespace engine
