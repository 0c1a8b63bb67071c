// The frame profile's figures from known samples: the median and the 95th percentile, the ring
// that keeps only the newest samples, the rows a frame takes samples in, and the table's lines.
#include "engine/core/frame_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using engine::FrameProfile;
using engine::ProfileRow;

std::vector<float> Series(int first, int last) {
  std::vector<float> v;
  for (int i = first; i <= last; ++i) v.push_back(static_cast<float>(i));
  return v;
}

TEST(FrameProfile, MedianAndSlowTwentiethOfKnownSeries) {
  struct Case {
    const char* name;
    std::vector<float> samples;
    double median, slow;
  };
  std::vector<float> shuffled = Series(1, 100);
  std::swap(shuffled[0], shuffled[99]);
  std::swap(shuffled[10], shuffled[60]);
  const std::vector<Case> cases = {
      {"one sample", {7.0f}, 7.0, 7.0},
      {"an odd count: the middle one", {3.0f, 1.0f, 2.0f}, 2.0, 3.0},
      {"an even count: between the middle two", Series(1, 100), 50.5, 95.0},
      {"in any order", shuffled, 50.5, 95.0},
      {"twenty: the slowest is the only one over", Series(1, 20), 10.5, 19.0},
      {"a few long frames among many short", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 40}, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    std::vector<float> values = c.samples;
    const engine::ProfileStats s = engine::StatsOfSamples(values);
    EXPECT_EQ(s.samples, c.samples.size()) << c.name;
    EXPECT_DOUBLE_EQ(s.median, c.median) << c.name;
    EXPECT_DOUBLE_EQ(s.slow, c.slow) << c.name;
  }
  std::vector<float> none;
  EXPECT_EQ(engine::StatsOfSamples(none).samples, 0u);
}

TEST(FrameProfile, KeepsOnlyTheNewestSamplesOfARow) {
  FrameProfile p;
  // An old slow stretch, then more fast frames than the ring holds: only the fast ones count.
  for (size_t i = 0; i < 1000; ++i) p.Add(ProfileRow::GpuScene, 0.5);
  for (size_t i = 0; i < FrameProfile::kKept; ++i) p.Add(ProfileRow::GpuScene, 0.001 * static_cast<double>(i % 10));
  const engine::ProfileStats all = p.Stats(ProfileRow::GpuScene);
  EXPECT_EQ(all.samples, FrameProfile::kKept);
  EXPECT_LT(all.slow, 0.01);
  // The last few: the newest samples, whatever the ring's position.
  p.Add(ProfileRow::GpuScene, 2.0);
  p.Add(ProfileRow::GpuScene, 4.0);
  const engine::ProfileStats recent = p.Stats(ProfileRow::GpuScene, 2);
  EXPECT_EQ(recent.samples, 2u);
  EXPECT_DOUBLE_EQ(recent.median, 3.0);
  EXPECT_EQ(p.Stats(ProfileRow::GpuShadow).samples, 0u);
}

TEST(FrameProfile, AFrameSamplesOnlyTheRowsItTimedAndTheirSum) {
  FrameProfile p;
  p.Begin(ProfileRow::CpuLogic);
  p.Begin(ProfileRow::CpuPhysics);
  p.End();
  p.End();
  p.EndFrame();
  p.Begin(ProfileRow::CpuLogic);
  p.End();
  p.EndFrame();
  p.EndFrame();  // a frame that timed nothing
  EXPECT_EQ(p.frames(), 3u);
  EXPECT_EQ(p.Stats(ProfileRow::CpuLogic).samples, 2u);
  EXPECT_EQ(p.Stats(ProfileRow::CpuPhysics).samples, 1u);
  EXPECT_EQ(p.Stats(ProfileRow::CpuPresent).samples, 0u);
  EXPECT_EQ(p.Stats(ProfileRow::CpuFrame).samples, 2u);
  // An End without a Begin is ignored.
  p.End();
  p.EndFrame();
  EXPECT_EQ(p.Stats(ProfileRow::CpuLogic).samples, 2u);
  // Scopes nested deeper than it follows count in the deepest it follows, and every End still
  // closes its own Begin: the outermost stays open until its own End.
  p.Begin(ProfileRow::CpuPresent);
  for (int i = 0; i < 20; ++i) p.Begin(ProfileRow::CpuInterface);
  for (int i = 0; i < 20; ++i) p.End();
  p.EndFrame();
  EXPECT_EQ(p.Stats(ProfileRow::CpuInterface).samples, 1u);
  EXPECT_EQ(p.Stats(ProfileRow::CpuPresent).samples, 0u) << "still open";
  p.End();
  p.EndFrame();
  EXPECT_EQ(p.Stats(ProfileRow::CpuPresent).samples, 1u);
}

// The table's line of a row: its name, then the samples, median and 95th percentile (ms).
std::string LineOf(const std::string& table, const std::string& name) {
  std::istringstream in(table);
  for (std::string line; std::getline(in, line);) {
    if (line.find("  " + name + " ") == 0) return line;
  }
  return {};
}

TEST(FrameProfile, TableHasARowPerPassAndSystem) {
  FrameProfile p;
  p.SetGpuTimed(true);
  for (int i = 1; i <= 100; ++i) p.Add(ProfileRow::GpuShadow, i * 1e-3);
  for (int i = 1; i <= 20; ++i) p.Add(ProfileRow::CpuPhysics, i * 1e-4);
  for (int i = 0; i < 7; ++i) p.EndFrame();
  const std::string table = p.Table();
  EXPECT_NE(table.find("7 frames"), std::string::npos) << table;
  for (size_t i = 0; i < engine::kProfileRows; ++i) {
    const std::string name(engine::ProfileRowName(static_cast<ProfileRow>(i)));
    EXPECT_FALSE(LineOf(table, name).empty()) << name << " missing from\n" << table;
  }
  std::istringstream shadow(LineOf(table, "gpu shadow map").substr(std::string("  gpu shadow map").size()));
  size_t samples = 0;
  double median = 0, slow = 0;
  shadow >> samples >> median >> slow;
  EXPECT_EQ(samples, 100u);
  EXPECT_DOUBLE_EQ(median, 50.5);
  EXPECT_DOUBLE_EQ(slow, 95.0);
  std::istringstream physics(LineOf(table, "cpu physics").substr(std::string("  cpu physics").size()));
  physics >> samples >> median >> slow;
  EXPECT_EQ(samples, 20u);
  EXPECT_DOUBLE_EQ(median, 1.05);
  EXPECT_DOUBLE_EQ(slow, 1.9);
  // A row with no samples says so rather than showing zero.
  const std::string present = LineOf(table, "gpu present");
  EXPECT_NE(present.find(" 0 "), std::string::npos) << present;
  EXPECT_NE(present.find('-'), std::string::npos) << present;
}

TEST(FrameProfile, WithoutTimerQueriesTheTableSaysSoInPlaceOfTheGpuRows) {
  FrameProfile p;
  p.Begin(ProfileRow::CpuLogic);
  p.End();
  p.EndFrame();
  const std::string table = p.Table();
  EXPECT_NE(table.find("no GPU rows"), std::string::npos) << table;
  EXPECT_TRUE(LineOf(table, "gpu opaque scene").empty()) << table;
  EXPECT_FALSE(LineOf(table, "cpu logic").empty()) << table;
  const std::vector<std::string> columns = p.Overlay(60);
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0].find("gpu"), std::string::npos) << columns[0];
  for (const std::string& c : columns)
    EXPECT_EQ(std::count(c.begin(), c.end(), '\n'), 6) << "a heading and the six CPU rows:\n" << c;
}

}  // namespace
