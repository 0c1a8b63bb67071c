// The analytics stand-ins: the shape and order of the lines in analytics.jsonl, the dependency
// check completing on its worker, a secret key that stays out of the file and the log, and a
// folder that cannot be written.
#include "scratch_folder.h"

#include "engine/core/log.h"
#include "engine/device/date_time.h"
#include "engine/sdk/analytics.h"
#include "engine/sdk/fresh_sdks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::DependencyStatus;
using engine::SecondAnalytics;
using std::chrono::milliseconds;

// Checks two analytics front ends that append to one shared file, analytics.jsonl, by making
// events and reading the file back. The fixture points the writer at a scratch folder and freezes
// the clock, so whole lines can be compared as text. Tests then go through Lines for the raw text
// or Events for parsed "sdk event" pairs, while Check turns the asynchronous dependency callback
// into a plain return value. Log, clock, data folder and SDK settings are process-wide state, so
// the fixture sets up what a test relies on before its body runs.
constexpr const char* kAppKey = "5f5b3f8e28f88901dc506639";

class AnalyticsTest : public testing::Test {
 protected:
  AnalyticsTest() {
    engine::log::ClearRecent();
    SecondAnalytics::SetDependencyCheckDelay(milliseconds(20));
    engine::analytics::SetDataFolder(folder.Path());
    // A fixed instant makes the time field predictable: 1'798'000'000'123 ms after the epoch is
    // 2026-12-23T04:26:40.123Z.
    engine::DeviceClock::now = [] { return engine::UtcTime(milliseconds(1'798'000'000'123)); };
  }
  // The clock hook is global and outlives the fixture, so it is put back for whatever test runs
  // next.
  ~AnalyticsTest() override { engine::DeviceClock::now = nullptr; }

  // A file that does not exist gives an empty list, not an error, so a missing file shows up as a
  // wrong line count.
  std::vector<std::string> Lines() const {
    std::ifstream in(folder.Path() / "analytics.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Parsing doubles as a check: parse throws on a torn or badly escaped line and at throws on a
  // missing field, and either one fails the calling test.
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (const auto& line : Lines()) {
      const auto j = nlohmann::json::parse(line);
      out.push_back(j.at("sdk").get<std::string>() + " " + j.at("event").get<std::string>());
    }
    return out;
  }

  // Starts a check and waits for its completion; the status and whether it ran off this thread.
  std::pair<DependencyStatus, bool> Check() {
    // Shared by reference with the callback on the other thread. The promise keeps the value, so
    // the callback may finish before get_future is called below.
    std::promise<std::pair<DependencyStatus, bool>> done;
    const auto caller = std::this_thread::get_id();
    SecondAnalytics::CheckAndFixDependenciesAsync([&](DependencyStatus s) {
      done.set_value({s, std::this_thread::get_id() != caller});
    });
    auto answer = done.get_future();
    // ASSERT_EQ cannot be used here, because it returns without a value and this function must
    // return one.
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    return answer.get();
  }

  // Members are built before the constructor body runs, so the folder exists by the time its path
  // is handed to the writer.
  engine::sdk::FreshSdks fresh;
  pf_test_support::ScratchFolder folder{"services_tests"};
};

TEST_F(AnalyticsTest, EachEventIsOneJsonLineWithSdkUtcTimeAndName) {
  engine::KeyedAnalytics::Start(kAppKey, "TestStore");
  engine::KeyedAnalytics::Event("AdsToRevive");
  SecondAnalytics::LogEvent("AdsToRevive");
  const auto lines = Lines();
  // ASSERT, since the indexing below needs both lines to be there.
  ASSERT_EQ(lines.size(), 2u) << "each line reaches the file as the event is made";
  // Compared as raw text and not as parsed JSON, so the order of the fields and the lack of spaces
  // are fixed too.
  EXPECT_EQ(lines[0], R"({"sdk":"keyed","time":"2026-12-23T04:26:40.123Z","event":"AdsToRevive"})");
  EXPECT_EQ(lines[1], R"({"sdk":"second","time":"2026-12-23T04:26:40.123Z","event":"AdsToRevive"})");
}

// The line break inside the first name must be written as an escape. Left raw it would split the
// event over two lines, and Events would throw while parsing the first half.
TEST_F(AnalyticsTest, NamesAreEscapedAndLinesAppendInOrder) {
  engine::KeyedAnalytics::Event("a \"quoted\"\nname");
  SecondAnalytics::LogEvent("second");
  engine::KeyedAnalytics::Event("third");
  EXPECT_THAT(Events(), testing::ElementsAre("keyed a \"quoted\"\nname", "second second", "keyed third"));
}

TEST_F(AnalyticsTest, TheAppKeyReachesNeitherTheFileNorTheLog) {
  engine::KeyedAnalytics::Start(kAppKey, "TestStore");
  engine::KeyedAnalytics::Event("LevelComplete");
  EXPECT_TRUE(engine::KeyedAnalytics::Started());
  EXPECT_EQ(engine::KeyedAnalytics::ChannelId(), "TestStore");
  for (const auto& line : Lines()) EXPECT_EQ(line.find(kAppKey), std::string::npos) << line;
  for (const auto& line : engine::log::RecentLines()) EXPECT_EQ(line.find(kAppKey), std::string::npos) << line;
}

TEST_F(AnalyticsTest, TheDependencyCheckCompletesOnAWorkerWithTheChosenStatus) {
  for (DependencyStatus status :
       {DependencyStatus::Available, DependencyStatus::UnavailableOther, DependencyStatus::UnavailableUpdaterequired}) {
    // Set before Check starts, so that each round reports its own status and not that of the round
    // before.
    SecondAnalytics::SetDependencyCheckResult(status);
    const auto [reported, offThread] = Check();
    EXPECT_EQ(reported, status) << engine::DependencyStatusName(status);
    EXPECT_TRUE(offThread);
  }
}

TEST_F(AnalyticsTest, SettingsMadeOnTheWorkerAreKept) {
  std::promise<void> done;
  SecondAnalytics::CheckAndFixDependenciesAsync([&](DependencyStatus) {
    SecondAnalytics::SetAnalyticsCollectionEnabled(true);
    SecondAnalytics::SetUserProperty(SecondAnalytics::kUserPropertySignUpMethod, "TestStore");
    SecondAnalytics::SetUserId("abc123");
    SecondAnalytics::SetMinimumSessionDuration(milliseconds(10'000));
    SecondAnalytics::SetSessionTimeoutDuration(milliseconds(1'800'000));
    // Comes last: fulfilling the promise is what makes the settings written above visible to the
    // waiting thread.
    done.set_value();
  });
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const auto s = SecondAnalytics::CurrentSettings();
  EXPECT_TRUE(s.collectionEnabled);
  // Looked up by literal where the worker used the constant, which pins the text of
  // kUserPropertySignUpMethod as well as the stored value.
  EXPECT_EQ(s.userProperties.at("sign_up_method"), "TestStore");
  EXPECT_EQ(s.userId, "abc123");
  EXPECT_EQ(s.minimumSession, milliseconds(10'000));
  EXPECT_EQ(s.sessionTimeout, milliseconds(1'800'000));
}

// Two threads write 200 events each through different front ends to the same file. Interleaving is
// allowed, so the counts are checked and the order is not; a line mixed from two events would fail
// to parse or leave a count short.
TEST_F(AnalyticsTest, EventsFromTheWorkerAndTheMainThreadAllLandWhole) {
  constexpr int kEach = 200;
  std::promise<void> done;
  SecondAnalytics::CheckAndFixDependenciesAsync([&](DependencyStatus) {
    for (int i = 0; i < kEach; ++i) SecondAnalytics::LogEvent("worker");
    done.set_value();
  });
  for (int i = 0; i < kEach; ++i) engine::KeyedAnalytics::Event("main");
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const auto events = Events();  // every line parses
  EXPECT_EQ(std::count(events.begin(), events.end(), "keyed main"), kEach);
  EXPECT_EQ(std::count(events.begin(), events.end(), "second worker"), kEach);
}

// The switch applies at the moment of the call: "dropped" is made while collection is off and does
// not turn up once it is on again.
TEST_F(AnalyticsTest, EventsBeforeSetUpLandAndCollectionSwitchedOffDropsThem) {
  SecondAnalytics::LogEvent("early");
  SecondAnalytics::SetAnalyticsCollectionEnabled(false);
  SecondAnalytics::LogEvent("dropped");
  SecondAnalytics::SetAnalyticsCollectionEnabled(true);
  SecondAnalytics::LogEvent("late");
  EXPECT_THAT(Events(), testing::ElementsAre("second early", "second late"));
}

TEST_F(AnalyticsTest, AFolderThatCannotBeWrittenIsLoggedOnceAndNeverThrows) {
  // Nobody creates this subfolder, so opening a file inside it fails.
  engine::analytics::SetDataFolder(folder.Path() / "missing");
  EXPECT_NO_THROW(engine::KeyedAnalytics::Event("one"));
  EXPECT_NO_THROW(SecondAnalytics::LogEvent("two"));
  const auto lines = engine::log::RecentLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("Analytics: cannot write") != std::string::npos; }),
            1);
  // Pointing back at a good folder resumes writing. Only "three" is expected, so events lost in
  // the meantime are not kept and replayed.
  engine::analytics::SetDataFolder(folder.Path());
  engine::KeyedAnalytics::Event("three");
  EXPECT_THAT(Events(), testing::ElementsAre("keyed three"));
}

// analytics.jsonl as something events cannot land in: said once, naming the file and why, and
// never waited on (a pipe with no reader is not opened for writing).
TEST_F(AnalyticsTest, AFileThatTakesNoEventsIsLoggedOnceNamingItAndWhy) {
  const std::filesystem::path file = folder.Path() / "analytics.jsonl";
  // Each case puts a different kind of thing at the file's path. The first two reasons are system
  // error texts: a directory cannot be opened for writing, and a pipe without a reader refuses a
  // non-blocking open. The third is refused for what it is, since /dev/full can be opened and
  // fails when written to. The make functions return void, which the ASSERT_EQ inside one of them
  // requires.
  const struct {
    const char* name;
    std::function<void()> make;
    const char* why;
  } kCases[] = {
      {"folder", [&] { std::filesystem::create_directory(file); }, "Is a directory"},
      {"pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "No such device or address"},
      {"full disk", [&] { std::filesystem::create_symlink("/dev/full", file); }, "not a plain file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left, as each make needs the name to be free. For a symlink
    // this removes the link and not its target; on the first round there is nothing to remove,
    // which is not an error.
    std::filesystem::remove(file);
    c.make();
    // Set again for each case although the path is the same, because each case expects a warning
    // of its own.
    engine::analytics::SetDataFolder(folder.Path());
    engine::log::ClearRecent();
    engine::KeyedAnalytics::Event("one");
    SecondAnalytics::LogEvent("two");
    engine::KeyedAnalytics::Event("three");
    const auto lines = engine::log::RecentLines();
    const auto warnings = std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      // Path and reason are matched as one piece, so a warning that names another file or gives
      // another cause does not count.
      return l.find("Analytics: cannot write " + file.string() + ": " + c.why) != std::string::npos;
    });
    EXPECT_EQ(warnings, 1) << testing::PrintToString(lines);
  }
  std::filesystem::remove(file);
}

TEST(AnalyticsTime, IsUtcIso8601WithMilliseconds) {
  struct Case {
    int64_t ms;
    const char* text;
  };
  // The values sit on edges: the epoch itself; 11'016 whole days plus 7 ms, which lands on the
  // leap day of 2000 and needs the milliseconds padded to 007; and the last millisecond of a day,
  // which must not round up into the next.
  for (const Case& c : {Case{0, "1970-01-01T00:00:00.000Z"}, Case{951'782'400'007, "2000-02-29T00:00:00.007Z"},
                        Case{1'798'070'399'999, "2026-12-23T23:59:59.999Z"}}) {
    EXPECT_EQ(engine::analytics::UtcIsoTime(engine::UtcTime(milliseconds(c.ms))), c.text);
  }
}

}  // namespace
