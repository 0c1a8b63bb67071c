// The log's ring of recent lines, which tests and the crash reporter read.
#include "engine/core/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using testing::ElementsAre;

// The log is reached through free functions, so its lines and console level outlast a single test.
// Each test therefore starts with the ring emptied and the console off, and ends with the console
// at info, whatever the level was before.
class LogTest : public testing::Test {
 protected:
  LogTest() {
    engine::log::SetConsoleLevel(spdlog::level::off);
    engine::log::ClearRecent();
  }
  ~LogTest() override { engine::log::SetConsoleLevel(spdlog::level::info); }
};

TEST_F(LogTest, RecentLinesAreLevelAndMessageOldestFirst) {
  engine::log::Debug("loaded {} pins", 10);
  engine::log::Info("level {}", "003");
  engine::log::Warn("slow frame");
  engine::log::Error("no template '{}'", "Effects/Pop");
  // With the console off, all four lines are still kept, debug included. Warn is recorded under
  // the word "warning".
  EXPECT_THAT(engine::log::RecentLines(), ElementsAre("debug: loaded 10 pins", "info: level 003", "warning: slow frame",
                                                      "error: no template 'Effects/Pop'"));
}

TEST_F(LogTest, RecentContainsMatchesPartOfALine) {
  engine::log::Warn("routine not started: '{}' is inactive", "Ball");
  EXPECT_TRUE(engine::log::RecentContains("'Ball' is inactive"));
  EXPECT_TRUE(engine::log::RecentContains("warning: routine"));
  EXPECT_FALSE(engine::log::RecentContains("'Pin' is inactive"));
}

TEST_F(LogTest, ClearRecentForgetsAndTheRingKeepsTheNewest) {
  engine::log::Info("before");
  engine::log::ClearRecent();
  EXPECT_TRUE(engine::log::RecentLines().empty());
  EXPECT_FALSE(engine::log::RecentContains("before"));

  for (int i = 0; i < 600; ++i) engine::log::Info("line {}", i);
  const auto lines = engine::log::RecentLines();
  ASSERT_EQ(lines.size(), 512u);
  EXPECT_EQ(lines.front(), "info: line 88");
  EXPECT_EQ(lines.back(), "info: line 599");
}

}  // namespace
