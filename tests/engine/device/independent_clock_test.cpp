#include "engine/device/independent_clock.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_sntp_server.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::May;
using std::chrono::steady_clock;
using std::chrono::sys_days;
using std::chrono::system_clock;

using device_test::Datagram;
using device_test::FakeSntpServer;
using device_test::GoodReply;
using device_test::Packet;
using device_test::Responder;
using engine::ClockUnavailable;
using engine::IndependentClock;

const system_clock::time_point kServerTime = sys_days{2031y / May / 1} + 12h + 250ms;
constexpr auto kWaitLimit = 5s;  // for background work that normally takes milliseconds

Responder AnswerWith(system_clock::time_point serverTime) {
  return [=](const Packet& request) { return std::vector<Datagram>{{GoodReply(request, serverTime), false}}; };
}

Responder Silent() {
  return [](const Packet&) { return std::vector<Datagram>{}; };
}

template <class Condition>
bool WaitUntil(Condition condition) {
  const auto deadline = steady_clock::now() + kWaitLimit;
  while (!condition()) {
    if (steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A steady clock that only moves when the test says so. Starts at the real steady time, as the
// clock's contract requires.
class SteadyDial {
 public:
  void Set(steady_clock::time_point time) { ticks_ = time.time_since_epoch().count(); }
  void Advance(steady_clock::duration by) { ticks_ += by.count(); }
  IndependentClock::SteadyNow Reader() {
    return [this] { return steady_clock::time_point(steady_clock::duration(ticks_.load())); };
  }

 private:
  std::atomic<steady_clock::rep> ticks_{steady_clock::now().time_since_epoch().count()};
};

// Makes spdlog's default logger record its messages for the test's lifetime.
class CapturedLog {
 public:
  CapturedLog()
      : sink_(std::make_shared<Sink>()),
        logger_(std::make_shared<spdlog::logger>("independent_clock_test", sink_)),
        previous_(spdlog::default_logger()) {
    logger_->set_level(spdlog::level::debug);
    spdlog::set_default_logger(logger_);
  }
  ~CapturedLog() { spdlog::set_default_logger(previous_); }

  bool WaitFor(const std::string& text) { return sink_->WaitFor(text); }

 private:
  class Sink : public spdlog::sinks::base_sink<std::mutex> {
   public:
    bool WaitFor(const std::string& text) {
      std::unique_lock lock(linesMutex_);
      return added_.wait_for(lock, kWaitLimit, [&] {
        for (const std::string& line : lines_) {
          if (line.find(text) != std::string::npos) return true;
        }
        return false;
      });
    }

   protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
      std::lock_guard lock(linesMutex_);
      lines_.emplace_back(message.payload.data(), message.payload.size());
      added_.notify_all();
    }
    void flush_() override {}

   private:
    std::mutex linesMutex_;
    std::condition_variable added_;
    std::vector<std::string> lines_;
  };

  std::shared_ptr<Sink> sink_;
  // Held here too so that the logger is never freed inside spdlog's registry while a query
  // thread may still own a reference (keeps ThreadSanitizer's view of the hand-over complete).
  std::shared_ptr<spdlog::logger> logger_;
  std::shared_ptr<spdlog::logger> previous_;
};

TEST(IndependentClock, WithoutServerStaysUnsyncedAndNeverQueries) {
  IndependentClock clock(std::nullopt);
  for (int frame = 0; frame < 3; ++frame) {
    clock.RequestSync();
    EXPECT_FALSE(clock.IsSyncing());
  }
  EXPECT_FALSE(clock.IsSynced());
  EXPECT_THROW(clock.Now(), ClockUnavailable);
}

TEST(IndependentClock, UnsyncedNowThrowsWhileQueryIsPending) {
  FakeSntpServer server(Silent());
  ASSERT_TRUE(server.ok());
  IndependentClock clock(server.address(), 2s);
  clock.RequestSync();
  EXPECT_TRUE(clock.IsSyncing());
  EXPECT_FALSE(clock.IsSynced());
  EXPECT_THROW(clock.Now(), ClockUnavailable);
}

TEST(IndependentClock, AfterSyncFollowsServerTimeAndSteadyClockOnly) {
  FakeSntpServer server(AnswerWith(kServerTime));
  ASSERT_TRUE(server.ok());
  SteadyDial dial;
  IndependentClock clock(server.address(), 1s, dial.Reader());

  const auto requested = steady_clock::now();
  clock.RequestSync();
  ASSERT_TRUE(WaitUntil([&] { return clock.IsSynced(); }));
  const auto synced = steady_clock::now();
  dial.Set(synced);

  // Server transmit time + half the round trip + (dial - receipt); all of it happened in between.
  const auto first = clock.Now();
  EXPECT_GE(first, kServerTime - 1us);
  EXPECT_LE(first, kServerTime + (synced - requested) + 1us);

  dial.Advance(10min);
  EXPECT_EQ(clock.Now() - first, 10min);

  // With the dial still, real time passing (steady or wall clock) must not move the reading.
  const auto held = clock.Now();
  std::this_thread::sleep_for(5ms);
  EXPECT_EQ(clock.Now(), held);
}

TEST(IndependentClock, RunsOneQueryAtATimeAndNoneOnceSynced) {
  FakeSntpServer server(AnswerWith(kServerTime));
  ASSERT_TRUE(server.ok());
  server.Hold();
  IndependentClock clock(server.address(), 5s);

  clock.RequestSync();
  clock.RequestSync();
  ASSERT_TRUE(server.WaitForRequests(1, kWaitLimit));
  for (int frame = 0; frame < 5; ++frame) clock.RequestSync();
  EXPECT_TRUE(clock.IsSyncing());

  server.Release();
  ASSERT_TRUE(WaitUntil([&] { return clock.IsSynced(); }));
  EXPECT_FALSE(clock.IsSyncing());
  clock.RequestSync();
  EXPECT_FALSE(clock.IsSyncing());
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(IndependentClock, RetriesFailedQueryOnlyAfterBackoff) {
  CapturedLog log;
  int answered = 0;  // touched only on the server thread
  FakeSntpServer server([&](const Packet& request) {
    return answered++ == 0 ? std::vector<Datagram>{} : std::vector<Datagram>{{GoodReply(request, kServerTime), false}};
  });
  ASSERT_TRUE(server.ok());
  SteadyDial dial;
  constexpr auto kTimeout = 100ms;
  IndependentClock clock(server.address(), kTimeout, dial.Reader());

  const auto started = steady_clock::now();
  clock.RequestSync();
  ASSERT_TRUE(WaitUntil([&] { return !clock.IsSyncing(); }));
  const auto failed = steady_clock::now();
  EXPECT_FALSE(clock.IsSynced());
  EXPECT_TRUE(log.WaitFor("failed: no reply before the timeout"));

  // The failure came at least one timeout after `started`, so this is still inside the back-off.
  dial.Set(started + IndependentClock::kRetryBackoff);
  clock.RequestSync();
  EXPECT_FALSE(clock.IsSyncing());

  dial.Set(failed + IndependentClock::kRetryBackoff);
  clock.RequestSync();
  EXPECT_TRUE(clock.IsSyncing());
  ASSERT_TRUE(WaitUntil([&] { return clock.IsSynced(); }));
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(IndependentClock, DestructionDoesNotWaitForSilentServer) {
  FakeSntpServer server(Silent());
  ASSERT_TRUE(server.ok());
  constexpr auto kTimeout = 10s;
  auto clock = std::make_unique<IndependentClock>(server.address(), kTimeout);
  clock->RequestSync();
  ASSERT_TRUE(server.WaitForRequests(1, kWaitLimit));

  const auto before = steady_clock::now();
  clock.reset();
  EXPECT_LT(steady_clock::now() - before, kTimeout / 2);
}

TEST(IndependentClock, QueryFinishingAfterDestructionIsHarmless) {
  CapturedLog log;
  FakeSntpServer server(AnswerWith(kServerTime));
  ASSERT_TRUE(server.ok());
  server.Hold();
  auto clock = std::make_unique<IndependentClock>(server.address(), 5s);
  clock->RequestSync();
  ASSERT_TRUE(server.WaitForRequests(1, kWaitLimit));
  clock.reset();

  // The thread now stores the result and logs it; the sanitizers catch any access to the dead clock.
  server.Release();
  EXPECT_TRUE(log.WaitFor("synced with 127.0.0.1"));
}

}  // namespace
