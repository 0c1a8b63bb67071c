// Scripts the game cannot play to the end: a line it cannot read, or a tap with nothing on screen
// to press. Either stops the run with a failing exit status and a message that names the line.
#include "pinflick_command.h"
#include "scratch_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

struct BadScriptCase {
  const char* name;
  const char* script;
  int status;
  const char* names;  // what the message must hold: the line's number and its text
};

void PrintTo(const BadScriptCase& c, std::ostream* os) { *os << c.name; }

class ScriptLinesTest : public testing::TestWithParam<BadScriptCase> {
 protected:
  pf_test_support::ScratchFolder scratch_{"script_tests"};
  pf_test_support::PinflickCommand command_{scratch_.Path()};
};

TEST_P(ScriptLinesTest, RunStopsNamingTheLine) {
  const BadScriptCase& c = GetParam();
  const auto file = scratch_.Path() / "script.txt";
  std::ofstream(file) << c.script;
  const auto dump = scratch_.Path() / "state.json";
  const auto run = command_.Run({"--headless", "--script", file.string(), "--dump-state", dump.string()});
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_THAT(run.err, testing::HasSubstr(c.names));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptLinesTest,
    testing::Values(BadScriptCase{"UnknownHandler", "wait 0.1\ntap ButtonNoSuchThing\n", 1, "line 2"},
                    BadScriptCase{"WidgetNumberPastTheLast", "tap ButtonStartGame 7\n", 1, "'tap ButtonStartGame 7'"},
                    // The menu is gone once Play is pressed: its button cannot be pressed again.
                    BadScriptCase{"WidgetNoLongerShown", "tap ButtonStartGame\nwait 1\ntap ButtonStartGame\n", 1,
                                  "line 3"},
                    BadScriptCase{"UnknownCommand", "wait 0.1\nhop 0.5 0.5\n", 2, "script.txt:2:"},
                    // Lengths and numbers past what the player counts are refused, not wrapped.
                    BadScriptCase{"WaitPastIntFrames", "wait 0.1\nwait 35791395\n", 2, "script.txt:2:"},
                    BadScriptCase{"WaitOf1e10", "wait 1e10\n", 2, "script.txt:1:"},
                    BadScriptCase{"TapNumberPastInt", "tap ButtonStartGame 99999999999\n", 2, "script.txt:1:"}),
    [](const testing::TestParamInfo<BadScriptCase>& p) { return p.param.name; });

}  // namespace
