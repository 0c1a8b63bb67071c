// The clocks TarvoGameManager keeps in the store (the free spin and the daily gift), the clock it
// reads them on, and the delayed call every controller uses.
#include "game/core/TarvoGameManager.h"
#include "engine/device/independent_clock.h"
#include "engine/device/shared_clock.h"
#include "game_test_support.h"
#include "game_world.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using engine::TimeSpan;
using engine::UtcTime;
using game_test::FileTimeText;
using game_test::InstalledStore;
using game_test::PinnedDeviceClock;
using game_test::ScratchFolder;
using game_test::Utc;
using pinflick::TarvoGameManager;

// A moment with a fraction of a second, so that a stored moment that lost precision shows.
const UtcTime kNow =
    Utc(2026, 3, 5, 12, 0, 0) +
    std::chrono::duration_cast<UtcTime::duration>(std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>(1234567));

class ClockTest : public testing::Test {
 protected:
  // A test may install a clock that is a local of its own body and is already gone when this runs.
  // Clearing the shared pointer keeps the next test from reading through it.
  ~ClockTest() override { engine::SharedClock::Install(nullptr); }

  ScratchFolder scratch_;
  InstalledStore prefs_{scratch_.Path() / "prefs.db"};
  PinnedDeviceClock device_{kNow};
  game_test::PinnedBootClock boot_;
  TarvoGameManager manager_;
};

// Free spin --------------------------------------------------------------------------------------

struct SpinCase {
  const char* name;
  std::optional<std::string> storedMoment;
  std::optional<std::string> storedCount;
  int64_t expectedTicks;
  bool momentBecomesNow;                     // otherwise the stored moment stays as it was
  std::optional<std::string> expectedCount;  // nullopt: still absent
};

constexpr int64_t kTicksPerMinute = 60 * TimeSpan::kTicksPerSecond;

// An unreadable moment reads as six hours less one minute, restarts the clock at now and adds a
// spin, so a stored count of "4" becomes "5". A moment half a second ahead is kept and gives a
// negative span, while one two seconds ahead is replaced by now with the count left alone. The
// table uses kNow, so it must stay below it: objects at namespace scope in one file are
// initialised in the order they are written.
const std::vector<SpinCase> kSpinCases = {
    {"EmptyStoreCountsTheFirstSpin", std::nullopt, std::nullopt, 0, true, "1"},
    {"EmptyMomentCountsTheFirstSpin", "", std::nullopt, 0, true, "1"},
    {"UnreadableMomentGivesAlmostSixHours", "abc", std::nullopt, 359 * kTicksPerMinute, true, "1"},
    {"UnreadableMomentCountsOneMore", "abc", "4", 359 * kTicksPerMinute, true, "5"},
    {"ThirtyMinutesAgo", FileTimeText(kNow - 30min), "2", 30 * kTicksPerMinute, false, "2"},
    {"JustNow", FileTimeText(kNow), "2", 0, false, "2"},
    {"HalfASecondAheadIsKept", FileTimeText(kNow + 500ms), std::nullopt, -TimeSpan::kTicksPerSecond / 2, false,
     std::nullopt},
    {"TwoSecondsAheadRestartsWithoutASpin", FileTimeText(kNow + 2s), "2", 0, true, "2"},
    {"ADayAheadRestartsWithoutASpin", FileTimeText(kNow + 24h), std::nullopt, 0, true, std::nullopt},
};

// WithParamInterface adds the parameter without a second testing::Test base, which TestWithParam
// would bring in beside the one from ClockTest.
class FreeSpinTest : public ClockTest, public testing::WithParamInterface<SpinCase> {};

TEST_P(FreeSpinTest, TimeToLastSpin) {
  const SpinCase& c = GetParam();
  // nullopt leaves the key out of the store, while "" writes an empty value; the table has a case
  // for both.
  if (c.storedMoment) engine::PlayerPrefs::SetString("LastFreeSpinDate", *c.storedMoment);
  if (c.storedCount) engine::PlayerPrefs::SetString("TotalSpinsCount", *c.storedCount);
  // Saved here so that the cases that expect no change find their starting values on disk without
  // relying on the call under test to save them.
  ASSERT_TRUE(engine::PlayerPrefs::Save());

  EXPECT_EQ(manager_.GetTimeToLastSpin().ticks, c.expectedTicks);

  // What the next run of the game finds.
  auto saved = prefs_.Reopen();
  const std::string expectedMoment = c.momentBecomesNow ? FileTimeText(kNow) : c.storedMoment.value_or("");
  // The default "absent" tells a missing key from one stored as an empty string.
  EXPECT_EQ(saved->GetString("LastFreeSpinDate", "absent"), expectedMoment);
  EXPECT_EQ(saved->GetString("TotalSpinsCount", "absent"), c.expectedCount.value_or("absent"));
}

INSTANTIATE_TEST_SUITE_P(Moments, FreeSpinTest, testing::ValuesIn(kSpinCases),
                         [](const testing::TestParamInfo<SpinCase>& p) { return std::string(p.param.name); });

TEST_F(ClockTest, FreeSpinMomentIsReadOnTheSameClockItWasWrittenOn) {
  EXPECT_EQ(manager_.GetTimeToLastSpin().ticks, 0);
  device_.Set(kNow + 45min);
  boot_.Pass(45min);
  EXPECT_EQ(manager_.GetTimeToLastSpin().ticks, 45 * kTicksPerMinute);
  // A fresh object (the next scene) reads the stored moment.
  TarvoGameManager later;
  EXPECT_EQ(later.GetTimeToLastSpin().ticks, 45 * kTicksPerMinute);
}

// The free spin against a player who moves the clock, with the time server off: each step lets
// real time pass (on the boot clock and the date and time alike), sets the date and time some way
// off the real time, restarts the device, takes a spin, or starts the game, which takes the free
// spin when one is due. At most one free spin per 6 hours that really passed, whatever the clock
// shows; a clock that stood ahead at a spin costs no more than one wait of 6 hours.
struct ClockStep {
  enum Kind { kPass, kSetClock, kRestart, kSpin, kStart } kind;
  std::chrono::minutes by{0};  // kPass: how long; kSetClock: the clock's offset from the real time
};

ClockStep Pass(std::chrono::minutes by) { return {ClockStep::kPass, by}; }
ClockStep SetClock(std::chrono::minutes offset) { return {ClockStep::kSetClock, offset}; }
constexpr ClockStep kRestart{ClockStep::kRestart};
constexpr ClockStep kSpin{ClockStep::kSpin};
constexpr ClockStep kStart{ClockStep::kStart};
constexpr std::chrono::minutes kYear = std::chrono::days(365);
constexpr std::chrono::minutes kDay = std::chrono::days(1);

struct ClockMovesCase {
  const char* name;
  std::vector<ClockStep> steps;
  std::vector<bool> spun;  // at each start, whether a free spin was due
  bool bootClock = true;
};

const std::vector<ClockMovesCase> kClockMoves = {
    {"SetBackStartSetForwardThreeTimes",
     {kSpin, SetClock(-kYear), kStart, Pass(1min), SetClock(0min), kStart, SetClock(-kYear), kStart, Pass(1min),
      SetClock(0min), kStart, SetClock(-kYear), kStart, Pass(1min), SetClock(0min), kStart},
     {false, false, false, false, false, false}},
    {"SetForwardSevenHours", {kSpin, SetClock(7h), kStart}, {false}},
    {"SixHoursReallyPass",
     {kSpin, Pass(359min), kStart, Pass(1min), kStart, Pass(359min), kStart},
     {false, true, false}},
    {"SixHoursPassWithTheClockSetBackADay", {kSpin, SetClock(-kDay), Pass(360min), kStart}, {true}},
    {"TheClockWasADayAheadAtTheSpin",
     {SetClock(kDay), kSpin, SetClock(0min), kStart, Pass(359min), kStart, Pass(1min), kStart},
     {false, false, true}},
    {"TheClockWasADayAheadAtTheSpinAndTheDeviceRestarted",
     {SetClock(kDay), kSpin, kRestart, SetClock(0min), kStart, Pass(359min), kStart, Pass(1min), kStart},
     {false, false, true}},
    {"SixHoursSwitchedOffCountByTheDate", {kSpin, Pass(360min), kRestart, kStart}, {true}},
    {"SetBackAndForwardAfterARestart",
     {kSpin, kRestart, SetClock(-kYear), kStart, Pass(1min), SetClock(0min), kStart},
     {false, false}},
    {"WithoutABootClockTheDateCounts", {kSpin, Pass(360min), kStart}, {true}, false},
};

void PrintTo(const ClockMovesCase& c, std::ostream* os) { *os << c.name; }

class ClockMovesTest : public testing::TestWithParam<ClockMovesCase> {
 protected:
  ScratchFolder scratch_;
  InstalledStore prefs_{scratch_.Path() / "prefs.db"};
  PinnedDeviceClock device_{kNow};
};

TEST_P(ClockMovesTest, FreeSpins) {
  const ClockMovesCase& c = GetParam();
  game_test::PinnedBootClock boot(c.bootClock);
  UtcTime real = kNow;
  std::chrono::minutes offset{0};
  std::vector<bool> spun;
  for (const ClockStep& step : c.steps) {
    switch (step.kind) {
      case ClockStep::kPass:
        real += step.by;
        boot.Pass(step.by);
        break;
      case ClockStep::kSetClock:
        offset = step.by;
        break;
      case ClockStep::kRestart:
        boot.Restart();
        break;
      case ClockStep::kSpin:
        TarvoGameManager().SetLastFreeSpinDateAsNow();
        break;
      case ClockStep::kStart: {
        TarvoGameManager game;  // each start is a new game scene that reads the store afresh
        const bool due = game.GetTimeToLastSpin().TotalSeconds() >= 6 * 3600.0;
        if (due) game.SetLastFreeSpinDateAsNow();
        spun.push_back(due);
        break;
      }
    }
    device_.Set(real + offset);
  }
  EXPECT_EQ(spun, c.spun);
}

INSTANTIATE_TEST_SUITE_P(Moves, ClockMovesTest, testing::ValuesIn(kClockMoves),
                         [](const testing::TestParamInfo<ClockMovesCase>& p) { return std::string(p.param.name); });

// The clock behind both: the device's own time whenever the independent clock cannot answer.
TEST_F(ClockTest, NowFallsBackToTheDeviceClock) {
  EXPECT_EQ(manager_.getNowTime(), kNow) << "no independent clock installed";

  engine::IndependentClock offline(std::nullopt);
  engine::SharedClock::Install(&offline);
  EXPECT_EQ(manager_.getNowTime(), kNow) << "independent clock with no server";
  EXPECT_FALSE(offline.IsSyncing());
  // Moving the device clock shows that the fallback reads it again on a later call instead of
  // repeating the first answer.
  device_.Set(kNow + 10s);
  EXPECT_EQ(manager_.getNowTime(), kNow + 10s);
}

// Daily gift -------------------------------------------------------------------------------------

struct GiftCase {
  const char* name;
  // A POSIX zone text: "EST5" is five hours behind UTC with no summer time.
  const char* timeZone;
  UtcTime now;
  std::optional<std::string> storedDay;
  bool due;
  std::optional<std::string> storedAfter;  // nullopt: as it was
};

const std::vector<GiftCase> kGiftCases = {
    {"FirstRunIsDueAndStoresYesterday", "UTC", Utc(2026, 3, 5, 12), std::nullopt, true, "3/4/2026"},
    {"FirstRunOnTheFirstOfAMonth", "UTC", Utc(2026, 3, 1, 8), std::nullopt, true, "2/28/2026"},
    {"FirstRunOnNewYearsDay", "UTC", Utc(2026, 1, 1, 0, 30), std::nullopt, true, "12/31/2025"},
    {"FirstRunAfterALeapDay", "UTC", Utc(2024, 3, 1, 9), std::nullopt, true, "2/29/2024"},
    {"FirstRunStoresTheLocalYesterday", "EST5", Utc(2026, 3, 5, 3), std::nullopt, true, "3/3/2026"},
    {"EmptyDayCountsAsFirstRun", "UTC", Utc(2026, 3, 5, 12), "", true, "3/4/2026"},
    {"TodayIsNotDue", "UTC", Utc(2026, 3, 5, 12), "3/5/2026", false, std::nullopt},
    {"TodayInLocalTimeIsNotDue", "EST5", Utc(2026, 3, 5, 3), "3/4/2026", false, std::nullopt},
    {"YesterdayIsDue", "UTC", Utc(2026, 3, 5, 12), "3/4/2026", true, std::nullopt},
    {"YesterdayWithLeadingZerosIsDue", "UTC", Utc(2026, 3, 5, 12), "03/04/2026", true, std::nullopt},
    {"YesterdayAcrossTheYearIsDue", "UTC", Utc(2026, 1, 1, 12), "12/31/2025", true, std::nullopt},
    {"AWeekAgoIsDue", "UTC", Utc(2026, 3, 5, 12), "2/26/2026", true, std::nullopt},
    {"SameDayOfTheMonthAMonthEarlierIsDue", "UTC", Utc(2026, 3, 5, 12), "2/5/2026", true, std::nullopt},
    {"SameDayAYearEarlierIsDue", "UTC", Utc(2026, 3, 5, 12), "3/5/2025", true, std::nullopt},
    {"ADayAheadIsNotDue", "UTC", Utc(2026, 3, 5, 12), "3/6/2026", false, std::nullopt},
    {"UnreadableDayIsDueAndKept", "UTC", Utc(2026, 3, 5, 12), "2026-03-04", true, std::nullopt},
};

class DailyGiftTest : public ClockTest, public testing::WithParamInterface<GiftCase> {};

TEST_P(DailyGiftTest, CheckDailyGift) {
  const GiftCase& c = GetParam();
  // Must be in force before the check, which works out today and yesterday in local time.
  game_test::ScopedTimeZone zone(c.timeZone);
  device_.Set(c.now);
  if (c.storedDay) {
    engine::PlayerPrefs::SetString("GetDailyGiftDay", *c.storedDay);
    ASSERT_TRUE(engine::PlayerPrefs::Save());
  }

  EXPECT_EQ(manager_.CheckDailyGift(), c.due);
  // A stated result wins, then the starting text, then "absent" for a key that should still be
  // missing. The empty-day case needs this order, as it has both a starting text and a result.
  const std::string expected = c.storedAfter ? *c.storedAfter : c.storedDay.value_or("absent");
  EXPECT_EQ(prefs_.Reopen()->GetString("GetDailyGiftDay", "absent"), expected);
}

INSTANTIATE_TEST_SUITE_P(Days, DailyGiftTest, testing::ValuesIn(kGiftCases),
                         [](const testing::TestParamInfo<GiftCase>& p) { return std::string(p.param.name); });

TEST_F(ClockTest, DailyGiftAnswersOncePerObject) {
  game_test::ScopedTimeZone zone("UTC");
  ASSERT_TRUE(manager_.CheckDailyGift());

  // Puts the store back to its first-run state. A second look at it would find the gift due and
  // write the key again, so a false answer and a missing key show that the object kept its earlier
  // answer.
  engine::PlayerPrefs::DeleteKey("GetDailyGiftDay");
  ASSERT_TRUE(engine::PlayerPrefs::Save());
  EXPECT_FALSE(manager_.CheckDailyGift());
  EXPECT_FALSE(prefs_.Reopen()->HasKey("GetDailyGiftDay")) << "the second call must not touch the store";

  TarvoGameManager nextScene;
  EXPECT_TRUE(nextScene.CheckDailyGift());
}

// The delayed call -------------------------------------------------------------------------------

struct DelayCase {
  const char* name;
  float timeScale;
  // Equals 0.5 * 60 / timeScale, so half speed needs 60 frames and double speed 15.
  int framesToFire;  // 1/60 s frames until 0.5 s of game time have passed
};

class DelayActionTest : public testing::TestWithParam<DelayCase> {
 protected:
  ScratchFolder scratch_;
  game_test::GameWorld world_{scratch_.Path()};
};

TEST_P(DelayActionTest, WaitsHalfASecondOfGameTime) {
  const DelayCase& c = GetParam();
  auto* manager = world_.Add<TarvoGameManager>("GameManager");
  int calls = 0;
  // Stopped before the routine starts, so that no game time counts towards the delay yet.
  engine::Engine::time().timeScale = 0;
  manager->StartRoutine(manager->DelayActoin(0.5f, [&calls] { ++calls; }));

  // Two seconds of frames, four times the delay, so a wait on real time would already have fired.
  world_.Frames(120);
  EXPECT_EQ(calls, 0) << "game time stood still";

  engine::Engine::time().timeScale = c.timeScale;
  // One frame short of the delay: at normal speed 29 frames make about 0.483 s, and the next one
  // reaches 0.5 s.
  world_.Frames(c.framesToFire - 1);
  EXPECT_EQ(calls, 0) << "before 0.5 s of game time";
  world_.Frames(1);
  EXPECT_EQ(calls, 1);
  // Even at half speed this adds a full second of game time, enough for a repeating call to show
  // itself.
  world_.Frames(120);
  EXPECT_EQ(calls, 1) << "called once";
}

INSTANTIATE_TEST_SUITE_P(TimeScales, DelayActionTest,
                         testing::Values(DelayCase{"NormalSpeed", 1.0f, 30}, DelayCase{"HalfSpeed", 0.5f, 60},
                                         DelayCase{"DoubleSpeed", 2.0f, 15}),
                         [](const testing::TestParamInfo<DelayCase>& p) { return std::string(p.param.name); });

}  // namespace
