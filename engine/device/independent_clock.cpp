#include "engine/device/independent_clock.h"

#include "engine/core/platform.h"

#include <spdlog/spdlog.h>

#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace engine {

using std::chrono::steady_clock;
using std::chrono::system_clock;

// Owned jointly by the clock and its query thread; whichever lets go last frees it.
struct detail::IndependentClockState {
  mutable std::mutex mutex;
  std::optional<SntpTime> sync;                      // set once by a successful query, never cleared
  bool running = false;                              // a query thread owns the next outcome
  std::optional<steady_clock::time_point> failedAt;  // end of the last failed query (real steady clock)
};

namespace {

using State = detail::IndependentClockState;
using Logger = std::shared_ptr<spdlog::logger>;

void Record(State& state, const SntpResult& result) {
  std::lock_guard lock(state.mutex);
  state.running = false;
  if (result.ok()) {
    state.sync = result.time();
  } else {
    state.failedAt = steady_clock::now();
  }
}

void LogOutcome(const Logger& logger, const SntpServer& server, const SntpResult& result) {
  if (!logger) return;
  if (result.ok()) {
    const auto deviceLag = result.time().serverTime - system_clock::now();
    logger->info("independent clock: synced with {}:{}; device clock is {} ms behind", server.host, server.port,
                 std::chrono::duration_cast<std::chrono::milliseconds>(deviceLag).count());
  } else {
    logger->debug("independent clock: sync with {}:{} failed: {}", server.host, server.port, result.ErrorText());
  }
}

// Body of the detached query thread. It holds its own references to everything it touches, so the
// clock may be destroyed meanwhile. The logger is captured by the caller rather than looked up
// here, so a thread finishing during shutdown does not reach into spdlog's registry.
void RunQuery(std::shared_ptr<State> state, SntpServer server, std::chrono::milliseconds timeout, Logger logger) {
  const SntpResult result = Query(server, timeout);
  Record(*state, result);
  LogOutcome(logger, server, result);
}

}  // namespace

IndependentClock::IndependentClock(std::optional<SntpServer> server, std::chrono::milliseconds timeout,
                                   SteadyNow steadyNow)
    : server_(std::move(server)),
      timeout_(timeout),
      steadyNow_(std::move(steadyNow)),
      shared_(std::make_shared<State>()) {}

// Only drops this clock's reference: a running query thread keeps the shared state alive.
IndependentClock::~IndependentClock() = default;

void IndependentClock::RequestSync() {
  if (!server_) return;
  const auto now = steadyNow_();
  bool first = false;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->sync || shared_->running) return;
    if (shared_->failedAt && now - *shared_->failedAt < kRetryBackoff) return;
    shared_->running = true;
    first = !shared_->failedAt;
  }
  Logger logger = spdlog::default_logger();
  if constexpr (!platform::kThreads) {
    // A page can send no UDP: the clock stays unsynced, as it does offline, and says so once.
    Record(*shared_, SntpResult::Failure(SntpError::Socket));
    if (first && logger)
      logger->info("independent clock: a browser page cannot ask a time server; the device's time is used");
    return;
  }
  // Retries while offline stay quiet; the first query says where the time comes from.
  if (first && logger) logger->info("independent clock: asking {}:{} for the time", server_->host, server_->port);
  try {
    std::thread(RunQuery, shared_, *server_, timeout_, logger).detach();
  } catch (const std::system_error& error) {
    // Out of threads: counts as a failed query, so the back-off applies before the next attempt.
    Record(*shared_, SntpResult::Failure(SntpError::Socket));
    if (logger) logger->debug("independent clock: could not start the query thread: {}", error.what());
  }
}

bool IndependentClock::IsSynced() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->sync.has_value();
}

bool IndependentClock::IsSyncing() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->running;
}

system_clock::time_point IndependentClock::Now() const {
  std::optional<SntpTime> sync;
  {
    std::lock_guard lock(shared_->mutex);
    sync = shared_->sync;
  }
  if (!sync) throw ClockUnavailable();
  // Read after the sync so that the elapsed time is never negative with the real steady clock.
  const auto elapsed = steadyNow_() - sync->receivedAt;
  return sync->serverTime + std::chrono::duration_cast<system_clock::duration>(elapsed);
}

}  // namespace engine
