// --profile: the table printed at exit, a line per GPU pass and CPU system with its samples,
// median and 95th percentile; the GPU rows only where frames are drawn on a GL with timer queries
// (Mesa's llvmpipe has them); nothing printed without the flag, and a wrong value refused.
#include "pinflick_command.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using pf_test_support::CommandOutcome;

const std::vector<std::string> kCpuRows = {"cpu logic",     "cpu physics", "cpu renderer",
                                           "cpu interface", "cpu present", "cpu frame"};
const std::vector<std::string> kGpuRows = {"gpu shadow map", "gpu opaque scene", "gpu view resolve/upscale",
                                           "gpu interface", "gpu present"};

// The samples a row of the table counts; -1 when the table has no such row.
long SamplesOf(const std::string& out, const std::string& row) {
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("  " + row + " ", 0) != 0) continue;
    std::istringstream figures(line.substr(row.size() + 2));
    long samples = -1;
    figures >> samples;
    return samples;
  }
  return -1;
}

class ProfileFlag : public ::testing::Test {
 protected:
  CommandOutcome Run(const std::vector<std::string>& args) const { return command_.Run(args); }
  std::string Picture() const { return (scratch_.Path() / "frame.png").string(); }

  pf_test_support::ScratchFolder scratch_{"render_tests"};
  pf_test_support::PinflickCommand command_{scratch_.Path()};
};

TEST_F(ProfileFlag, AnOffscreenRunPrintsEveryPassAndSystem) {
  const CommandOutcome o = Run({"--autostart", "--frames", "40", "--screenshot", Picture(), "--profile"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("frame profile: 40 frames"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("no GPU rows"), std::string::npos) << "this GL has timer queries (llvmpipe does)\n" << o.out;
  for (const auto& rows : {kGpuRows, kCpuRows}) {
    for (const std::string& row : rows) EXPECT_GT(SamplesOf(o.out, row), 0) << row << " in\n" << o.out;
  }
  // Every frame runs logic and is timed whole; the GPU rows come only from frames that drew.
  EXPECT_EQ(SamplesOf(o.out, "cpu logic"), 40);
  EXPECT_EQ(SamplesOf(o.out, "cpu frame"), 40);
  EXPECT_LE(SamplesOf(o.out, "gpu opaque scene"), 40);
}

TEST_F(ProfileFlag, AHeadlessRunHasNoGpuRowsAndSaysWhy) {
  const CommandOutcome o = Run({"--headless", "--frames", "30", "--profile"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("no GPU rows"), std::string::npos) << o.out;
  for (const std::string& row : kGpuRows) EXPECT_EQ(SamplesOf(o.out, row), -1) << row;
  EXPECT_EQ(SamplesOf(o.out, "cpu logic"), 30) << o.out;
  EXPECT_EQ(SamplesOf(o.out, "cpu renderer"), 0) << "nothing renders headless";
  EXPECT_EQ(SamplesOf(o.out, "cpu present"), 0) << "nothing is presented headless";
}

TEST_F(ProfileFlag, OnlyTheFlagPrintsATableAndAValueMustBeTrueOrFalse) {
  struct Case {
    std::vector<std::string> args;
    bool refused;
    bool table;
  };
  for (const Case& c : std::vector<Case>{
           {{"--headless", "--frames", "5"}, false, false},
           {{"--headless", "--frames", "5", "--profile"}, false, true},
           {{"--headless", "--frames", "5", "--profile", "--profile"}, false, true},
           {{"--headless", "--frames", "5", "--profile=false"}, false, false},
           {{"--headless", "--frames", "5", "--profile=maybe"}, true, false},
       }) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    const CommandOutcome o = Run(c.args);
    EXPECT_EQ(o.status != 0, c.refused) << shown << o.err;
    EXPECT_EQ(o.out.find("frame profile:") != std::string::npos, c.table) << shown << o.out;
    if (c.refused) {
      EXPECT_NE((o.out + o.err).find("--profile"), std::string::npos) << shown << o.out << o.err;
    }
  }
}

}  // namespace
