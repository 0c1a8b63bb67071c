// The state dump's `activePanels`: every screen on show, whether a BasePanel or a panel that
// stands on its own (the pause view), by type name in tree order, and none that is hidden; and
// its `seed`: a headless run plays the same game each time unless told otherwise.
#include "pinflick_command.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct ShownCase {
  const char* name;
  const char* script;
  // The braces in the table build a JSON array, even around one name, so the comparison covers
  // order as well as content: {"GamePanel", "PausePanel"} does not match the two swapped.
  nlohmann::json panels;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class ShownPanelsTest : public testing::TestWithParam<ShownCase> {
 protected:
  // Declared before `command_`, whose initialiser reads this folder's path; members are built in
  // declaration order.
  pf_test_support::ScratchFolder scratch_{"script_tests"};
  pf_test_support::PinflickCommand command_{scratch_.Path()};
};

TEST_P(ShownPanelsTest, DumpNamesThePanelsOnShow) {
  const auto file = scratch_.Path() / "script.txt";
  std::ofstream(file) << GetParam().script;
  const auto dump = scratch_.Path() / "state.json";
  const auto run = command_.Run({"--headless", "--script", file.string(), "--dump-state", dump.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  // With exceptions off, malformed text parses to a discarded value, which is no object, so the
  // next line fails the test.
  const auto state = nlohmann::json::parse(pf_test_support::ReadFileText(dump), nullptr, false);
  ASSERT_TRUE(state.is_object());
  // A dump without the key yields null, which equals none of the expected arrays.
  EXPECT_EQ(state.value("activePanels", nlohmann::json()), GetParam().panels);
}

INSTANTIATE_TEST_SUITE_P(Screens, ShownPanelsTest,
                         testing::Values(ShownCase{"Menu", "wait 0.5\n", {"MenuPanel"}},
                                         ShownCase{"Playing", "tap ButtonStartGame\nwait 1\n", {"GamePanel"}},
                                         ShownCase{"Paused",
                                                   "tap ButtonStartGame\nwait 1\ntap Show\nwait 0.5\n",
                                                   {"GamePanel", "PausePanel"}}),
                         [](const testing::TestParamInfo<ShownCase>& p) { return p.param.name; });

TEST(SeedTest, AHeadlessRunKeepsSeedOneUnlessGivenAnother) {
  pf_test_support::ScratchFolder scratch{"script_tests"};
  pf_test_support::PinflickCommand command{scratch.Path()};
  // The first pair spells out its type so that the second can be a bare braced list.
  for (const auto& [extra, seed] : {std::pair<std::vector<std::string>, uint64_t>{{}, 1}, {{"--seed", "7"}, 7}}) {
    // Both passes use this path: a dump left from the first would read 1 where the second expects
    // 7.
    const auto dump = scratch.Path() / "state.json";
    std::vector<std::string> args = {"--headless", "--frames", "2", "--dump-state", dump.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto run = command.Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto state = nlohmann::json::parse(pf_test_support::ReadFileText(dump), nullptr, false);
    ASSERT_TRUE(state.is_object());
    // The fallback 0 is neither expected seed, so a missing `seed` fails too.
    EXPECT_EQ(state.value("seed", uint64_t{0}), seed);
  }
}

}  // namespace
