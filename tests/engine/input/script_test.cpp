// Scripts read and played into an Input on their own: the text around the commands, and waits
// whose length in frames is past what an int holds.
#include "engine/input/script.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::ParseScript;
using engine::ScriptCommand;

// Here commands is the number expected from the text; comment lines do not count.
struct ReadCase {
  const char* name;
  std::string text;
  size_t commands;
};

class ScriptTextTest : public testing::TestWithParam<ReadCase> {};

// A byte order mark is accepted only at the very start of the text, and a wait of 86400 s is the
// longest allowed, the limit itself included.
TEST_P(ScriptTextTest, ReadsEveryCommand) {
  const ReadCase& c = GetParam();
  const engine::ScriptParse parse = ParseScript(c.text, "script.txt");
  EXPECT_EQ(parse.error, "");
  EXPECT_EQ(parse.commands.size(), c.commands);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ScriptTextTest,
    testing::Values(ReadCase{"ByteOrderMarkBeforeTheFirstLine", "\xEF\xBB\xBFwait 1\ntap ButtonStartGame\n", 2},
                    ReadCase{"ByteOrderMarkBeforeAComment", "\xEF\xBB\xBF# a comment\nwait 1\n", 1},
                    ReadCase{"WaitOfADay", "wait 86400\n", 1},
                    ReadCase{"TapOfTheLastIntWidget", "tap ButtonStartGame 2147483647\n", 1}),
    [](const testing::TestParamInfo<ReadCase>& p) { return std::string(p.param.name); });

struct RefusedCase {
  const char* name;
  std::string text;
};

class RefusedLineTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedLineTest, NamesTheLine) {
  const engine::ScriptParse parse = ParseScript("wait 1\n" + GetParam().text + "\n", "script.txt");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(parse.error.rfind("script.txt:2: ", 0), 0u) << parse.error;
  // The good "wait 1" is dropped too: a script with an error yields no commands at all.
  EXPECT_TRUE(parse.commands.empty());
}

// 86400.5 is half a second over the limit. At 60 frames a second, 35791395 s would be 2147483700
// frames, just above the int maximum of 2147483647.
INSTANTIATE_TEST_SUITE_P(Lines, RefusedLineTest,
                         testing::Values(RefusedCase{"WaitJustOverADay", "wait 86400.5"},
                                         RefusedCase{"WaitPastIntFrames", "wait 35791395"},
                                         RefusedCase{"WaitOf1e10", "wait 1e10"},
                                         RefusedCase{"DragPastADay", "drag 0.5 0.2 0.5 0.1 1e10"},
                                         RefusedCase{"TapNumberPastInt", "tap ButtonStartGame 99999999999"},
                                         RefusedCase{"TapNumberNegative", "tap ButtonStartGame -1"},
                                         RefusedCase{"TapNumberNotWhole", "tap ButtonStartGame 1.5"},
                                         RefusedCase{"ByteOrderMarkInsideTheText", "\xEF\xBB\xBFwait 1"}),
                         [](const testing::TestParamInfo<RefusedCase>& p) { return std::string(p.param.name); });

// With short frames a wait of a day lasts more frames than an int counts: it must still run on.
TEST(ScriptPlayer, WaitOfMoreFramesThanAnIntKeepsWaiting) {
  engine::ScriptParse parse = ParseScript("wait 3000\n", "script.txt");
  ASSERT_EQ(parse.error, "");
  engine::Input input;
  engine::ScriptPlayer player(std::move(parse.commands), input, 1e-6);  // 3e9 frames
  // A frame count squeezed into an int could turn negative and end the wait at once, so a few
  // steps are enough to show it.
  for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(player.Step());
  EXPECT_FALSE(player.finished());
}

}  // namespace
